#include "host/context.h"
#include "viewer.h"

int main(int argc, char** argv) { return zep::ToolMain(argc, argv, zep::Viewer); }

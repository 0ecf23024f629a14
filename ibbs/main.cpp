#include "host/context.h"
#include "zepibbs.h"

int main(int argc, char** argv) { return zep::ToolMain(argc, argv, zep::Zepibbs); }

#include "host/context.h"
#include "lgrank.h"

int main(int argc, char** argv) { return zep::ToolMain(argc, argv, zep::Lgrank); }

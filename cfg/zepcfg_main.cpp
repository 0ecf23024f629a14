#include "host/context.h"
#include "zepcfg.h"

int main(int argc, char** argv) { return zep::ToolMain(argc, argv, zep::Zepcfg); }

#include "ddsetup.h"
#include "host/context.h"

int main(int argc, char** argv) { return zep::ToolMain(argc, argv, zep::Ddsetup); }

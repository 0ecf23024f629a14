#include "host/context.h"
#include "player_tools.h"

int main(int argc, char** argv) { return zep::ToolMain(argc, argv, zep::Dremmick); }

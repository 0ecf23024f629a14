#include "host/context.h"
#include "npcgen.h"

int main(int argc, char** argv) { return zep::ToolMain(argc, argv, zep::Npcgen); }

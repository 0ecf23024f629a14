#include "host/context.h"
#include "smoke.h"

int main(int argc, char** argv) { return zep::ToolMain(argc, argv, zep::Smoke); }

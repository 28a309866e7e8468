// ZanthScr: runs one ZanthScript file.

#include "player/program.h"

int main(int argc, char** argv) { return zanth::RunProgram(argc, argv); }

/*
 * Hands the command line to RunProgram, whose result becomes the exit status.
 */
#include "app/SplitApp.h"

int main(int argc, char** argv) { return vorel::RunProgram(argc, argv); }

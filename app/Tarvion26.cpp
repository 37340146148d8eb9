/*
 * Hands the command line to ProgrammBlock and returns its exit code.
 */
#include "app/ProgrammBlock.h"

int main(int argc, char** argv) {
    return ProgrammBlock(argc, argv);
}

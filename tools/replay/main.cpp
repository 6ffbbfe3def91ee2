/*
 * Hands the process arguments to runMain and exits with its result.
 */
#include "Cli.h"

int main(int argc, char** argv) { return lunavel::replay::runMain(argc, argv); }

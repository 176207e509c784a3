/*
 * Hands the arguments after the program name to BatchMain and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "batch/Batch.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return corview::BatchMain(args, std::cout, std::cerr);
}

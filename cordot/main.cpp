/*
 * Passes the arguments after the program's name to CordotMain, whose result becomes the exit
 * status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cordot/Cordot.h"
#include "cordot/Progress.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return corview::CordotMain(args, std::cout, std::cerr, corview::StderrIsTerminal());
}

/*
 * Turns cordot's command line into a CordotOptions in one pass from left to right, then checks
 * what only the whole line can show: that there are two input files and an output name. Bad input
 * leaves as a CordotUsageError, whose message the caller prints ahead of the usage text. No file
 * is opened here, so a name that doesn't exist passes.
 */
#include "cordot/CordotOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "cordot/Words.h"

namespace corview {

const char kCordotUsage[] =
    "usage: cordot [--word K] [--strand forward|reverse] [--scale S] [--max-repeats M]\n"
    "              [--record NAME] [--record-b NAME] A.fa B.fa -o OUT.cor\n"
    "\n"
    "Writes the dot plot of two sequences as a coordinate file: A along x, B along y, and a\n"
    "point (x, y) wherever the K letters of A from x equal the K letters of B from y (counted\n"
    "from 1). A and B are FASTA or FASTQ files, plain or gzip-compressed; a file's sequence is\n"
    "its records one after the other. Letters are compared without regard to case; any letter\n"
    "but A, C, G and T never matches, and no word spans two records. The header is the length\n"
    "of A, then that of B.\n"
    "\n"
    "  --word K          word length, 1 .. 32 (default 16)\n"
    "  --strand forward  B against A as it stands (the default)\n"
    "  --strand reverse  B against the reverse complement of A: an inverted segment makes a\n"
    "                    falling diagonal at its true place (corbatch --filter N --falling)\n"
    "  --scale S         S x S positions make one pixel: p becomes (p - 1) div S + 1, the\n"
    "                    header the lengths divided by S, rounded up (default 1)\n"
    "  --max-repeats M   a word found more than M times in B makes no points; how many such\n"
    "                    words there were is reported (default 1000; 0: no limit)\n"
    "  --record NAME     only the record NAME of A.fa (the header's first word)\n"
    "  --record-b NAME   only the record NAME of B.fa\n"
    "  -o OUT.cor        the coordinate file, written only once it is complete\n"
    "  --help            show this text\n"
    "\n"
    "Points go out column by column from the left and from the top down, each pixel once, as\n"
    "the window saves a sheet. On an error it prints a message naming the file, writes no file\n"
    "and exits with 1; a wrong command line exits with 2.\n"
    "Example: cordot --word 12 --strand reverse a.fa.gz b.fa -o ab.cor\n";

namespace {

// Reads the whole of `text` as a decimal number within [low, high], both ends allowed. The type of
// the bounds chooses the type parsed, and with it what overflows.
template <typename Number>
Number ParseNumber(const std::string& option, const std::string& text, Number low, Number high) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  // from_chars stops quietly at the first character it can't use, so "12k" gives 12 without an
  // error; comparing `stop` with `end` rejects it. A number too large for the type comes back as
  // an error code, and for unsigned types so does a minus sign.
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
    throw CordotUsageError(option + " takes a whole number from " + std::to_string(low) + " to " +
                           std::to_string(high) + ", not '" + text + "'");
  }
  return value;
}

}  // namespace

CordotOptions ParseCordotArgs(std::span<const std::string> args) {
  CordotOptions options;
  std::vector<std::string> files;
  std::vector<std::string> seen;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as a file name, and after "--" so does everything else, which lets a file
    // be called "-x.fa". An empty argument comes here too, so that arg[0] is not asked of it.
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      if (arg.empty()) throw CordotUsageError("an input file name is empty");
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    // Handled before the duplicate check and without taking a value, so it may be repeated or come
    // last.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (std::find(seen.begin(), seen.end(), arg) != seen.end()) {
      throw CordotUsageError(arg + " given twice");
    }
    seen.push_back(arg);
    // Every option from here on takes a value. The known names are listed so that a last argument
    // such as "--wrod" is called unknown rather than short of a value.
    if (i + 1 == args.size()) {
      if (arg == "--word" || arg == "--strand" || arg == "--scale" || arg == "--max-repeats" ||
          arg == "--record" || arg == "--record-b" || arg == "-o") {
        throw CordotUsageError(arg + " needs a value");
      }
      throw CordotUsageError("unknown option " + arg);
    }
    // The next argument is the value whatever it looks like: "--record --help" asks for a record
    // named "--help".
    const std::string& value = args[i + 1];
    if (arg == "--word") {
      options.plot.word = ParseNumber(arg, value, 1, kMaxWord);
    } else if (arg == "--strand") {
      if (value != "forward" && value != "reverse") {
        throw CordotUsageError("--strand is forward or reverse, not '" + value + "'");
      }
      options.plot.reverse = value == "reverse";
    } else if (arg == "--scale") {
      options.plot.scale = ParseNumber<std::uint32_t>(
          arg, value, 1, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()));
    } else if (arg == "--max-repeats") {
      options.plot.max_repeats =
          ParseNumber<std::uint64_t>(arg, value, 0, std::numeric_limits<std::uint32_t>::max());
    } else if (arg == "--record") {
      options.a_record = value;
    } else if (arg == "--record-b") {
      options.b_record = value;
    } else if (arg == "-o") {
      if (value.empty()) throw CordotUsageError("-o needs a file name");
      options.out_file = value;
    } else {
      throw CordotUsageError("unknown option " + arg);
    }
    // Steps over the value, which would otherwise be read as a file or an option.
    ++i;
  }
  // Help needs no files, so it returns before they are counted; a bad option anywhere on the line
  // has already thrown by now.
  if (options.help) return options;
  if (files.size() != 2) {
    throw CordotUsageError(files.size() < 2 ? "two sequence files are needed, A and B"
                                            : "more than two sequence files");
  }
  if (options.out_file.empty()) throw CordotUsageError("no output file (-o OUT.cor)");
  // Order decides the axes: the first file runs along x, the second along y.
  options.a_file = files[0];
  options.b_file = files[1];
  return options;
}

}  // namespace corview

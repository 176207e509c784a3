/*
 * Turns the command line of corbatch into a BatchOptions and holds the usage text. One pass over
 * the arguments splits attached values, lets each option take its value and gives each input file
 * the colour in force at that point. Checks that need the whole line, such as --tolerant without
 * --filter, come after the pass. Anything wrong ends in a UsageError, and no file is opened here.
 */
#include "batch/BatchOptions.h"

#include <charconv>
#include <optional>
#include <utility>

namespace corview {

// The extern declaration in the header gives this const array external linkage; without it the
// name would be local to this file.
const char kBatchUsage[] =
    "usage: corbatch [--colour C] IN.cor [[--colour C] IN2.cor ...] [--filter N [--tolerant]\n"
    "                [--falling]] [--cor OUT.cor] [--bmp OUT.bmp]\n"
    "\n"
    "Draws each IN.cor in order onto one sheet, which starts as 1 x 1 white, as the window's\n"
    "\"draw\" does without clearing: the sheet takes each file's grid size, and where points\n"
    "meet their colours add up. A --colour applies to the files after it (default 255, red);\n"
    "C is a decimal colour value (red in the lowest byte) or #RRGGBB.\n"
    "\n"
    "  --filter N     then erase every point that is not on a run of at least N points of its\n"
    "                 own colour along the rising diagonal, as the window's \"ok\" does\n"
    "  --tolerant     let each step of a run lie one pixel off the diagonal\n"
    "  --falling      runs along the falling diagonal (down and to the right) instead: the\n"
    "                 same filter on the sheet mirrored left to right, as for the reverse\n"
    "                 strand of a dot plot\n"
    "  --cor OUT.cor  write the last file's header and one line per non-white pixel\n"
    "  --bmp OUT.bmp  write the sheet as a 24-bit Windows bitmap\n"
    "  --help         show this text\n"
    "\n"
    "An option's value may follow it (--cor OUT.cor) or be attached (--cor=OUT.cor); a value\n"
    "that starts with -- must be attached. Arguments after -- are input files, whatever their\n"
    "names. OUT may be - (standard output) or /dev/fd/N, written where the descriptor stands.\n"
    "\n"
    "With neither output it only checks that the files draw cleanly. On an error it prints the\n"
    "message, writes no file and exits with 1; a wrong command line exits with 2.\n"
    "Example: corbatch --colour '#00FF00' a.cor b.cor --cor both.cor --bmp both.bmp\n";

// Returns false and leaves `colour` as it was when the text is neither form.
bool ParseColour(std::string_view text, Colour& colour) {
  Colour value = 0;
  if (text.size() == 7 && text[0] == '#') {
    const char* first = text.data() + 1;
    const auto [end, error] = std::from_chars(first, first + 6, value, 16);
    // from_chars stops at the first character that is no hex digit, so the end must be checked
    // too: #12G456 would otherwise pass as 0x12.
    if (error != std::errc() || end != first + 6) return false;
    // #RRGGBB names red first; a colour value holds red in its lowest byte.
    colour = (value >> 16) | (value & 0x00FF00) | (value & 0xFF) << 16;
    return true;
  }
  // The largest value, 16777215, has eight digits, so longer texts are refused even if they only
  // add leading zeros.
  if (text.empty() || text.size() > 8) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (error != std::errc() || end != text.data() + text.size() || value > kWhite) return false;
  colour = value;
  return true;
}

BatchOptions ParseBatchArgs(std::span<const std::string> args) {
  BatchOptions options;
  Colour colour = kRed;
  bool colour_pending = false;  // a --colour that no file has followed yet
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A copy, because an attached value is cut off below and `arg` then holds the bare option
    // name.
    std::string arg = args[i];
    // "--name=value" gives a value that may itself start with "--".
    std::optional<std::string> attached;
    // Only arguments with a leading -- are split, so an input file named a=b.cor stays whole.
    if (!only_files && arg.starts_with("--")) {
      if (const std::string::size_type equals = arg.find('='); equals != std::string::npos) {
        attached = arg.substr(equals + 1);
        arg.resize(equals);
      }
    }
    // A value apart from its option never starts with "--": that is the next option, and the
    // value was forgotten.
    const auto value = [&]() -> std::string {
      // Taking the value empties `attached`; whatever is still there after the option was handled
      // is a value it does not take.
      if (attached) return *std::exchange(attached, std::nullopt);
      if (i + 1 == args.size()) throw UsageError(arg + " needs a value");
      if (args[i + 1].starts_with("--")) {
        throw UsageError(arg + " needs a value, not " + args[i + 1] + " (write " + arg + "=" +
                         args[i + 1] + " for a value that starts with --)");
      }
      // Moves the loop's own index, so the value is not read again as an argument.
      return args[++i];
    };
    // A lone - counts as an option here and is refused as unknown; only after -- is it an input
    // name.
    if (only_files || arg.empty() || arg[0] != '-') {
      if (arg.empty()) throw UsageError("an input file name is empty");
      // The source keeps its own copy of the colour, which also stays in force for later files
      // until the next --colour.
      options.sources.push_back({arg, colour});
      colour_pending = false;
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      // The pass goes on, so an unknown option after --help is still an error.
      options.help = true;
    } else if (arg == "--colour" || arg == "--color") {
      const std::string text = value();
      if (!ParseColour(text, colour)) {
        throw UsageError("colour '" + text + "' is neither 0 .. 16777215 nor #RRGGBB");
      }
      colour_pending = true;
    } else if (arg == "--filter") {
      if (options.filter_length) throw UsageError("--filter given twice");
      // Kept as text: --filter=abc passes here and can fail only when RunBatch converts it.
      options.filter_length = value();
    } else if (arg == "--tolerant") {
      options.tolerant = true;
    } else if (arg == "--falling") {
      options.falling = true;
    } else if (arg == "--cor" || arg == "--bmp") {
      std::string& out = arg == "--cor" ? options.cor_out : options.bmp_out;
      // An empty string means not given yet, which is why an empty value is refused below: --cor=
      // would otherwise count as no output.
      if (!out.empty()) throw UsageError(arg + " given twice");
      out = value();
      if (out.empty()) throw UsageError(arg + " needs a file name");
    } else {
      throw UsageError("unknown option " + arg);
    }
    if (attached) throw UsageError(arg + " takes no value");
  }
  // Help needs no input file, so it leaves before the checks on the whole line.
  if (options.help) return options;
  if (options.sources.empty()) throw UsageError("no input file");
  if (colour_pending) throw UsageError("--colour after the last input file");
  if (options.tolerant && !options.filter_length) throw UsageError("--tolerant without --filter");
  if (options.falling && !options.filter_length) throw UsageError("--falling without --filter");
  // Compares the spelling only; BatchMain asks AtomicFile::SameFile about names that differ.
  if (!options.cor_out.empty() && options.cor_out == options.bmp_out) {
    throw UsageError("--cor and --bmp name the same file");
  }
  return options;
}

}  // namespace corview

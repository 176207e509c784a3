#include "cordot/Cordot.h"

#include <cstdint>
#include <limits>
#include <new>

#include "cordot/DotPlot.h"
#include "cordot/Sequence.h"
#include "cordot/WordIndex.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/ShownMessage.h"
#include "core/TextWriter.h"

namespace corview {
namespace {

// A side of the grid is a 32-bit signed number; positions in B are kept in 32 bits.
constexpr std::uint64_t kMaxSide = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kMaxIndexed = std::numeric_limits<std::uint32_t>::max();

// Errors of the file layer carry the program's own messages without the file's name.
class FileError : public Error {
 public:
  FileError(const std::string& file_name, const Error& error)
      : Error(file_name + ": " + ShownMessage(error.what())) {}
};

template <typename Step>
auto ForFile(const std::string& file_name, Step&& step) {
  try {
    return step();
  } catch (const InOutError& error) {
    throw FileError(file_name, error);
  }
}

void CheckSide(const std::string& file_name, std::uint64_t length, std::uint32_t scale) {
  if (ScaledLength(length, scale) > kMaxSide) {
    throw SequenceError(file_name + ": " + std::to_string(length) +
                        " letters make a grid wider than 2147483647; use a larger --scale");
  }
}

}  // namespace

int RunCordot(const CordotOptions& options, std::ostream& err, bool show_progress) {
  try {
    Progress progress(err, show_progress);
    const DotPlotOptions& plot = options.plot;
    progress.Update("reading A", 0, 1);
    const Sequence a =
        ForFile(options.a_file, [&] { return ReadSequenceFile(options.a_file, options.a_record); });
    CheckSide(options.a_file, a.Length(), plot.scale);
    progress.Update("reading B", 0, 1);
    std::uint64_t b_length = 0;
    // B is only needed as its index: its letters go once that is built.
    const WordIndex b = [&] {
      const Sequence sequence = ForFile(
          options.b_file, [&] { return ReadSequenceFile(options.b_file, options.b_record); });
      CheckSide(options.b_file, sequence.Length(), plot.scale);
      if (sequence.Length() > kMaxIndexed) {
        throw SequenceError(options.b_file + ": more than 4294967295 letters");
      }
      b_length = sequence.Length();
      progress.Update("indexing B", 0, 1);
      return WordIndex(sequence, plot.word, plot.max_repeats);
    }();

    ForFile(options.out_file, [&] {
      TextWriter out(options.out_file);
      out.WriteLine(std::to_string(ScaledLength(a.Length(), plot.scale)));
      out.WriteLine(std::to_string(ScaledLength(b_length, plot.scale)));
      WriteDotPlot(a, b, plot, out, progress);
      out.Close();
    });
    progress.Clear();
    const std::uint64_t skipped = b.Repeats();
    if (skipped != 0) {
      err << "cordot: " << skipped << (skipped == 1 ? " word occurs" : " words occur")
          << " more than " << plot.max_repeats << " times in " << options.b_file
          << " and made no points (--max-repeats)\n";
    }
    return 0;
  } catch (const Error& error) {
    err << "cordot: " << Cp1252ToUtf8(error.what()) << '\n';
  } catch (const std::bad_alloc&) {
    err << "cordot: not enough memory\n";
  }
  return 1;
}

int CordotMain(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               bool show_progress) {
  CordotOptions options;
  try {
    options = ParseCordotArgs(args);
  } catch (const CordotUsageError& error) {
    err << "cordot: " << error.what() << "\n\n" << kCordotUsage;
    return 2;
  }
  if (options.help) {
    out << kCordotUsage;
    return 0;
  }
  return RunCordot(options, err, show_progress);
}

}  // namespace corview

#include "cordot/Cordot.h"

#include <cstdint>
#include <future>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "batch/Batch.h"
#include "cordot/DotPlot.h"
#include "cordot/Sequence.h"
#include "cordot/WordIndex.h"
#include "core/Errors.h"
#include "core/ShownMessage.h"
#include "core/TextWriter.h"

namespace corview {
namespace {

// A side of the grid is a 32-bit signed number; positions in B are kept in 32 bits.
constexpr std::uint64_t kMaxSide = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kMaxIndexed = std::numeric_limits<std::uint32_t>::max();

void CheckSide(std::uint64_t length, std::uint32_t scale) {
  if (ScaledLength(length, scale) > kMaxSide) {
    throw SequenceError(std::to_string(length) +
                        " letters make a grid side longer than 2147483647; use a larger --scale");
  }
}

void Report(std::ostream& err, const std::string& where, const std::string& utf8) {
  err << "cordot: ";
  if (!where.empty()) err << ForTerminal(where) << ": ";
  err << ForTerminal(utf8) << '\n';
}

}  // namespace

int RunCordot(const CordotOptions& options, std::ostream& err, bool show_progress) {
  // The file that the step that failed was about.
  std::string where;
  try {
    Progress progress(err, show_progress);
    const DotPlotOptions& plot = options.plot;
    const auto read_a = [&] {
      Sequence sequence = ReadSequenceFile(options.a_file, options.a_record);
      CheckSide(sequence.Length(), plot.scale);
      return sequence;
    };
    // A is read on a second thread while B is read and indexed. Its errors still come first,
    // as if it had been read first.
    std::future<Sequence> a_read;
    try {
      a_read = std::async(std::launch::async, read_a);
    } catch (const std::system_error&) {
      // No second thread to be had: A is read once B is indexed.
    }
    const auto a_error_first = [&] {
      where = options.a_file;
      if (a_read.valid()) a_read.get();
    };

    std::optional<WordIndex> b;
    try {
      progress.Update("reading B", 0, 1);
      where = options.b_file;
      // B is only needed as its index, which takes its letters and lets them go on the way.
      Sequence sequence = ReadSequenceFile(options.b_file, options.b_record);
      CheckSide(sequence.Length(), plot.scale);
      if (sequence.Length() > kMaxIndexed) throw SequenceError("more than 4294967295 letters");
      progress.Update("indexing B", 0, 1);
      b.emplace(std::move(sequence), plot.word, plot.max_repeats);
    } catch (...) {
      a_error_first();
      where = options.b_file;
      throw;
    }
    progress.Update("reading A", 0, 1);
    where = options.a_file;
    const Sequence a = a_read.valid() ? a_read.get() : read_a();

    where = options.out_file;
    TextWriter out(options.out_file);
    WriteDotPlot(a, *b, plot, out, progress);
    out.Close();
    progress.Clear();
    if (b->Repeats() != 0) {
      err << "cordot: " << b->Repeats() << (b->Repeats() == 1 ? " word occurs" : " words occur")
          << " more than "
          << (plot.max_repeats == 1 ? std::string("once")
                                    : std::to_string(plot.max_repeats) + " times")
          << " in " << ForTerminal(options.b_file) << " and made no points (--max-repeats)\n";
    }
    return 0;
  } catch (const Error& error) {
    Report(err, where, ShownUtf8(ShownError(error)));
  } catch (const std::bad_alloc&) {
    Report(err, where, "not enough memory");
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

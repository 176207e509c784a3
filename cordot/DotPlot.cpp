#include "cordot/DotPlot.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <vector>

#include "cordot/Words.h"

namespace corview {
namespace {

constexpr std::size_t kBlock = 4096;
// Room for one point line: two numbers of at most ten digits, the comma, CR LF.
constexpr std::size_t kMaxLine = 24;

// The lines of one column, which all begin with the same "x,".
class Column {
 public:
  explicit Column(std::uint64_t x) {
    char* comma = std::to_chars(prefix_, prefix_ + 20, x).ptr;
    *comma = ',';
    prefix_bytes_ = static_cast<std::size_t>(comma + 1 - prefix_);
  }
  void Write(TextWriter& out, std::uint64_t y) const {
    char* const line = out.Room(kMaxLine + sizeof prefix_);
    std::memcpy(line, prefix_, prefix_bytes_);
    char* end = std::to_chars(line + prefix_bytes_, line + prefix_bytes_ + 20, y).ptr;
    end[0] = '\r';
    end[1] = '\n';
    out.Advance(static_cast<std::size_t>(end + 2 - line));
  }

 private:
  char prefix_[24];
  std::size_t prefix_bytes_;
};

}  // namespace

std::uint64_t WriteDotPlot(const Sequence& a, const WordIndex& b, const DotPlotOptions& options,
                           TextWriter& out, Progress& progress) {
  const std::uint32_t scale = options.scale;
  const std::uint64_t cap = options.max_repeats == 0 ? ~std::uint64_t{0} : options.max_repeats;
  std::vector<std::uint64_t> words(kBlock);
  std::vector<std::uint8_t> valid(kBlock);
  std::vector<std::size_t> buckets(kBlock);
  std::uint64_t points = 0;

  // With a scale above 1 the pixels of a column gather from `scale` positions of A, each pixel
  // once, top row first.
  std::vector<std::uint32_t> rows;
  std::uint64_t column = 0;  // of `rows`, from 0
  const auto write_rows = [&] {
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const Column lines(column + 1);
    for (const std::uint32_t row : rows) lines.Write(out, std::uint64_t{row} + 1);
    points += rows.size();
    rows.clear();
  };

  for (std::uint64_t first = 0; first < a.Length(); first += kBlock) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, a.Length() - first));
    WordsAt(a, options.word, options.reverse, first, count, words.data(), valid.data());
    // Every bucket's bounds on their way from memory before the first is looked into.
    for (std::size_t i = 0; i < count; ++i) {
      buckets[i] = b.Bucket(words[i]);
      if (valid[i]) __builtin_prefetch(b.BucketStart(buckets[i]));
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t x = first + i;
      if (scale > 1 && x / scale != column) {
        write_rows();
        column = x / scale;
      }
      if (!valid[i]) continue;
      const std::span<const std::uint32_t> found = b.FindIn(buckets[i], words[i]);
      if (found.empty() || found.size() > cap) continue;
      if (scale == 1) {
        const Column lines(x + 1);
        for (auto p = found.rbegin(); p != found.rend(); ++p) lines.Write(out, std::uint64_t{*p} + 1);
        points += found.size();
      } else {
        for (const std::uint32_t p : found) rows.push_back(p / scale);
      }
    }
    progress.Update("comparing", first + count, a.Length());
  }
  write_rows();
  return points;
}

}  // namespace corview

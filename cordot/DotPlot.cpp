#include "cordot/DotPlot.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <vector>

#include "cordot/Words.h"

namespace corview {
namespace {

constexpr std::size_t kBlock = 2048;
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
    // The whole prefix buffer, a copy of fixed size, is cheaper than the bytes it holds.
    char* const line = out.Room(kMaxLine + sizeof prefix_);
    std::memcpy(line, prefix_, sizeof prefix_);
    char* end = std::to_chars(line + prefix_bytes_, line + prefix_bytes_ + 20, y).ptr;
    end[0] = '\r';
    end[1] = '\n';
    out.Advance(static_cast<std::size_t>(end + 2 - line));
  }

 private:
  char prefix_[24] = {};
  std::size_t prefix_bytes_;
};

}  // namespace

std::uint64_t WriteDotPlot(const Sequence& a, const WordIndex& b, const DotPlotOptions& options,
                           TextWriter& out, Progress& progress) {
  const std::uint32_t scale = options.scale;
  const std::uint64_t cap = options.max_repeats == 0 ? ~std::uint64_t{0} : options.max_repeats;
  std::vector<std::uint64_t> words(kBlock);
  // Per position of a block: kNoWord, kLookUp (a word, valid as WordsAt gives it) or kAlong.
  constexpr std::uint8_t kNoWord = 0, kLookUp = 1, kAlong = 2;
  std::vector<std::uint8_t> valid(kBlock);
  std::vector<std::size_t> buckets(kBlock);
  std::vector<WordIndex::Range> ranges(kBlock);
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

  // Along a diagonal of similar sequences the next word of A is most often the next word of B
  // along the same diagonal, and found nowhere else in B: then the index need not be asked.
  // The diagonal is y - x on the forward strand and x + y on the reverse one, where matches
  // run the other way; it is the one of the last single match before the block.
  std::vector<std::uint64_t> only(kBlock);  // the one match, where the diagonal gave it
  std::int64_t diagonal = -1;
  bool on_diagonal = false;
  const auto along = [&](std::uint64_t x) {
    const auto at = static_cast<std::int64_t>(x);
    return options.reverse ? diagonal - at : diagonal + at;
  };

  for (std::uint64_t first = 0; first < a.Length(); first += kBlock) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, a.Length() - first));
    WordsAt(a, options.word, options.reverse, first, count, words.data(), valid.data());
    for (std::size_t i = 0; i < count && on_diagonal; ++i) {
      const std::int64_t y = along(first + i);
      if (valid[i] == kLookUp && y >= 0 && b.OnlyAt(static_cast<std::uint64_t>(y), words[i])) {
        only[i] = static_cast<std::uint64_t>(y);
        valid[i] = kAlong;
      }
    }
    // The other lookups of the block go step by step, each step's reads under way for every
    // word before the next step needs the first of them.
    for (std::size_t i = 0; i < count; ++i) {
      buckets[i] = b.Bucket(words[i]);
      if (valid[i] == kLookUp) b.PrefetchBounds(buckets[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      ranges[i] = valid[i] == kLookUp ? b.Bounds(buckets[i]) : WordIndex::Range{0, 0};
      b.PrefetchEntries(ranges[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t x = first + i;
      if (scale > 1 && x / scale != column) {
        write_rows();
        column = x / scale;
      }
      if (valid[i] == kNoWord) continue;
      std::span<const WordIndex::Entry> found;
      WordIndex::Entry single{};
      if (valid[i] == kAlong) {
        single.position = static_cast<std::uint32_t>(only[i]);
        found = {&single, 1};
      } else {
        found = b.FindIn(ranges[i], words[i]);
        if (found.empty() || found.size() > cap) continue;
      }
      if (found.size() == 1) {
        const auto at = static_cast<std::int64_t>(x);
        const auto y = static_cast<std::int64_t>(found[0].position);
        diagonal = options.reverse ? y + at : y - at;
        on_diagonal = true;
      }
      if (scale == 1) {
        const Column lines(x + 1);
        for (auto e = found.rbegin(); e != found.rend(); ++e) {
          lines.Write(out, std::uint64_t{e->position} + 1);
        }
        points += found.size();
      } else {
        for (const WordIndex::Entry& e : found) rows.push_back(e.position / scale);
      }
    }
    progress.Update("comparing", first + count, a.Length());
  }
  write_rows();
  return points;
}

}  // namespace corview

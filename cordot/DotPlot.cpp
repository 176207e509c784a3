#include "cordot/DotPlot.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "cordot/Decimal.h"
#include "cordot/LargeMemory.h"
#include "cordot/Words.h"
#include "core/TextWriter.h"

namespace corview {
namespace {

constexpr std::size_t kBlock = 2048;

// Point lines, the last x and y kept as text: the next of either is often one more.
class Lines {
 public:
  // The lines that follow are in column x, which begin with the same "x,".
  void StartColumn(std::uint32_t x) {
    x_text_ = x == x_ + 1 ? NextDecimal(x_text_, x_, ',') : Decimal(x, ',');
    x_ = x;
  }
  // `out` gives room as TextWriter does (Room, Advance).
  template <typename Out>
  void Write(Out& out, std::uint32_t y) {
    if (y != y_) y_text_ = y == y_ + 1 ? NextDecimal(y_text_, y_, '\r') : Decimal(y, '\r');
    y_ = y;
    // Whole words are written, past the line's end too: the next line writes over them.
    char* const line = out.Room(kRoom);
    char* const end = Put(Put(line, x_text_), y_text_);
    *end = '\n';
    out.Advance(static_cast<std::size_t>(end + 1 - line));
  }

 private:
  static constexpr std::size_t kRoom = 2 * 16;
  // Always the text of x_ and of y_.
  std::uint32_t x_ = 0, y_ = 0;
  Text16 x_text_ = Decimal(0, ','), y_text_ = Decimal(0, '\r');
};

// What comparing a run of positions needs besides the sequences, kept from run to run.
struct Scratch {
  std::vector<std::uint64_t> words = std::vector<std::uint64_t>(kBlock);
  // Per position of a block: kNoWord, kLookUp (a word, valid as WordsAt gives it) or kAlong.
  std::vector<std::uint8_t> valid = std::vector<std::uint8_t>(kBlock);
  std::vector<std::size_t> buckets = std::vector<std::size_t>(kBlock);
  std::vector<WordIndex::Range> ranges = std::vector<WordIndex::Range>(kBlock);
  std::vector<std::uint64_t> only = std::vector<std::uint64_t>(kBlock);
  std::vector<std::size_t> lookups = std::vector<std::size_t>(kBlock);  // the kLookUp ones
  std::vector<std::uint32_t> rows;
  // The diagonal of the last single match (see PlotPositions), kept from one chunk to the
  // next of the same thread: along a long diagonal it is still the one, and it is only ever
  // a guess that OnlyAt checks.
  std::int64_t diagonal = -1;
  bool on_diagonal = false;
};
constexpr std::uint8_t kNoWord = 0, kLookUp = 1, kAlong = 2;

// Writes the point lines of the positions [from, to) of A, which start a column when the
// scale is above 1; returns their number.
template <typename Out>
std::uint64_t PlotPositions(const Sequence& a, const WordIndex& b, const DotPlotOptions& options,
                            std::uint64_t from, std::uint64_t to, Out& out, Scratch& scratch) {
  const std::uint32_t scale = options.scale;
  const std::uint64_t cap = options.max_repeats == 0 ? ~std::uint64_t{0} : options.max_repeats;
  std::uint64_t* const words = scratch.words.data();
  std::uint8_t* const valid = scratch.valid.data();
  std::size_t* const buckets = scratch.buckets.data();
  WordIndex::Range* const ranges = scratch.ranges.data();
  std::uint64_t* const only = scratch.only.data();  // the one match, where the diagonal gave it
  std::size_t* const lookups = scratch.lookups.data();
  std::uint64_t points = 0;

  // With a scale above 1 the pixels of a column gather from `scale` positions of A, each pixel
  // once, top row first.
  std::vector<std::uint32_t>& rows = scratch.rows;
  Lines lines;
  rows.clear();
  std::uint64_t column = from / scale;  // of `rows`, from 0
  const auto write_rows = [&] {
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    lines.StartColumn(static_cast<std::uint32_t>(column + 1));
    for (const std::uint32_t row : rows) lines.Write(out, row + 1);
    points += rows.size();
    rows.clear();
  };

  // Along a diagonal of similar sequences the next word of A is most often the next word of B
  // along the same diagonal, and found nowhere else in B: then the index need not be asked.
  // The diagonal is y - x on the forward strand and x + y on the reverse one, where matches
  // run the other way; it is the one of the last single match before the block.
  std::int64_t& diagonal = scratch.diagonal;
  bool& on_diagonal = scratch.on_diagonal;
  const auto along = [&](std::uint64_t x) {
    const auto at = static_cast<std::int64_t>(x);
    return options.reverse ? diagonal - at : diagonal + at;
  };

  for (std::uint64_t first = from; first < to; first += kBlock) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, to - first));
    WordsAt(a, options.word, options.reverse, first, count, words, valid);
    for (std::size_t i = 0; i < count && on_diagonal; ++i) {
      const std::int64_t y = along(first + i);
      if (valid[i] == kLookUp && y >= 0 && b.OnlyAt(static_cast<std::uint64_t>(y), words[i])) {
        only[i] = static_cast<std::uint64_t>(y);
        valid[i] = kAlong;
      }
    }
    // The other lookups of the block go step by step, each step's reads under way for every
    // word before the next step needs the first of them.
    std::size_t lookup_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
      lookups[lookup_count] = i;
      lookup_count += valid[i] == kLookUp ? 1 : 0;
    }
    for (std::size_t j = 0; j < lookup_count; ++j) {
      const std::size_t i = lookups[j];
      buckets[i] = b.Bucket(words[i]);
      b.PrefetchBounds(buckets[i]);
    }
    for (std::size_t j = 0; j < lookup_count; ++j) {
      const std::size_t i = lookups[j];
      ranges[i] = b.Bounds(buckets[i], words[i]);
      b.PrefetchEntries(ranges[i]);
    }
    for (std::size_t j = 0; j < lookup_count; ++j) b.PrefetchWords(ranges[lookups[j]]);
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
        lines.StartColumn(static_cast<std::uint32_t>(x + 1));
        for (auto e = found.rbegin(); e != found.rend(); ++e) lines.Write(out, e->position + 1);
        points += found.size();
      } else {
        for (const WordIndex::Entry& e : found) rows.push_back(e.position / scale);
      }
    }
  }
  write_rows();
  return points;
}

// A part of the text of one chunk, passed from the thread that makes it to the one that
// writes it to the file. A chunk's text mostly fits in one: every handover wakes a thread,
// which costs more than the copies that smaller pieces would keep in the cache.
struct Piece {
  static constexpr std::size_t kBytes = std::size_t{1} << 20;
  char* text;
  std::size_t bytes = 0;
  bool ends_chunk = false;
};

// Chunks go to the makers in turn: maker m makes the chunks m, m + kMakers, ... in order and
// hands their pieces to the writer, which writes them chunk by chunk. Each maker has pieces of
// its own, so that one that runs ahead waits for the writer, never for the other maker.
constexpr std::size_t kMakers = 2;
constexpr std::size_t kPiecesPerMaker = 2;

// Stops a maker when the writer has given up.
struct Stopped {};

class Handover {
 public:
  Handover() : text_(kMakers * kPiecesPerMaker * Piece::kBytes) {
    for (std::size_t m = 0; m < kMakers; ++m) {
      for (std::size_t i = 0; i < kPiecesPerMaker; ++i) {
        pieces_.push_back(std::make_unique<Piece>());
        pieces_.back()->text = text_.data() + (m * kPiecesPerMaker + i) * Piece::kBytes;
        empty_[m].push_back(pieces_.back().get());
      }
    }
  }

  // A maker's next piece to fill, once one is free.
  Piece* Take(std::size_t maker) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || !empty_[maker].empty(); });
    if (stopped_) throw Stopped{};
    Piece* piece = empty_[maker].back();
    empty_[maker].pop_back();
    piece->bytes = 0;
    piece->ends_chunk = false;
    return piece;
  }
  void Hand(std::size_t maker, Piece* piece) {
    {
      const std::lock_guard lock(mutex_);
      full_[maker].push_back(piece);
    }
    changed_.notify_all();
  }
  void Fail(std::size_t maker, std::exception_ptr error) {
    {
      const std::lock_guard lock(mutex_);
      if (!error_) error_ = error;
      failed_[maker] = true;
    }
    changed_.notify_all();
  }

  // The writer's next piece from `maker`; rethrows a maker's failure.
  Piece* Next(std::size_t maker) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !full_[maker].empty() || failed_[maker]; });
    if (full_[maker].empty()) std::rethrow_exception(error_);
    Piece* piece = full_[maker].front();
    full_[maker].pop_front();
    return piece;
  }
  void Return(std::size_t maker, Piece* piece) {
    {
      const std::lock_guard lock(mutex_);
      empty_[maker].push_back(piece);
    }
    changed_.notify_all();
  }
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  LargeVector<char> text_;  // of all pieces
  std::vector<std::unique_ptr<Piece>> pieces_;
  std::vector<Piece*> empty_[kMakers];
  std::deque<Piece*> full_[kMakers];
  bool failed_[kMakers] = {};
  std::exception_ptr error_;
  bool stopped_ = false;
};

// Gives room as TextWriter does, in the pieces of one maker.
class PieceWriter {
 public:
  PieceWriter(Handover& handover, std::size_t maker)
      : handover_(handover), maker_(maker), piece_(handover.Take(maker)) {}
  char* Room(std::size_t bytes) {
    if (piece_->bytes + bytes > Piece::kBytes) {
      handover_.Hand(maker_, piece_);
      piece_ = handover_.Take(maker_);
    }
    return piece_->text + piece_->bytes;
  }
  void Advance(std::size_t bytes) { piece_->bytes += bytes; }
  void EndChunk() {
    piece_->ends_chunk = true;
    handover_.Hand(maker_, piece_);
    piece_ = handover_.Take(maker_);
  }
  // The piece taken last is not handed on: it goes back.
  void Finish() { handover_.Return(maker_, piece_); }

 private:
  Handover& handover_;
  std::size_t maker_;
  Piece* piece_;
};

}  // namespace

std::uint64_t WriteDotPlot(const Sequence& a, const WordIndex& b, const DotPlotOptions& options,
                           TextWriter& out, Progress& progress) {
  out.WriteLine(std::to_string(ScaledLength(a.Length(), options.scale)));
  out.WriteLine(std::to_string(ScaledLength(b.Length(), options.scale)));
  // Chunks hold whole columns.
  const std::uint64_t scale = options.scale;
  const std::uint64_t chunk = std::max<std::uint64_t>(1, options.chunk_letters / scale) * scale;
  const std::uint64_t chunks = a.Length() / chunk + (a.Length() % chunk != 0 ? 1 : 0);
  const auto chunk_end = [&](std::uint64_t c) { return std::min(a.Length(), (c + 1) * chunk); };

  const auto one_by_one = [&] {
    Scratch scratch;
    std::uint64_t points = 0;
    for (std::uint64_t c = 0; c < chunks; ++c) {
      points += PlotPositions(a, b, options, c * chunk, chunk_end(c), out, scratch);
      progress.Update("comparing", chunk_end(c), a.Length());
    }
    return points;
  };
  if (chunks < 2 || std::thread::hardware_concurrency() < 2) return one_by_one();

  Handover handover;
  std::uint64_t points[kMakers] = {};
  const auto make = [&](std::size_t maker) {
    try {
      Scratch scratch;
      PieceWriter pieces(handover, maker);
      for (std::uint64_t c = maker; c < chunks; c += kMakers) {
        points[maker] += PlotPositions(a, b, options, c * chunk, chunk_end(c), pieces, scratch);
        pieces.EndChunk();
      }
      pieces.Finish();
    } catch (const Stopped&) {
    } catch (...) {
      handover.Fail(maker, std::current_exception());
    }
  };
  std::vector<std::thread> makers;
  makers.reserve(kMakers);  // so that only a thread's start can fail below
  bool started = true;
  try {
    for (std::size_t m = 0; m < kMakers; ++m) makers.emplace_back(make, m);
  } catch (const std::system_error&) {
    started = false;
  }
  if (!started) {
    // No threads to be had: the ones that did start are stopped, and it is done here.
    handover.Stop();
    for (std::thread& maker : makers) maker.join();
    return one_by_one();
  }
  try {
    for (std::uint64_t c = 0; c < chunks; ++c) {
      const std::size_t maker = c % kMakers;
      for (bool ends = false; !ends;) {
        Piece* const piece = handover.Next(maker);
        out.Write({piece->text, piece->bytes});
        ends = piece->ends_chunk;
        handover.Return(maker, piece);
      }
      progress.Update("comparing", chunk_end(c), a.Length());
    }
  } catch (...) {
    handover.Stop();
    for (std::thread& maker : makers) maker.join();
    throw;
  }
  for (std::thread& maker : makers) maker.join();
  std::uint64_t total = 0;
  for (const std::uint64_t p : points) total += p;
  return total;
}

}  // namespace corview

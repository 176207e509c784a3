// cordot against a model of the matching rule that tries every x, every y and every letter of
// every word, on random sequences with N's, lower case, several records (some empty), both
// strands, scales 1 .. 7 and repeat caps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "coords/CoordWriter.h"
#include "coords/Draw.h"
#include "cordot/DotPlot.h"
#include "cordot/Sequence.h"
#include "cordot/WordIndex.h"
#include "core/Sheet.h"
#include "core/TextWriter.h"
#include "tests/cordot/CordotTestSupport.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::Fasta;
using testing::ReadFile;
using testing::TempFolder;
using Records = std::vector<std::pair<std::string, std::string>>;

// CORVIEW_CORDOT_SEED=<number> replays a failure; every failure names its seed.
std::uint32_t Seed() {
  const char* text = std::getenv("CORVIEW_CORDOT_SEED");
  return text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 20261215u;
}

int Uniform(std::mt19937& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

// The model's view of a file: every letter with the record it belongs to.
struct Letters {
  std::string text;
  std::vector<int> record;
};

Letters Concatenate(const Records& records) {
  Letters letters;
  for (std::size_t r = 0; r < records.size(); ++r) {
    for (const char c : records[r].second) {
      letters.text += c;
      letters.record.push_back(static_cast<int>(r));
    }
  }
  return letters;
}

bool IsBase(char c) {
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u == 'A' || u == 'C' || u == 'G' || u == 'T';
}

// The word of k letters at p, upper case, or "" when it is none.
std::string WordAt(const Letters& s, std::size_t p, std::size_t k) {
  if (p + k > s.text.size()) return "";
  std::string word;
  for (std::size_t i = p; i < p + k; ++i) {
    if (!IsBase(s.text[i]) || s.record[i] != s.record[p]) return "";
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(s.text[i])));
  }
  return word;
}

std::string ReverseComplement(const std::string& word) {
  std::string out(word.rbegin(), word.rend());
  for (char& c : out) c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
  return out;
}

struct Model {
  std::string cor;
  std::uint64_t skipped_words;
};

Model Expected(const Letters& a, const Letters& b, std::size_t k, bool reverse, std::uint64_t s,
               std::uint64_t cap) {
  std::vector<std::string> words_a(a.text.size()), words_b(b.text.size());
  for (std::size_t x = 0; x < a.text.size(); ++x) {
    words_a[x] = WordAt(a, x, k);
    if (reverse && !words_a[x].empty()) words_a[x] = ReverseComplement(words_a[x]);
  }
  std::map<std::string, std::uint64_t> in_b;
  for (std::size_t y = 0; y < b.text.size(); ++y) {
    words_b[y] = WordAt(b, y, k);
    if (!words_b[y].empty()) ++in_b[words_b[y]];
  }
  // Pixels as (column, -row) so that the set's order is the file's order.
  std::set<std::pair<std::uint64_t, std::int64_t>> pixels;
  for (std::size_t x = 0; x < a.text.size(); ++x) {
    for (std::size_t y = 0; y < b.text.size(); ++y) {
      const std::string& wa = words_a[x];
      const std::string& wb = words_b[y];
      if (wa.empty() || wa != wb || (cap != 0 && in_b[wb] > cap)) continue;
      pixels.insert({x / s + 1, -static_cast<std::int64_t>(y / s + 1)});
    }
  }
  Model model{std::to_string((a.text.size() + s - 1) / s) + "\r\n" +
                  std::to_string((b.text.size() + s - 1) / s) + "\r\n",
              0};
  for (const auto& [x, minus_y] : pixels) {
    model.cor += std::to_string(x) + "," + std::to_string(-minus_y) + "\r\n";
  }
  for (const auto& [word, count] : in_b) model.skipped_words += cap != 0 && count > cap;
  return model;
}

// Bases of both cases, and `odd_percent` % N's and other codes.
std::string RandomLetters(std::mt19937& rng, int length, int odd_percent) {
  static const char kBases[] = "ACGTacgt";
  static const char kOdd[] = "NnRYs-";
  std::string text;
  for (int i = 0; i < length; ++i) {
    text += Uniform(rng, 0, 99) < odd_percent ? kOdd[Uniform(rng, 0, sizeof kOdd - 2)]
                                              : kBases[Uniform(rng, 0, sizeof kBases - 2)];
  }
  return text;
}

// B as pieces of A (some reversed and complemented, some mutated) and random letters, so that
// both strands find long diagonals.
std::string Related(std::mt19937& rng, const std::string& a, int max_piece, int odd_percent) {
  std::string b;
  while (b.size() < a.size()) {
    const int kind = Uniform(rng, 0, 3);
    if (kind == 0 || a.empty()) {
      b += RandomLetters(rng, Uniform(rng, 1, 8), odd_percent);
      continue;
    }
    const auto from = static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(a.size()) - 1));
    std::string piece = a.substr(from, static_cast<std::size_t>(Uniform(rng, 1, max_piece)));
    if (kind == 1) {
      std::string rc;
      for (auto c = piece.rbegin(); c != piece.rend(); ++c) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        rc += u == 'A' ? 't' : u == 'C' ? 'g' : u == 'G' ? 'c' : u == 'T' ? 'a' : 'N';
      }
      piece = rc;
    }
    // A substitution or two.
    if (kind == 3 && !piece.empty()) piece[piece.size() / 2] = 'A';
    if (kind == 3 && piece.size() > 100) piece[piece.size() / 5] = 'c';
    b += piece;
  }
  return b;
}

Records Split(std::mt19937& rng, const std::string& letters, const std::string& prefix) {
  Records records;
  std::size_t at = 0;
  const int count = Uniform(rng, 1, 4);
  for (int r = 0; r < count; ++r) {
    const std::size_t length =
        r + 1 == count
            ? letters.size() - at
            : std::min(letters.size() - at, static_cast<std::size_t>(Uniform(rng, 0, 40)));
    records.push_back({prefix + std::to_string(r), letters.substr(at, length)});
    at += length;
  }
  return records;
}

struct Sizes {
  int rounds;
  int max_letters;
  int max_piece;  // of the pieces of A that B is made of
  int odd_percent;
  // Also plotted in chunks of up to this many positions of A, the threads' seams between
  // them (0: only as the program does).
  int max_chunk = 0;
};

// The file that cordot's parts make when A is compared in chunks of `chunk` positions.
std::string PlotInChunks(const std::string& a_file, const std::string& b_file,
                         const DotPlotOptions& options, const std::string& out) {
  const Sequence a = ReadSequenceFile(a_file, std::nullopt);
  const Sequence b = ReadSequenceFile(b_file, std::nullopt);
  const WordIndex index(b, options.word, options.max_repeats);
  TextWriter file(out);
  std::ostringstream err;
  Progress progress(err, false);
  WriteDotPlot(a, index, options, file, progress);
  file.Close();
  return ReadFile(out);
}

void RunRounds(const Sizes& sizes) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed);
  TempFolder folder;
  const std::string out = folder.Path("out.cor");
  for (int round = 0; round < sizes.rounds; ++round) {
    const std::string a_letters =
        RandomLetters(rng, Uniform(rng, 0, sizes.max_letters), sizes.odd_percent);
    const std::string b_letters =
        Uniform(rng, 0, 3) == 0
            ? RandomLetters(rng, Uniform(rng, 0, sizes.max_letters), sizes.odd_percent)
            : Related(rng, a_letters, sizes.max_piece, sizes.odd_percent);
    const Records a = Split(rng, a_letters, "a");
    const Records b = Split(rng, b_letters, "b");
    // Short words, and now and then words past 16 letters, where a word no longer fits the
    // index's 32-bit key.
    const auto k = static_cast<std::size_t>(Uniform(rng, 0, 3) == 0 ? Uniform(rng, 15, 20)
                                                                    : Uniform(rng, 1, 7));
    const bool reverse = Uniform(rng, 0, 1) == 1;
    const auto scale = static_cast<std::uint64_t>(Uniform(rng, 1, 7));
    const std::uint64_t caps[] = {0, 1, 2, 3, 1000};
    const std::uint64_t cap = caps[Uniform(rng, 0, 4)];
    const auto width = [&] { return static_cast<std::size_t>(Uniform(rng, 0, 9) * 7); };
    const std::string a_file = folder.Write("a.fa", Fasta(a, width()));
    const std::string b_file = folder.Write("b.fa", Fasta(b, width()));

    const Model model = Expected(Concatenate(a), Concatenate(b), k, reverse, scale, cap);
    const auto outcome = testing::RunCordot(
        {"--word", std::to_string(k), "--strand", reverse ? "reverse" : "forward", "--scale",
         std::to_string(scale), "--max-repeats", std::to_string(cap), a_file, b_file, "-o", out});
    const std::string where =
        "seed " + std::to_string(seed) + " round " + std::to_string(round) +
        ": K=" + std::to_string(k) + (reverse ? " reverse" : " forward") +
        " S=" + std::to_string(scale) + " M=" + std::to_string(cap) +
        (sizes.max_letters > 200 ? std::string()
                                 : "\nA:\n" + ReadFile(a_file) + "B:\n" + ReadFile(b_file));
    ASSERT_EQ(outcome.exit_code, 0) << where << "\n" << outcome.err;
    ASSERT_EQ(ReadFile(out), model.cor) << where;
    const std::string report =
        model.skipped_words == 0
            ? ""
            : "cordot: " + std::to_string(model.skipped_words) +
                  (model.skipped_words == 1 ? " word occurs" : " words occur") + " more than " +
                  (cap == 1 ? std::string("once") : std::to_string(cap) + " times") + " in " +
                  b_file + " and made no points (--max-repeats)\n";
    ASSERT_EQ(outcome.err, report) << where;
    if (sizes.max_chunk != 0) {
      DotPlotOptions options;
      options.word = static_cast<int>(k);
      options.reverse = reverse;
      options.scale = static_cast<std::uint32_t>(scale);
      options.max_repeats = cap;
      options.chunk_letters = static_cast<std::uint64_t>(Uniform(rng, 1, sizes.max_chunk));
      ASSERT_EQ(PlotInChunks(a_file, b_file, options, out), model.cor)
          << where << " in chunks of " << options.chunk_letters;
    }
  }
}

TEST(CordotModel, EveryPointOfEveryWordOnBothStrands) { RunRounds({200, 120, 30, 23}); }

// Long diagonals over several thousand letters, where cordot follows a diagonal instead of
// asking its index, across the blocks it works in.
TEST(CordotModel, LongDiagonalsAcrossBlocks) { RunRounds({6, 5000, 3000, 1}); }

// A compared in chunks as small as one position, on two threads, each chunk's lines written in
// turn: a column never splits and the seams change no line.
TEST(CordotModel, ChunksOnTwoThreadsMakeTheSameFile) { RunRounds({60, 300, 40, 10, 40}); }
TEST(CordotModel, LongDiagonalsAcrossChunks) { RunRounds({6, 8000, 3000, 1, 5000}); }

// Drawing cordot's file and saving it again gives the same file: the points are in the order in
// which the program saves a sheet, each pixel once.
TEST(CordotModel, DrawnAndSavedAgainGivesTheSameFile) {
  std::mt19937 rng(Seed());
  TempFolder folder;
  for (int round = 0; round < 20; ++round) {
    const std::string a_letters = RandomLetters(rng, Uniform(rng, 50, 400), 2);
    const std::string b_letters = Related(rng, a_letters, 60, 2);
    const std::string a_file = folder.Write("a.fa", Fasta(Split(rng, a_letters, "a")));
    const std::string b_file = folder.Write("b.fa", Fasta(Split(rng, b_letters, "b")));
    const std::string out = folder.Path("out.cor"), again = folder.Path("again.cor");
    const auto outcome =
        testing::RunCordot({"--word", std::to_string(Uniform(rng, 3, 6)), "--strand",
                            round % 2 == 0 ? "forward" : "reverse", "--scale",
                            std::to_string(Uniform(rng, 1, 3)), a_file, b_file, "-o", out});
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
    Sheet sheet;
    HeaderTexts header;
    DrawCoordFile(out, sheet, kRed, header);
    WriteCoordFile(again, header.width_text, header.height_text, sheet);
    ASSERT_EQ(ReadFile(again), ReadFile(out)) << "round " << round;
  }
}

}  // namespace
}  // namespace corview

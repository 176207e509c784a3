// B's index on sequences long enough to be built in many parts on both threads: every word
// it holds is found at exactly its positions, words it does not hold are found nowhere, and
// single words and repeats are told apart, for short words, 16-letter ones (whose key is the
// word) and longer ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "cordot/Sequence.h"
#include "cordot/WordIndex.h"
#include "cordot/Words.h"

namespace corview {
namespace {

// Random letters with a few N's, several records, and stretches copied from earlier on so that
// words repeat a few times or many.
Sequence LongSequence(std::mt19937& rng, std::size_t length) {
  Sequence sequence;
  sequence.record_starts = {0};
  while (sequence.codes.size() < length) {
    const auto kind = rng() % 10;
    if (kind == 0 && sequence.codes.size() > 1000) {
      const std::size_t from = rng() % (sequence.codes.size() - 500);
      const std::size_t copied = 200 + rng() % 300;
      for (std::size_t i = 0; i < copied; ++i) {
        sequence.codes.push_back(sequence.codes[from + i]);
      }
    } else if (kind == 1) {
      sequence.codes.push_back(kNoBase);
    } else if (kind == 2 && rng() % 50 == 0) {
      sequence.record_starts.push_back(sequence.codes.size());
    } else {
      for (int i = 0; i < 100; ++i) sequence.codes.push_back(static_cast<std::uint8_t>(rng() % 4));
    }
  }
  return sequence;
}

TEST(WordIndex, AnswersLikeAMapOfEveryWord) {
  std::mt19937 rng(20261215);
  const Sequence sequence = LongSequence(rng, 150000);
  struct Case {
    int word;
    std::uint64_t max_repeats;
  };
  const Case cases[] = {{5, 0}, {12, 3}, {16, 1}, {16, 1000}, {17, 2}, {32, 0}};
  for (const Case& c : cases) {
    const std::string where = "K=" + std::to_string(c.word) + " M=" + std::to_string(c.max_repeats);
    std::vector<std::uint64_t> words(sequence.Length());
    std::vector<std::uint8_t> valid(sequence.Length());
    WordsAt(sequence, c.word, false, 0, sequence.Length(), words.data(), valid.data());
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> expected;
    for (std::uint32_t p = 0; p < sequence.Length(); ++p) {
      if (valid[p] != 0) expected[words[p]].push_back(p);
    }
    const WordIndex index(sequence, c.word, c.max_repeats);

    std::uint64_t repeats = 0;
    for (const auto& [word, positions] : expected) {
      const auto found = index.Find(word);
      ASSERT_EQ(found.size(), positions.size()) << where << " word " << word;
      for (std::size_t i = 0; i < found.size(); ++i) {
        ASSERT_EQ(found[i].position, positions[i]) << where << " word " << word;
      }
      ASSERT_EQ(index.OnlyAt(positions[0], word), positions.size() == 1) << where;
      repeats += c.max_repeats != 0 && positions.size() > c.max_repeats ? 1 : 0;
    }
    EXPECT_EQ(index.Repeats(), repeats) << where;
    // Single at a position, for every position: only a word that occurs once, and never one
    // with a letter that is no base, whose letters are kept as A's, or one across records.
    for (std::uint32_t p = 0; p + c.word <= sequence.Length(); ++p) {
      std::uint64_t as_kept = 0;
      for (int i = 0; i < c.word; ++i) as_kept = as_kept << 2 | (sequence.codes[p + i] & 3u);
      const bool single = valid[p] != 0 && expected[words[p]].size() == 1;
      ASSERT_EQ(index.OnlyAt(p, as_kept), single) << where << " position " << p;
    }
    // Words it does not hold, most of them ruled out by their bucket's head.
    int absent = 0;
    for (int i = 0; i < 20000; ++i) {
      const std::uint64_t word = (std::uint64_t{rng()} << 32 | rng()) & WordMask(c.word);
      if (expected.count(word) != 0) continue;
      ASSERT_TRUE(index.Find(word).empty()) << where << " word " << word;
      ++absent;
    }
    EXPECT_GE(absent, c.word == 5 ? 0 : 19000) << where;
  }
}

}  // namespace
}  // namespace corview

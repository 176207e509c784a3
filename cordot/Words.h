#pragma once

#include <cstddef>
#include <cstdint>

#include "cordot/Sequence.h"

namespace corview {

// Words of up to 32 letters, two bits a letter, the first letter in the highest bits in use.
constexpr int kMaxWord = 32;

inline std::uint64_t WordMask(int word) {
  return word == kMaxWord ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * word)) - 1;
}

// The words that start at the positions [first, first + count) of `sequence` (counted from 0):
// words[i] is the word of `word` letters at first + i, or its reverse complement when
// `reverse`; valid[i] says whether it is a word at all (all its letters A, C, G or T, all in one
// record, none past the end). Invalid words are left 0.
void WordsAt(const Sequence& sequence, int word, bool reverse, std::uint64_t first,
             std::size_t count, std::uint64_t* words, std::uint8_t* valid);

}  // namespace corview

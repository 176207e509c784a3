#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cordot/LargeMemory.h"
#include "core/Errors.h"

namespace corview {

// A sequence file that cannot be read as one; the message says why (the caller knows the file).
class SequenceError : public Error {
 public:
  using Error::Error;
};

// The letters of A, C, G and T (either case) as 0 .. 3, so that 3 - code is the complement;
// every other letter is kNoBase and never matches.
constexpr std::uint8_t kNoBase = 4;

// A sequence as the dot plot sees it: the records of a file one after the other, one code per
// letter, with the places where records begin (no word spans two records).
struct Sequence {
  LargeVector<std::uint8_t> codes;
  std::vector<std::uint64_t> record_starts;  // ascending; the first record starts at 0

  std::uint64_t Length() const { return codes.size(); }
};

// Reads a FASTA or FASTQ file, plain or gzip-compressed: all its records in file order, or only
// the first record called `record` (the name up to the first blank of its header line).
// Throws SequenceError, or InOutError for a file the system will not open.
Sequence ReadSequenceFile(const std::string& file_name, const std::optional<std::string>& record);

}  // namespace corview

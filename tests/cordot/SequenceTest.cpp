// A file of several megabytes, whose letters are parsed into one buffer of the file's size, is
// read as its gzipped copy is (which grows its buffer as it goes), and both give every letter's
// code and every record's start.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cordot/Sequence.h"
#include "tests/cordot/CordotTestSupport.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::Fasta;
using testing::TempFolder;
using testing::WriteGzip;

std::uint8_t Expected(char letter) {
  switch (letter) {
    case 'A':
    case 'a':
      return 0;
    case 'C':
    case 'c':
      return 1;
    case 'G':
    case 'g':
      return 2;
    case 'T':
    case 't':
      return 3;
    default:
      return kNoBase;
  }
}

TEST(Sequence, LargePlainFileReadsLikeItsGzippedCopy) {
  std::mt19937 rng(20261215);
  // Every letter that a record may hold, both cases of the bases the most.
  const std::string alphabet = "ACGTacgtACGTacgtNnRYKMSWBDHVxX*-.";
  std::vector<std::pair<std::string, std::string>> records;
  for (const std::size_t length : {std::size_t{3000000}, std::size_t{0}, std::size_t{1700001}}) {
    std::string letters(length, 'A');
    for (char& letter : letters) letter = alphabet[rng() % alphabet.size()];
    records.emplace_back("r" + std::to_string(records.size()), std::move(letters));
  }
  const std::string text = Fasta(records, 61);
  ASSERT_GT(text.size(), std::size_t{4} << 20);  // large enough for the buffer of the file's size
  const TempFolder folder;
  const std::string plain = folder.Write("large.fa", text);
  const std::string gzipped = folder.Path("large.fa.gz");
  WriteGzip(gzipped, text);

  std::vector<std::uint8_t> codes;
  std::vector<std::uint64_t> starts;
  for (const auto& [name, letters] : records) {
    starts.push_back(codes.size());
    for (const char letter : letters) codes.push_back(Expected(letter));
  }
  for (const std::string& file : {plain, gzipped}) {
    const Sequence sequence = ReadSequenceFile(file, std::nullopt);
    ASSERT_EQ(sequence.record_starts, starts) << file;
    ASSERT_TRUE(
        std::equal(sequence.codes.begin(), sequence.codes.end(), codes.begin(), codes.end()))
        << file;
  }
  // One record of it, past the others.
  const Sequence last = ReadSequenceFile(plain, std::string("r2"));
  ASSERT_TRUE(
      std::equal(last.codes.begin(), last.codes.end(), codes.begin() + starts[2], codes.end()));
}

}  // namespace
}  // namespace corview

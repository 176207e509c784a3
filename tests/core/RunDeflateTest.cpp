// The run-length deflate encoder, checked by zlib's own inflate: every stream must come back
// byte for byte, with the Adler-32 that zlib computes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/RunDeflate.h"

namespace corview {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A piece of a stream: literal bytes and runs, in order.
struct Segment {
  Bytes bytes;            // given byte by byte when `run` is 0
  std::uint64_t run = 0;  // else this many of bytes[0]
};
using Piece = std::vector<Segment>;

Bytes Expand(const std::vector<Piece>& pieces) {
  Bytes all;
  for (const Piece& piece : pieces) {
    for (const Segment& s : piece) {
      if (s.run == 0) {
        all.insert(all.end(), s.bytes.begin(), s.bytes.end());
      } else {
        all.insert(all.end(), s.run, s.bytes[0]);
      }
    }
  }
  return all;
}

// The pieces each through its own encoder, or one encoder restarted for each, joined into one
// zlib stream.
Bytes Compress(const std::vector<Piece>& pieces, bool restart = false) {
  Bytes zlib = {0x78, 0x01};
  std::uint32_t adler = 1;
  RunDeflater reused;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    RunDeflater fresh;
    RunDeflater& deflater = restart ? reused : fresh;
    if (restart && i > 0) deflater.Restart();
    for (const Segment& s : pieces[i]) {
      if (s.run == 0) {
        deflater.Bytes(s.bytes.data(), s.bytes.size());
      } else {
        deflater.Run(s.bytes[0], s.run);
      }
    }
    deflater.EndPiece(i + 1 == pieces.size());
    const auto out = deflater.Output();
    zlib.insert(zlib.end(), out.begin(), out.end());
    adler = AdlerJoin(adler, deflater.Adler(), deflater.Length());
  }
  for (int shift = 24; shift >= 0; shift -= 8)
    zlib.push_back(static_cast<std::uint8_t>(adler >> shift));
  return zlib;
}

// zlib's inflate, which checks the Adler-32 at the end; empty on any error.
Bytes Inflate(const Bytes& zlib, std::size_t expected_size, std::string& error) {
  Bytes out(expected_size + 1);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(zlib.data());
  z.avail_in = static_cast<uInt>(zlib.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  if (result != Z_STREAM_END) error = z.msg != nullptr ? z.msg : "code " + std::to_string(result);
  out.resize(z.total_out);
  if (result == Z_STREAM_END && z.avail_in != 0) error = "bytes after the end";
  inflateEnd(&z);
  return out;
}

Bytes Random(std::mt19937& random, std::size_t size, int values) {
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % static_cast<unsigned>(values));
  return bytes;
}

// Sheet-like rows: a filter byte, white runs of random length, and pixels between them.
Piece Rows(std::mt19937& random, int rows, int width, const std::vector<Bytes>& pixels) {
  Piece piece;
  for (int r = 0; r < rows; ++r) {
    piece.push_back({{0}});
    for (int c = 0; c < width;) {
      const int white = static_cast<int>(random() % 40);
      piece.push_back({{0xFF}, static_cast<std::uint64_t>(3 * std::min(white, width - c))});
      c += white;
      if (c < width) piece.push_back({pixels[random() % pixels.size()]});
      ++c;
    }
  }
  return piece;
}

TEST(RunDeflate, ZlibInflatesEveryStreamToItsBytes) {
  std::mt19937 random(11);
  const std::vector<Bytes> kSheetColours = {{0xFF, 0, 0}, {0, 0, 0xFF},    {0xFF, 0xFF, 0xFE},
                                            {0, 0, 0},    {0xFF, 0xFF, 0}, {0x12, 0x34, 0x56}};
  const struct {
    const char* name;
    std::vector<Piece> pieces;
  } kCases[] = {
      // Lengths around the longest match, from the first byte and after another byte.
      {"run of 1", {{{{7}, 1}}}},
      {"run of 2", {{{{7}, 2}}}},
      {"run of 3", {{{{7}, 3}}}},
      {"run of 4", {{{{7}, 4}}}},
      {"run of 258", {{{{7}, 258}}}},
      {"run of 259", {{{{7}, 259}}}},
      {"run of 260", {{{{7}, 260}}}},
      {"run of 261", {{{{7}, 261}}}},
      {"run of 516", {{{{7}, 516}}}},
      {"runs after a byte", {{{{1}}, {{1}, 258}, {{2}, 259}, {{2}, 2}, {{3}}, {{3}, 1}}}},
      // A run continued by bytes, and bytes continued by a run of their value.
      {"run joins bytes", {{{{5, 5, 5, 5}}, {{5}, 300}, {{5, 5, 6}}}}},
      // Just below, at and above the length where the Adler-32 of a run changes method.
      {"long runs",
       {{{{0xFF}, (1u << 20) - 1}, {{0xFF}, 1u << 20}, {{0}}, {{0xFF}, (1u << 20) + 7}}}},
      // Every byte value, in bursts and alone: many blocks of literals.
      {"noise", {{{Random(random, 300000, 256)}}}},
      {"few values", {{{Random(random, 200000, 2)}}}},
      {"white", {{{{0}}, {{0xFF}, 30000}, {{0}}, {{0xFF}, 30000}}}},
      {"sheet rows", {Rows(random, 200, 3000, kSheetColours)}},
      // Pieces from separate encoders, at every kind of joint: the same byte across it too.
      {"pieces", {{{{0xFF}, 1000}}, {{{0xFF}, 1000}}, {{{1, 2, 3}}}, {{{3}, 5}}}},
      {"sheet bands",
       {Rows(random, 50, 2000, kSheetColours), Rows(random, 1, 2000, kSheetColours),
        Rows(random, 80, 2000, kSheetColours)}},
      {"empty pieces", {{}, {{{9}, 10}}, {}}},
      {"nothing", {{}}},
  };
  for (const auto& c : kCases) {
    const Bytes expected = Expand(c.pieces);
    std::string error;
    const Bytes inflated = Inflate(Compress(c.pieces), expected.size(), error);
    EXPECT_EQ(error, "") << c.name;
    EXPECT_TRUE(inflated == expected)
        << c.name << ": " << inflated.size() << " bytes against " << expected.size();
  }
}

// Runs are what the encoder is for: a sheet's white costs bits per match, not per byte.
TEST(RunDeflate, RunsCompressToTheirMatches) {
  const Bytes zlib = Compress({{{{0}}, {{0xFF}, 30000000}}});
  // 30 million bytes are 116280 matches of 258 bytes: a few bits each.
  EXPECT_LT(zlib.size(), 116280u);
}

// Runs longer than 32 bits can count: the Adler-32 in closed form against the same run cut
// into parts whose sums zlib checks above.
TEST(RunDeflate, AdlerOfAVeryLongRun) {
  const std::uint64_t kLong = (std::uint64_t{1} << 32) + 12345;
  RunDeflater whole;
  whole.Run(0xAB, kLong);
  std::uint32_t joined = 1;
  for (std::uint64_t left = kLong; left > 0;) {
    const std::uint64_t part = std::min<std::uint64_t>(left, 1000003);
    RunDeflater piece;
    piece.Run(0xAB, part);
    joined = AdlerJoin(joined, piece.Adler(), part);
    left -= part;
  }
  EXPECT_EQ(whole.Adler(), joined);
  EXPECT_EQ(whole.Length(), kLong);
}

// Code lengths: a complete code within the limit, the frequent symbols no longer than rare ones.
TEST(RunDeflate, HuffmanLengthsAreCompleteAndLimited) {
  std::vector<std::uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 30) fibonacci.push_back(fibonacci.end()[-1] + fibonacci.end()[-2]);
  const struct {
    const char* name;
    std::vector<std::uint32_t> counts;
    int max_bits;
  } kCases[] = {
      {"deeper than the limit", fibonacci, 15},
      {"code-length code limit",
       std::vector<std::uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 7},
      {"one symbol", {0, 0, 5, 0}, 15},
      {"no symbol", {0, 0, 0}, 7},
      {"equal", std::vector<std::uint32_t>(286, 1), 15},
      {"two", {3, 0, 1}, 15},
  };
  for (const auto& c : kCases) {
    std::vector<std::uint8_t> lengths(c.counts.size());
    HuffmanLengths(c.counts.data(), static_cast<int>(c.counts.size()), c.max_bits, lengths.data());
    std::uint64_t kraft = 0;  // in units of 2^-max_bits
    int coded = 0;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      EXPECT_LE(lengths[s], c.max_bits) << c.name;
      if (c.counts[s] != 0) {
        EXPECT_NE(lengths[s], 0) << c.name << " symbol " << s;
      }
      if (lengths[s] != 0) {
        kraft += std::uint64_t{1} << (c.max_bits - lengths[s]);
        ++coded;
      }
      for (std::size_t t = 0; t < lengths.size(); ++t) {
        if (c.counts[s] > c.counts[t] && c.counts[t] != 0) {
          EXPECT_LE(lengths[s], lengths[t]) << c.name;
        }
      }
    }
    EXPECT_GE(coded, 2) << c.name;
    EXPECT_EQ(kraft, std::uint64_t{1} << c.max_bits) << c.name;
  }
}

}  // namespace
}  // namespace corview

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corview {

// A deflate encoder for bytes that are mostly long runs of one value, such as the rows of a
// sheet: a run becomes matches at distance 1, every other byte a literal, and nothing else is
// searched for, so the cost follows the runs and the bytes between them, not the length of the
// runs. Its Adler-32 is kept the same way (a run's in closed form).
//
// The output is raw deflate (no zlib header or trailer) in dynamic-Huffman blocks. Each block's
// code is built from the symbols counted in the block before it (every symbol counted once more,
// so that each has a code): one pass, without holding the symbols of a block. A stream may be
// cut into pieces that separate encoders make independently; each piece but the last ends
// byte-aligned (an empty stored block), so the pieces joined in order are one deflate stream.
class RunDeflater {
 public:
  RunDeflater();

  // The uncompressed bytes, in order.
  void Byte(std::uint8_t value) {
    AdlerByte(value);
    ++length_;
    if (value == last_) {
      ++pending_;
      return;
    }
    if (pending_ != 0) EmitPending();
    Literal(value);
    last_ = value;
  }
  void Bytes(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) Byte(data[i]);
  }
  void Run(std::uint8_t value, std::uint64_t count);

  // Ends the piece: byte-aligned and open for the next piece, or, when `last`, the end of the
  // stream. Nothing may be added afterwards.
  void EndPiece(bool last);

  // The compressed bytes made so far; the caller may take them and clear the vector at any time.
  std::vector<std::uint8_t>& Output() { return out_; }
  // The Adler-32 and the count of the uncompressed bytes given so far.
  std::uint32_t Adler() const;
  std::uint64_t Length() const { return length_; }

 private:
  static constexpr int kSymbols = 286;  // literals, end of block, lengths
  static constexpr int kMaxMatch = 258;

  void Literal(std::uint8_t value) {
    Put(code_[value], bits_[value]);
    ++counts_[value];
    if (--room_ == 0) NextBlock();
  }
  void Match(int length);
  void EmitPending();
  void BeginBlock();
  void NextBlock();
  void Put(std::uint32_t code, int bits) {
    buffer_ |= std::uint64_t{code} << filled_;
    filled_ += bits;
    if (filled_ >= 32) {
      for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(buffer_ >> (8 * i)));
      buffer_ >>= 32;
      filled_ -= 32;
    }
  }
  void AlignToByte();
  void AdlerByte(std::uint8_t value) {
    adler_a_ += value;
    adler_b_ += adler_a_;
    if (++unreduced_ == kAdlerReduceAfter) ReduceAdler();
  }
  void ReduceAdler();

  // 5552 bytes of 255 keep the sums within 32 bits; these are 64 bits wide, so this is safe.
  static constexpr int kAdlerReduceAfter = 5552;

  std::vector<std::uint8_t> out_;
  std::uint64_t buffer_ = 0;
  int filled_ = 0;

  // The current block's code: per literal/end symbol, and per match length its length code,
  // extra bits and distance code together.
  std::array<std::uint32_t, kSymbols> code_{};
  std::array<std::uint8_t, kSymbols> bits_{};
  std::array<std::uint32_t, kMaxMatch + 1> match_code_{};
  std::array<std::uint8_t, kMaxMatch + 1> match_bits_{};
  std::array<std::uint32_t, kSymbols> counts_{};  // symbols of the current block
  std::uint32_t room_ = 0;                        // symbols until the block ends
  bool first_block_ = true;

  int last_ = -1;              // the byte before, -1 at the start of the piece
  std::uint64_t pending_ = 0;  // bytes equal to last_ given but not yet encoded
  std::uint64_t length_ = 0;
  std::uint64_t adler_a_ = 1, adler_b_ = 0;
  int unreduced_ = 0;
};

// The Adler-32 of two byte strings one after the other, from theirs and the second's length.
std::uint32_t AdlerJoin(std::uint32_t first, std::uint32_t second, std::uint64_t second_length);

// Huffman code lengths for `counts` (0 for a symbol that does not occur), none above
// `max_bits`. At least two symbols get a code, so that the code is complete.
void HuffmanLengths(const std::uint32_t* counts, int symbols, int max_bits, std::uint8_t* lengths);

}  // namespace corview

#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace corview {

// Adler-32 sums are taken modulo this prime.
inline constexpr std::uint64_t kAdlerModulus = 65521;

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
  // `prefix`: bytes that go out before the compressed ones, such as a zlib header.
  explicit RunDeflater(std::span<const std::uint8_t> prefix = {});

  // The uncompressed bytes, in order.
  void Byte(std::uint8_t value) {
    AdlerByte(value);
    ++length_;
    Symbol(value);
  }
  // Three bytes at once, as a pixel of a row.
  void Pixel(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
    // The three steps of the sums in one.
    adler_b_ += 3 * adler_a_ + 3u * first + 2u * second + third;
    adler_a_ += std::uint64_t{first} + second + third;
    if (++unreduced_ == kAdlerReduceAfter) ReduceAdler();
    length_ += 3;
    Symbol(first);
    Symbol(second);
    Symbol(third);
  }
  void Bytes(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) Byte(data[i]);
  }
  void Run(std::uint8_t value, std::uint64_t count) {
    if (count == 0) return;
    AdlerRun(value, count);
    length_ += count;
    if (value != last_) {
      if (pending_ != 0) EmitPending();
      Literal(value);
      last_ = value;
      --count;
    }
    pending_ += count;
  }

  // Ends the piece: byte-aligned and open for the next piece, or, when `last`, the end of the
  // stream. Nothing may be added afterwards.
  void EndPiece(bool last);

  // The compressed bytes made so far; the caller may take them and clear them at any time.
  std::span<const std::uint8_t> Output() const {
    return {data_.get(), static_cast<std::size_t>(out_ - data_.get())};
  }
  void ClearOutput() { out_ = data_.get(); }
  // Bytes after the compressed ones, once the stream has ended (such as its Adler-32).
  void Append(std::span<const std::uint8_t> bytes);
  // The Adler-32 and the count of the uncompressed bytes given so far.
  std::uint32_t Adler() const;
  std::uint64_t Length() const { return length_; }

 private:
  static constexpr int kSymbols = 286;  // literals, end of block, lengths
  static constexpr int kMaxMatch = 258;

  // A byte for the compressed stream: a run goes on, or the byte is a literal.
  void Symbol(std::uint8_t value) {
    if (value == last_) {
      ++pending_;
      return;
    }
    if (pending_ != 0) EmitPending();
    Literal(value);
    last_ = value;
  }
  void Literal(std::uint8_t value) {
    Put(code_[value], bits_[value]);
    ++counts_[value];
    if (--room_ == 0) NextBlock();
  }
  void Match(int length) {
    const auto l = static_cast<std::size_t>(length);
    Put(match_code_[l], match_bits_[l]);
    ++counts_[match_symbol_[l]];
    if (--room_ == 0) NextBlock();
  }
  // The bytes equal to the last one: matches at distance 1, what is too short for one literals.
  void EmitPending() {
    while (pending_ >= 3) {
      const int length = pending_ >= kMaxMatch ? kMaxMatch : static_cast<int>(pending_);
      Match(length);
      pending_ -= static_cast<std::uint64_t>(length);
    }
    for (; pending_ > 0; --pending_) Literal(static_cast<std::uint8_t>(last_));
  }
  void BeginBlock();
  void NextBlock();
  // Every block starts with room in the buffer for its worst case, so a code goes out
  // without a check: the whole bytes of the bit buffer are stored at once, little-endian.
  void Put(std::uint32_t code, int bits) {
    buffer_ |= std::uint64_t{code} << filled_;
    filled_ += bits;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out_, &buffer_, 8);
    } else {
      for (int i = 0; i < 8; ++i) out_[i] = static_cast<std::uint8_t>(buffer_ >> (8 * i));
    }
    // At most 7 + 21 bits were held, so fewer than 8 bytes go out.
    const int whole = filled_ >> 3;
    out_ += whole;
    buffer_ >>= 8 * whole;
    filled_ &= 7;
  }
  void Reserve(std::size_t bytes);
  void AlignToByte();
  // The sums are 64 bits wide and reduced only every kAdlerReduceAfter steps: a byte adds less
  // than 2^31 to b, a run below kShortRun bytes less than 2^49.
  void AdlerByte(std::uint8_t value) {
    adler_a_ += value;
    adler_b_ += adler_a_;
    if (++unreduced_ == kAdlerReduceAfter) ReduceAdler();
  }
  // n bytes of v: a grows by n * v, b by n * a + v * n (n + 1) / 2.
  void AdlerRun(std::uint8_t value, std::uint64_t count) {
    if (count >= kShortRun) {
      AdlerLongRun(value, count);
      return;
    }
    adler_a_ %= kAdlerModulus;
    adler_b_ += count * adler_a_ + value * (count * (count + 1) / 2);
    adler_a_ += count * value;
    if (++unreduced_ == kAdlerReduceAfter) ReduceAdler();
  }
  void AdlerLongRun(std::uint8_t value, std::uint64_t count);
  void ReduceAdler();
  static constexpr int kAdlerReduceAfter = 4096;
  static constexpr std::uint64_t kShortRun = std::uint64_t{1} << 20;

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
  std::uint8_t* out_ = nullptr;  // the next byte to write in data_
  std::uint64_t buffer_ = 0;
  int filled_ = 0;

  // The current block's code: per literal/end symbol, and per match length its length code,
  // extra bits and distance code together.
  std::array<std::uint32_t, kSymbols> code_{};
  std::array<std::uint8_t, kSymbols> bits_{};
  std::array<std::uint32_t, kMaxMatch + 1> match_code_{};
  std::array<std::uint8_t, kMaxMatch + 1> match_bits_{};
  std::array<std::uint16_t, kMaxMatch + 1> match_symbol_{};  // the length code of a length
  std::array<std::uint32_t, kSymbols> counts_{};             // symbols of the current block
  std::uint32_t room_ = 0;                                   // symbols until the block ends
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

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
  void Byte(std::uint8_t value) { Byte(state_, value); }
  void Bytes(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) Byte(state_, data[i]);
  }
  // Three bytes at once, as a pixel of a row.
  void Pixel(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
    Pixel(state_, first, second, third);
  }
  void Run(std::uint8_t value, std::uint64_t count) { Run(state_, value, count); }
  // The pixels of an image row from byte `done` of it on: white (0xFF) up to each of the
  // `count` ascending `columns`, where `row` holds a pixel of three bytes in the reverse of the
  // order they are written in (blue, green, red for red, green, blue). Leaves `done` after the
  // last of them. The loop keeps the encoder's state to itself, so that it stays in registers.
  void Pixels(const std::uint8_t* row, const std::int32_t* columns, std::size_t count,
              std::uint64_t& done) {
    State s = state_;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t start = static_cast<std::uint64_t>(columns[i]) * 3;
      Run(s, 0xFF, start - done);
      Pixel(s, row[start + 2], row[start + 1], row[start]);
      done = start + 3;
    }
    state_ = s;
  }

  // Ends the piece: byte-aligned and open for the next piece, or, when `last`, the end of the
  // stream. Nothing may be added afterwards but through Restart.
  void EndPiece(bool last);
  // Starts another piece, of a later part of the stream, once the output of the last one has
  // been taken: output, sums and length start afresh, the buffer is kept, and the first block's
  // code comes from the last block's counts.
  void Restart();

  // The compressed bytes made so far; the caller may take them and clear them at any time.
  std::span<const std::uint8_t> Output() const {
    return {data_.get(), static_cast<std::size_t>(state_.out - data_.get())};
  }
  void ClearOutput() { state_.out = data_.get(); }
  // Bytes after the compressed ones, once the stream has ended (such as its Adler-32).
  void Append(std::span<const std::uint8_t> bytes);
  // The Adler-32 and the count of the uncompressed bytes given so far.
  std::uint32_t Adler() const;
  std::uint64_t Length() const { return state_.length; }

 private:
  static constexpr int kSymbols = 286;  // literals, end of block, lengths
  static constexpr int kMaxMatch = 258;
  // The sums are 64 bits wide and reduced only every kAdlerReduceAfter steps: a byte or a pixel
  // adds less than 2^33 to b, a run below kShortRun bytes less than 2^49.
  static constexpr int kAdlerReduceAfter = 4096;
  static constexpr std::uint64_t kShortRun = std::uint64_t{1} << 20;

  // What changes with every byte. The steps below work on a copy of it that a loop may hold in
  // registers: a copy nobody else can see is not reloaded after every store of output bytes.
  struct State {
    std::uint64_t buffer = 0;     // bits not yet stored, from the lowest
    int filled = 0;               // how many
    std::uint8_t* out = nullptr;  // the next byte to write in data_
    std::uint32_t room = 0;       // symbols until the block ends
    int last = -1;                // the byte before, -1 at the start of the piece
    std::uint64_t pending = 0;    // bytes equal to `last` given but not yet encoded
    std::uint64_t length = 0;
    std::uint64_t adler_a = 1, adler_b = 0;
    int unreduced = 0;
  };

  void Byte(State& s, std::uint8_t value) {
    s.adler_a += value;
    s.adler_b += s.adler_a;
    if (++s.unreduced == kAdlerReduceAfter) ReduceAdler(s);
    ++s.length;
    Symbol(s, value);
  }
  void Pixel(State& s, std::uint8_t first, std::uint8_t second, std::uint8_t third) {
    // The three steps of the sums in one.
    s.adler_b += 3 * s.adler_a + 3u * first + 2u * second + third;
    s.adler_a += std::uint64_t{first} + second + third;
    if (++s.unreduced == kAdlerReduceAfter) ReduceAdler(s);
    s.length += 3;
    Symbol(s, first);
    Symbol(s, second);
    Symbol(s, third);
  }
  void Run(State& s, std::uint8_t value, std::uint64_t count) {
    if (count == 0) return;
    // n bytes of v: a grows by n * v, b by n * a + v * n (n + 1) / 2.
    if (count < kShortRun) {
      s.adler_a %= kAdlerModulus;
      s.adler_b += count * s.adler_a + value * (count * (count + 1) / 2);
      s.adler_a += count * value;
      if (++s.unreduced == kAdlerReduceAfter) ReduceAdler(s);
    } else {
      s = AdlerLongRun(s, value, count);
    }
    s.length += count;
    if (value != s.last) {
      if (s.pending != 0) EmitPending(s);
      Literal(s, value);
      s.last = value;
      --count;
    }
    s.pending += count;
  }
  // A byte for the compressed stream: a run goes on, or the byte is a literal.
  void Symbol(State& s, std::uint8_t value) {
    if (value == s.last) {
      ++s.pending;
      return;
    }
    if (s.pending != 0) EmitPending(s);
    Literal(s, value);
    s.last = value;
  }
  void Literal(State& s, std::uint8_t value) {
    Put(s, code_[value], bits_[value]);
    ++counts_[value];
    if (--s.room == 0) s = NextBlock(s);
  }
  void Match(State& s, int length) {
    const auto l = static_cast<std::size_t>(length);
    Put(s, match_code_[l], match_bits_[l]);
    ++counts_[match_symbol_[l]];
    if (--s.room == 0) s = NextBlock(s);
  }
  // The bytes equal to the last one: matches at distance 1, what is too short for one literals.
  void EmitPending(State& s) {
    while (s.pending >= 3) {
      const int length = s.pending >= kMaxMatch ? kMaxMatch : static_cast<int>(s.pending);
      Match(s, length);
      s.pending -= static_cast<std::uint64_t>(length);
    }
    for (; s.pending > 0; --s.pending) Literal(s, static_cast<std::uint8_t>(s.last));
  }
  // Every block starts with room in the buffer for its worst case, so a code goes out
  // without a check: the whole bytes of the bit buffer are stored at once, little-endian.
  static void Put(State& s, std::uint32_t code, int bits) {
    s.buffer |= std::uint64_t{code} << s.filled;
    s.filled += bits;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(s.out, &s.buffer, 8);
    } else {
      for (int i = 0; i < 8; ++i) s.out[i] = static_cast<std::uint8_t>(s.buffer >> (8 * i));
    }
    // At most 7 + 21 bits were held, so fewer than 8 bytes go out.
    const int whole = s.filled >> 3;
    s.out += whole;
    s.buffer >>= 8 * whole;
    s.filled &= 7;
  }
  static void ReduceAdler(State& s) {
    s.adler_a %= kAdlerModulus;
    s.adler_b %= kAdlerModulus;
    s.unreduced = 0;
  }
  // The rare steps take and give the state by value, so that no copy of it escapes a loop.
  static State AdlerLongRun(State s, std::uint8_t value, std::uint64_t count);
  State NextBlock(State s);
  State BeginBlock(State s);
  void Reserve(State& s, std::size_t bytes);
  static void AlignToByte(State& s);

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
  State state_;

  // The current block's code: per literal/end symbol, and per match length its length code,
  // extra bits and distance code together.
  std::array<std::uint32_t, kSymbols> code_{};
  std::array<std::uint8_t, kSymbols> bits_{};
  std::array<std::uint32_t, kMaxMatch + 1> match_code_{};
  std::array<std::uint8_t, kMaxMatch + 1> match_bits_{};
  std::array<std::uint16_t, kMaxMatch + 1> match_symbol_{};  // the length code of a length
  std::array<std::uint32_t, kSymbols> counts_{};             // symbols of the current block
  bool first_block_ = true;
};

// The Adler-32 of two byte strings one after the other, from theirs and the second's length.
std::uint32_t AdlerJoin(std::uint32_t first, std::uint32_t second, std::uint64_t second_length);

// Huffman code lengths for `counts` (0 for a symbol that does not occur), none above
// `max_bits`. At least two symbols get a code, so that the code is complete.
void HuffmanLengths(const std::uint32_t* counts, int symbols, int max_bits, std::uint8_t* lengths);

}  // namespace corview

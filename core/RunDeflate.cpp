// Deflate as written here (the compressed format's own rules, kept to the few forms used):
//
//   element            bits (least significant first)
//   dynamic block      BFINAL 0, BTYPE 2; HLIT 29 (286 literal/length codes), HDIST 1 (two
//                      distance codes, both 1 bit long), HCLEN; the code-length code's lengths
//                      (3 bits each, in the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1 15);
//                      the 288 code lengths run-length coded (16: repeat 3-6, 17: 3-10 zeros,
//                      18: 11-138 zeros); the symbols; end of block (256)
//   literal            its code
//   match              length code 257-285 and its extra bits, distance code 0 (distance 1)
//   end of a piece     an empty stored block: BFINAL 0, BTYPE 0, pad to the byte, 00 00 FF FF
//   end of the stream  an empty fixed block: BFINAL 1, BTYPE 1, end of block (7 zero bits), pad
//
// Codes go into the stream from their first bit, so they are stored bit-reversed.
#include "core/RunDeflate.h"

#include <algorithm>
#include <vector>

namespace corview {
namespace {

constexpr int kMaxBits = 15;
constexpr int kMaxCodeLengthBits = 7;
constexpr int kCodeLengthSymbols = 19;
constexpr int kEndOfBlock = 256;
// The first block of a piece has only a guessed code, so it is kept short.
constexpr std::uint32_t kFirstBlockSymbols = 4096;
constexpr std::uint32_t kBlockSymbols = 65536;

constexpr std::uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// Per match length 3..258: its length symbol, extra bit count and extra bits' value.
struct LengthCodes {
  std::uint16_t symbol[259];
  std::uint8_t extra_bits[259];
  std::uint16_t extra[259];
};
constexpr LengthCodes MakeLengthCodes() {
  constexpr int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  LengthCodes codes{};
  for (int i = 0; i < 29; ++i) {
    const int end = i == 28 ? 259 : kBase[i + 1];
    for (int length = kBase[i]; length < end && length <= 258; ++length) {
      codes.symbol[length] = static_cast<std::uint16_t>(257 + i);
      codes.extra_bits[length] = static_cast<std::uint8_t>(kExtra[i]);
      codes.extra[length] = static_cast<std::uint16_t>(length - kBase[i]);
    }
  }
  return codes;
}
constexpr LengthCodes kLengthCodes = MakeLengthCodes();

std::uint32_t Reverse(std::uint32_t code, int bits) {
  std::uint32_t reversed = 0;
  for (int i = 0; i < bits; ++i) reversed |= ((code >> i) & 1u) << (bits - 1 - i);
  return reversed;
}

// Canonical codes for the lengths, bit-reversed for the stream.
void CanonicalCodes(const std::uint8_t* lengths, int symbols, std::uint32_t* codes) {
  int per_length[kMaxBits + 1] = {};
  for (int s = 0; s < symbols; ++s) ++per_length[lengths[s]];
  per_length[0] = 0;
  std::uint32_t next[kMaxBits + 1] = {};
  std::uint32_t code = 0;
  for (int bits = 1; bits <= kMaxBits; ++bits) {
    code = (code + static_cast<std::uint32_t>(per_length[bits - 1])) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < symbols; ++s) {
    if (lengths[s] != 0) codes[s] = Reverse(next[lengths[s]]++, lengths[s]);
  }
}

}  // namespace

void HuffmanLengths(const std::uint32_t* counts, int symbols, int max_bits, std::uint8_t* lengths) {
  struct Leaf {
    std::uint64_t count;
    int symbol;
  };
  std::vector<Leaf> leaves;
  for (int s = 0; s < symbols; ++s) {
    lengths[s] = 0;
    if (counts[s] != 0) leaves.push_back({counts[s], s});
  }
  // A code of one symbol would be incomplete: the first unused symbols join it.
  for (int s = 0; leaves.size() < 2 && s < symbols; ++s) {
    if (counts[s] == 0) leaves.push_back({1, s});
  }
  std::sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) {
    return a.count != b.count ? a.count < b.count : a.symbol < b.symbol;
  });

  // Huffman's tree with two queues: the sorted leaves, and the inner nodes in the order made,
  // which is by weight too.
  const std::size_t n = leaves.size();
  std::vector<std::uint64_t> weight(2 * n - 1);
  std::vector<std::size_t> parent(2 * n - 1);
  for (std::size_t i = 0; i < n; ++i) weight[i] = leaves[i].count;
  std::size_t next_leaf = 0, next_inner = n;
  const auto take = [&](std::size_t made) {
    const bool leaf =
        next_leaf < n && (next_inner >= made || weight[next_leaf] <= weight[next_inner]);
    return leaf ? next_leaf++ : next_inner++;
  };
  for (std::size_t made = n; made < 2 * n - 1; ++made) {
    const std::size_t a = take(made);
    const std::size_t b = take(made);
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = made;
  }
  std::vector<int> depth(2 * n - 1, 0);
  std::vector<std::size_t> per_depth(n + 1, 0);
  for (std::size_t i = 2 * n - 1; i-- > 0;) {
    if (i != 2 * n - 2) depth[i] = depth[parent[i]] + 1;
    if (i < n) ++per_depth[static_cast<std::size_t>(depth[i])];
  }

  // Deeper leaves move up to max_bits; the code is then over-full, and each step below moves a
  // shallower leaf one level down to make room for one of them.
  std::vector<std::size_t> per_length(static_cast<std::size_t>(max_bits) + 1, 0);
  for (std::size_t d = 1; d < per_depth.size(); ++d) {
    per_length[std::min(d, static_cast<std::size_t>(max_bits))] += per_depth[d];
  }
  const auto top = static_cast<std::size_t>(max_bits);
  std::uint64_t kraft = 0;
  for (std::size_t l = 1; l <= top; ++l) kraft += std::uint64_t{per_length[l]} << (top - l);
  while (kraft > (std::uint64_t{1} << top)) {
    --per_length[top];
    for (std::size_t l = top - 1; l > 0; --l) {
      if (per_length[l] != 0) {
        --per_length[l];
        per_length[l + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The rarest symbols take the longest codes.
  std::size_t i = 0;
  for (std::size_t l = top; l > 0; --l) {
    for (std::size_t k = 0; k < per_length[l]; ++k) {
      lengths[leaves[i++].symbol] = static_cast<std::uint8_t>(l);
    }
  }
}

std::uint32_t AdlerJoin(std::uint32_t first, std::uint32_t second, std::uint64_t second_length) {
  const std::uint64_t a1 = first & 0xFFFF, b1 = first >> 16;
  const std::uint64_t a2 = second & 0xFFFF, b2 = second >> 16;
  const std::uint64_t r = second_length % kAdlerModulus;
  // The second string's sums started from a = 1, b = 0; they continue from the first's.
  const std::uint64_t a = (a1 + a2 + kAdlerModulus - 1) % kAdlerModulus;
  const std::uint64_t b = (b1 + b2 + r * a1 + kAdlerModulus - r) % kAdlerModulus;
  return static_cast<std::uint32_t>(a | b << 16);
}

RunDeflater::RunDeflater(std::span<const std::uint8_t> prefix) {
  for (int l = 3; l <= kMaxMatch; ++l) match_symbol_[l] = kLengthCodes.symbol[l];
  Append(prefix);
  state_ = BeginBlock(state_);
}

void RunDeflater::Restart() {
  state_ = State{};
  state_.out = data_.get();
  state_ = BeginBlock(state_);
}

void RunDeflater::Reserve(State& s, std::size_t bytes) {
  const auto used = static_cast<std::size_t>(s.out - data_.get());
  // Put stores eight bytes where it may keep only one.
  const std::size_t needed = used + bytes + 8;
  if (needed <= capacity_) return;
  const std::size_t capacity = std::max(needed, capacity_ * 2);
  auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  if (used != 0) std::memcpy(grown.get(), data_.get(), used);
  data_ = std::move(grown);
  capacity_ = capacity;
  s.out = data_.get() + used;
}

void RunDeflater::Append(std::span<const std::uint8_t> bytes) {
  Reserve(state_, bytes.size());
  if (bytes.empty()) return;
  std::memcpy(state_.out, bytes.data(), bytes.size());
  state_.out += bytes.size();
}

std::uint32_t RunDeflater::Adler() const {
  return static_cast<std::uint32_t>(state_.adler_a % kAdlerModulus |
                                    (state_.adler_b % kAdlerModulus) << 16);
}

RunDeflater::State RunDeflater::AdlerLongRun(State s, std::uint8_t value, std::uint64_t count) {
  // Parts below 2^32 keep the triangle number within 64 bits.
  ReduceAdler(s);
  for (std::uint64_t left = count; left > 0;) {
    const std::uint64_t n = std::min<std::uint64_t>(left, std::uint64_t{1} << 31);
    const std::uint64_t triangle = (n * (n + 1) / 2) % kAdlerModulus;
    const std::uint64_t n_mod = n % kAdlerModulus;
    s.adler_b = (s.adler_b + n_mod * s.adler_a + value * triangle) % kAdlerModulus;
    s.adler_a = (s.adler_a + n_mod * value) % kAdlerModulus;
    left -= n;
  }
  return s;
}

RunDeflater::State RunDeflater::BeginBlock(State s) {
  // The worst case: a header, then codes of at most 21 bits a symbol, then a piece's end.
  const std::uint32_t room = first_block_ ? kFirstBlockSymbols : kBlockSymbols;
  Reserve(s, 1024 + std::size_t{room} * 3);
  // The code: the last block's counts, each symbol once more.
  std::array<std::uint32_t, kSymbols> counts{};
  for (int symbol = 0; symbol < kSymbols; ++symbol) counts[symbol] = counts_[symbol] + 1;
  counts_.fill(0);
  std::array<std::uint8_t, kSymbols> lengths{};
  HuffmanLengths(counts.data(), kSymbols, kMaxBits, lengths.data());
  std::array<std::uint32_t, kSymbols> codes{};
  CanonicalCodes(lengths.data(), kSymbols, codes.data());
  for (int symbol = 0; symbol < kSymbols; ++symbol) {
    code_[symbol] = codes[symbol];
    bits_[symbol] = lengths[symbol];
  }
  for (int l = 3; l <= kMaxMatch; ++l) {
    const int symbol = kLengthCodes.symbol[l];
    // Distance 1 is distance code 0, whose code is the single bit 0: nothing to add.
    match_code_[l] = codes[symbol] | std::uint32_t{kLengthCodes.extra[l]} << lengths[symbol];
    match_bits_[l] = static_cast<std::uint8_t>(lengths[symbol] + kLengthCodes.extra_bits[l] + 1);
  }

  // The code lengths, run-length coded: the literal/length codes, then the two distance codes.
  std::uint8_t all[kSymbols + 2];
  std::copy(lengths.begin(), lengths.end(), all);
  all[kSymbols] = all[kSymbols + 1] = 1;
  struct Coded {
    std::uint8_t symbol, extra_bits, extra;
  };
  std::vector<Coded> coded;
  std::uint32_t code_length_counts[kCodeLengthSymbols] = {};
  for (int i = 0; i < kSymbols + 2;) {
    const std::uint8_t length = all[i];
    int run = 1;
    while (i + run < kSymbols + 2 && all[i + run] == length) ++run;
    int used = 1;
    if (length == 0 && run >= 11) {
      used = std::min(run, 138);
      coded.push_back({18, 7, static_cast<std::uint8_t>(used - 11)});
    } else if (length == 0 && run >= 3) {
      used = run;
      coded.push_back({17, 3, static_cast<std::uint8_t>(used - 3)});
    } else if (length != 0 && i > 0 && all[i - 1] == length && run >= 3) {
      used = std::min(run, 6);
      coded.push_back({16, 2, static_cast<std::uint8_t>(used - 3)});
    } else {
      coded.push_back({length, 0, 0});
    }
    ++code_length_counts[coded.back().symbol];
    i += used;
  }
  std::uint8_t cl_lengths[kCodeLengthSymbols];
  HuffmanLengths(code_length_counts, kCodeLengthSymbols, kMaxCodeLengthBits, cl_lengths);
  std::uint32_t cl_codes[kCodeLengthSymbols] = {};
  CanonicalCodes(cl_lengths, kCodeLengthSymbols, cl_codes);
  int sent = kCodeLengthSymbols;
  while (sent > 4 && cl_lengths[kCodeLengthOrder[sent - 1]] == 0) --sent;

  Put(s, 2u << 1, 3);  // not final, dynamic
  Put(s, kSymbols - 257, 5);
  Put(s, 2 - 1, 5);
  Put(s, static_cast<std::uint32_t>(sent - 4), 4);
  for (int i = 0; i < sent; ++i) Put(s, cl_lengths[kCodeLengthOrder[i]], 3);
  for (const Coded& c : coded) {
    Put(s, cl_codes[c.symbol], cl_lengths[c.symbol]);
    if (c.extra_bits != 0) Put(s, c.extra, c.extra_bits);
  }
  s.room = room;
  first_block_ = false;
  return s;
}

RunDeflater::State RunDeflater::NextBlock(State s) {
  ++counts_[kEndOfBlock];
  Put(s, code_[kEndOfBlock], bits_[kEndOfBlock]);
  return BeginBlock(s);
}

void RunDeflater::AlignToByte(State& s) {
  if (s.filled != 0) Put(s, 0, 8 - s.filled);
}

void RunDeflater::EndPiece(bool last) {
  State& s = state_;
  if (s.pending != 0) EmitPending(s);
  Put(s, code_[kEndOfBlock], bits_[kEndOfBlock]);
  if (last) {
    Put(s, 1u | 1u << 1, 3);  // final, fixed code
    Put(s, 0, 7);             // end of block
    AlignToByte(s);
  } else {
    Put(s, 0, 3);  // not final, stored
    AlignToByte(s);
    Put(s, 0x0000, 16);
    Put(s, 0xFFFF, 16);
    AlignToByte(s);
  }
  ReduceAdler(s);
}

}  // namespace corview

#include "core/PointScan.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CORVIEW_HAVE_AVX2_SCAN 1
#endif

namespace corview {
namespace {

using Collector = std::size_t (*)(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t*);
using Marker = bool (*)(const std::uint8_t*, std::int32_t, std::int32_t, const std::uint32_t*,
                        std::size_t, std::uint64_t* const*, std::int64_t);

std::size_t CollectPlain(const std::uint8_t* row, std::int32_t first, std::int32_t last,
                         std::int32_t* out) {
  std::size_t count = 0;
  ForEachPoint(row, first, last, [&](std::int32_t column) { out[count++] = column; });
  return count;
}

bool MarkPlain(const std::uint8_t* row, std::int32_t first, std::int32_t last,
               const std::uint32_t* keys, std::size_t count, std::uint64_t* const* masks,
               std::int64_t bit) {
  bool all_known = true;
  ForEachPoint(row, first, last, [&](std::int32_t c) {
    const std::uint8_t* p = row + std::ptrdiff_t{c} * 3;
    const std::uint32_t key =
        std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
    for (std::size_t i = 0; i < count; ++i) {
      if (keys[i] == key) {
        const std::int64_t at = bit + (c - first);
        masks[i][at >> 6] |= std::uint64_t{1} << (at & 63);
        return;
      }
    }
    all_known = false;
  });
  return all_known;
}

#if defined(CORVIEW_HAVE_AVX2_SCAN)

// ORs the 64 bits of `value` into the words from bit `at` on.
inline void Deposit(std::uint64_t* words, std::int64_t at, std::uint64_t value) {
  const auto shift = static_cast<unsigned>(at & 63);
  std::uint64_t* word = words + (at >> 6);
  word[0] |= value << shift;
  if (shift != 0) word[1] |= value >> (64 - shift);
}

// Eight pixels at a time: two 16-byte loads put four pixels in each 128-bit lane, a byte
// shuffle widens every pixel to a 32-bit lane with a zero top byte, and one comparison per key
// gives its eight bits. A block of 64 pixels reads at most 4 bytes past its last pixel, so
// blocks stop two pixels short of the end of the range, which the plain form finishes.
__attribute__((target("avx2"))) bool MarkVector(const std::uint8_t* row, std::int32_t first,
                                                std::int32_t last, const std::uint32_t* keys,
                                                std::size_t count, std::uint64_t* const* masks,
                                                std::int64_t bit) {
  const __m256i widen =
      _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128, 0, 1, 2, -128,
                       3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
  const __m256i white = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i ones = _mm256_set1_epi8(-1);
  __m256i wanted[kMaxMarkKeys];
  for (std::size_t i = 0; i < count; ++i) {
    wanted[i] = _mm256_set1_epi32(static_cast<std::int32_t>(keys[i]));
  }
  bool all_known = true;
  std::int32_t c = first;
  for (; last - c >= 66; c += 64) {
    const std::uint8_t* p = row + std::ptrdiff_t{c} * 3;
    __m256i all = ones;
    for (int i = 0; i < 6; ++i) {
      all = _mm256_and_si256(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i)));
    }
    if (_mm256_testc_si256(all, ones)) continue;
    std::uint64_t found[kMaxMarkKeys] = {};
    std::uint64_t points = 0;
    for (int group = 0; group < 8; ++group) {
      const std::uint8_t* q = p + 24 * group;
      const __m256i pixels = _mm256_shuffle_epi8(
          _mm256_inserti128_si256(
              _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 12)), 1),
          widen);
      const auto whites = static_cast<std::uint32_t>(
          _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(pixels, white))));
      points |= std::uint64_t{~whites & 0xFFu} << (8 * group);
      for (std::size_t i = 0; i < count; ++i) {
        const auto hits = static_cast<std::uint32_t>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(pixels, wanted[i]))));
        found[i] |= std::uint64_t{hits} << (8 * group);
      }
    }
    std::uint64_t known = 0;
    for (std::size_t i = 0; i < count; ++i) {
      known |= found[i];
      if (found[i] != 0) Deposit(masks[i], bit + (c - first), found[i]);
    }
    if ((points & ~known) != 0) all_known = false;
  }
  return MarkPlain(row, c, last, keys, count, masks, bit + (c - first)) && all_known;
}

// Appends `base` + bit / 3 for every set bit of `bits` (bits only at multiples of 3 past
// `shift`) at out + count. Eight columns are written before the count is looked at, so that a
// word of few points costs no mispredicted loop exit; the columns past the count are scratch.
__attribute__((target("avx2"))) inline std::size_t Flatten(std::uint64_t bits, std::int32_t base,
                                                           std::size_t count, std::int32_t* out) {
  const auto set = static_cast<std::size_t>(std::popcount(bits));
  std::int32_t* at = out + count;
  for (int i = 0; i < 8; ++i) {
    at[i] = base + static_cast<std::int32_t>(std::countr_zero(bits) / 3);
    bits &= bits - 1;
  }
  for (std::size_t i = 8; i < set; ++i) {
    at[i] = base + static_cast<std::int32_t>(std::countr_zero(bits) / 3);
    bits &= bits - 1;
  }
  return count + set;
}

// 32 pixels, 96 bytes, three 32-byte loads: a byte test each turns them into a 96-bit mask of
// the bytes that are not 0xFF, and a pixel is a point when any of its three bits is set.
__attribute__((target("avx2"))) std::size_t CollectVector(const std::uint8_t* row,
                                                          std::int32_t first, std::int32_t last,
                                                          std::int32_t* out) {
  const __m256i ones = _mm256_set1_epi8(-1);
  std::size_t count = 0;
  std::int32_t c = first;
  for (; last - c >= 32; c += 32) {
    const std::uint8_t* p = row + std::ptrdiff_t{c} * 3;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
    if (_mm256_testc_si256(_mm256_and_si256(_mm256_and_si256(a, b), d), ones)) continue;
    const auto white_a =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, ones)));
    const auto white_b =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, ones)));
    const auto white_d =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(d, ones)));
    const std::uint64_t low = ~(std::uint64_t{white_a} | std::uint64_t{white_b} << 32);
    const std::uint64_t high = ~white_d & 0xFFFFFFFFu;
    // Pixel i holds bits 3i .. 3i + 2 of high:low; pixel 21 straddles the two words.
    const std::uint64_t low_points =
        (low | (low >> 1 | high << 63) | (low >> 2 | high << 62)) & 0x9249249249249249u;
    const std::uint64_t high_points = (high | high >> 1 | high >> 2) & 0x24924924u;
    count = Flatten(low_points, c, count, out);
    // Bit 3i - 64 of the high word is pixel i; moved up by one it reads as pixel 21 + bit / 3.
    if (high_points != 0) count = Flatten(high_points << 1, c + 21, count, out);
  }
  return count + CollectPlain(row, c, last, out + count);
}

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

#endif

point_scan::Form Best() {
#if defined(CORVIEW_HAVE_AVX2_SCAN)
  static const bool avx2 = HasAvx2();
  return avx2 ? point_scan::Form::kVector : point_scan::Form::kPlain;
#else
  return point_scan::Form::kPlain;
#endif
}

Collector For(point_scan::Form form) {
#if defined(CORVIEW_HAVE_AVX2_SCAN)
  if (form == point_scan::Form::kVector && Best() == point_scan::Form::kVector) {
    return CollectVector;
  }
#endif
  (void)form;
  return CollectPlain;
}

Marker MarkerFor(point_scan::Form form) {
#if defined(CORVIEW_HAVE_AVX2_SCAN)
  if (form == point_scan::Form::kVector && Best() == point_scan::Form::kVector) return MarkVector;
#endif
  (void)form;
  return MarkPlain;
}

Collector& Active() {
  static Collector collector = For(Best());
  return collector;
}

Marker& ActiveMarker() {
  static Marker marker = MarkerFor(Best());
  return marker;
}

}  // namespace

std::size_t CollectPoints(const std::uint8_t* row, std::int32_t first, std::int32_t last,
                          std::int32_t* out) {
  return Active()(row, first, last, out);
}

bool MarkValues(const std::uint8_t* row, std::int32_t first, std::int32_t last,
                const std::uint32_t* keys, std::size_t count, std::uint64_t* const* masks,
                std::int64_t bit) {
  return ActiveMarker()(row, first, last, keys, count, masks, bit);
}

namespace point_scan {

Form BestForm() { return Best(); }
Form ActiveForm() { return Active() == CollectPlain ? Form::kPlain : Form::kVector; }
void UseForm(Form form) {
  Active() = For(form);
  ActiveMarker() = MarkerFor(form);
}

}  // namespace point_scan
}  // namespace corview

#include "core/PointScan.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CORVIEW_HAVE_AVX2_SCAN 1
#endif

namespace corview {
namespace {

using Collector = std::size_t (*)(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t*);

std::size_t CollectPlain(const std::uint8_t* row, std::int32_t first, std::int32_t last,
                         std::int32_t* out) {
  std::size_t count = 0;
  ForEachPoint(row, first, last, [&](std::int32_t column) { out[count++] = column; });
  return count;
}

#if defined(CORVIEW_HAVE_AVX2_SCAN)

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

Collector& Active() {
  static Collector collector = For(Best());
  return collector;
}

}  // namespace

std::size_t CollectPoints(const std::uint8_t* row, std::int32_t first, std::int32_t last,
                          std::int32_t* out) {
  return Active()(row, first, last, out);
}

namespace point_scan {

Form BestForm() { return Best(); }
Form ActiveForm() { return Active() == CollectPlain ? Form::kPlain : Form::kVector; }
void UseForm(Form form) { Active() = For(form); }

}  // namespace point_scan
}  // namespace corview

// Runs the fast filter and the step-by-step reference on copies of one sheet decoded from the
// input (small, few colours, so that runs of one value form and meet) and checks that they
// leave the same sheet, or fail alike with the sheet untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Errors.h"
#include "core/Numbers.h"
#include "filter/Filter.h"
#include "filter/FilterBands.h"
#include "fuzz/FuzzSupport.h"

namespace {

using corview::Sheet;

// The minimum length as the user may type it: mostly small numbers, now and then a form that
// takes the full conversion rule, a number that is too large for a sheet, or no number at all.
std::string MinLengthText(std::uint8_t pick) {
  static const char* const kOdd[] = {"5 ", "abc", "", " 3", "$4", "-1", "2147483647", "0x10"};
  if (pick >= 240) return kOdd[pick % 8];
  return std::to_string(static_cast<int>(pick % 16) - 2);
}

// Returns the message of the error, or the empty text. `fast`: the fast filter with stripes of
// `stripe_rows` rows (0: its own choice), else the reference.
std::string Filter(bool fast, std::int32_t stripe_rows, Sheet& sheet, const std::string& text,
                   bool tolerant) {
  try {
    if (sheet.HasPoints()) {
      const auto mode = tolerant ? corview::FilterMode::kTolerant : corview::FilterMode::kStrict;
      if (fast) {
        corview::FilterSheetInBands(sheet, mode, corview::StrToInt(text),
                                    corview::kFilterBandColumns, stripe_rows);
      } else {
        corview::FilterSheetReference(sheet, mode, corview::StrToInt(text));
      }
    }
  } catch (const corview::Error& e) {
    return e.what();
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corview::fuzz::ByteSource in(data, size);
  const std::string text = MinLengthText(in.Next());
  const std::uint8_t flags = in.Next();
  const bool tolerant = (flags & 1) != 0;
  // Mostly stripes of a few rows, so that lines cross from one into the next.
  const std::int32_t stripe_rows = (flags >> 1) % 8 < 2 ? 0 : (flags >> 1) % 8;
  const Sheet original = corview::fuzz::DecodeSheet(in, 40, 40);

  Sheet fast = original;
  Sheet reference = original;
  const std::string fast_error = Filter(true, stripe_rows, fast, text, tolerant);
  const std::string reference_error = Filter(false, 0, reference, text, tolerant);
  if (fast_error != reference_error || !(fast == reference)) std::abort();
  if (!fast_error.empty() && !(fast == original)) std::abort();
  // The filter only ever erases.
  for (std::int32_t r = 0; r < original.Height(); ++r) {
    for (std::int32_t c = 0; c < original.Width(); ++c) {
      if (fast.Pixel(c, r) != original.Pixel(c, r) && fast.Pixel(c, r) != corview::kWhite) {
        std::abort();
      }
    }
  }
  return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Colour.h"
#include "core/PointScan.h"

namespace corview {

// The sheet: a 24-bit bitmap in one contiguous buffer, rows top-down, 3 * Width bytes a row
// without padding, each pixel stored as the bytes blue, green, red (the bitmap file's order).
// Pixel (column, row) counts from 0 at the top-left corner.
//
// Resizing keeps the pixels that still fit at their (column, row) and makes new area white;
// a width or height of 0 leaves the sheet without pixels, and once both are non-zero again it
// is entirely white. Reads outside yield kOutside; writes outside do nothing.
class Sheet {
 public:
  // The largest sheet we make: 2^30 pixels (3 GiB). Beyond it a sheet no longer fits the
  // memory of the machines the program is meant for, nor the 32-bit size fields of a bitmap.
  static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 30;
  // Resolution of the start sheet, in pixels per metre (96 dpi).
  static constexpr std::int32_t kStartResolution = 3780;

  Sheet();  // 1 x 1, white
  ~Sheet();
  Sheet(const Sheet& other);
  Sheet& operator=(const Sheet& other);
  Sheet(Sheet&& other) noexcept;
  Sheet& operator=(Sheet&& other) noexcept;

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  bool Empty() const { return data_ == nullptr; }
  // Whether any pixel is not white.
  bool HasPoints() const;
  // Pixels per metre as a bitmap file should carry it: the start sheet's own value, 0 once
  // the sheet has been resized.
  std::int32_t Resolution() const { return resolution_; }

  // Throws SheetSizeError when width x height cannot be a sheet: a negative side, or more
  // than kMaxPixels pixels. 0 is a valid, empty size.
  static void CheckSize(std::int64_t width, std::int64_t height);

  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);
  // Width first, then height; checked as a whole before anything changes.
  void SetSize(std::int32_t width, std::int32_t height);

  Colour Pixel(std::int32_t column, std::int32_t row) const {
    if (!Inside(column, row)) return kOutside;
    return Decode(At(column, row));
  }
  // Stores the low 24 bits of value.
  void SetPixel(std::int32_t column, std::int32_t row, Colour value) {
    if (Inside(column, row)) Encode(At(column, row), value);
  }
  bool Inside(std::int32_t column, std::int32_t row) const {
    return data_ != nullptr &&
           static_cast<std::uint32_t>(column) < static_cast<std::uint32_t>(width_) &&
           static_cast<std::uint32_t>(row) < static_cast<std::uint32_t>(height_);
  }

  // Calls visit(column, row, colour) for every pixel that is not white in the columns
  // [first_column, last_column) and rows [first_row, last_row), clipped to the sheet, row by
  // row from the top, each from the left. The painter and the overview find the points of
  // what they show this way, at a cost that follows the points where the sheet allows it.
  template <typename Visit>
  void ForEachPointIn(std::int32_t first_column, std::int32_t last_column, std::int32_t first_row,
                      std::int32_t last_row, Visit&& visit) const {
    if (data_ == nullptr) return;
    if (first_column < 0) first_column = 0;
    if (first_row < 0) first_row = 0;
    if (last_column > width_) last_column = width_;
    if (last_row > height_) last_row = height_;
    if (first_column >= last_column) return;
    for (std::int32_t row = first_row; row < last_row; ++row) {
      const std::uint8_t* pixels = Row(row);
      ForEachPoint(pixels, first_column, last_column, [&](std::int32_t column) {
        visit(column, row, Decode(pixels + std::ptrdiff_t{column} * 3));
      });
    }
  }

  // Raw access for loops that bound rows and columns themselves.
  std::uint8_t* Data() { return data_; }
  const std::uint8_t* Data() const { return data_; }
  std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * 3; }
  std::uint8_t* Row(std::int32_t row) { return data_ + static_cast<std::size_t>(row) * RowBytes(); }
  const std::uint8_t* Row(std::int32_t row) const {
    return data_ + static_cast<std::size_t>(row) * RowBytes();
  }

  static Colour Decode(const std::uint8_t* p) {
    return static_cast<Colour>(p[2]) | static_cast<Colour>(p[1]) << 8 |
           static_cast<Colour>(p[0]) << 16;
  }
  static void Encode(std::uint8_t* p, Colour value) {
    p[0] = static_cast<std::uint8_t>(value >> 16);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value);
  }
  static bool IsWhite(const std::uint8_t* p) { return (p[0] & p[1] & p[2]) == 0xFF; }

  friend bool operator==(const Sheet& a, const Sheet& b);

 private:
  std::uint8_t* At(std::int32_t column, std::int32_t row) const {
    return data_ + static_cast<std::size_t>(row) * RowBytes() +
           static_cast<std::size_t>(column) * 3;
  }
  void Reshape(std::int32_t width, std::int32_t height);
  void Release();

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t resolution_ = kStartResolution;
  std::uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;  // bytes mapped at data_
};

}  // namespace corview

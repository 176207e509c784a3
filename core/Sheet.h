#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/Colour.h"
#include "core/PointScan.h"
#include "core/SparseSheet.h"

namespace corview {

// How a sheet holds its pixels. Automatic is the rule below; the other two are for tests that
// compare the forms.
enum class SheetForm { kAuto, kDense, kSparse };

// The sheet: a 24-bit bitmap. Pixel (column, row) counts from 0 at the top-left corner.
//
// It takes one of two forms, which answer every question alike, to the byte:
// - dense: one contiguous buffer, rows top-down, 3 * Width bytes a row without padding, each
//   pixel stored as the bytes blue, green, red (the bitmap file's order);
// - sparse (core/SparseSheet.h): only the points, sorted by column and row, for sheets whose
//   buffer would be too large. Its memory follows the points, so a sheet may be as large as a
//   header can name, 2147483647 x 2147483647.
// Which form a sheet takes (the automatic rule, AutoForm): a dense sheet costs 3 bytes a
// pixel whatever it holds and a sparse one 12 bytes a point (24 while a file's points are
// sorted in; bench/sparse-run), so
// - beyond kDensePixels pixels (2^28, 768 MiB) a sheet is always sparse: the buffer alone
//   outweighs the 32 million points of any real dot plot of that size;
// - up to it, a sheet that will hold fewer than one point in kSparseShare pixels is sparse,
//   any other dense. bench/forms/run times every step (draw, filter in both modes, both saves,
//   the whole road of draw, filter and .cor save) on both forms over grids of 2^20 to 2^28
//   pixels at densities from 0.01 % to 20 %: the sparse form's road follows its points and the
//   dense form's its pixels. At 0.1 % the sparse road was 12 x as fast, at 1 % 1.8 x, at 2 %
//   1.16 x; at 3 to 4 % the dense road was 1.1 x as fast, at 10 % 1.6 x. The buffer also wins
//   the bitmap save at every density (its bytes are the file's). A sparse sheet under the
//   bound needs less memory than the buffer, even while it sorts;
// - a sheet of at most kSmallPixels pixels (3 MiB) is always dense: there either form takes a
//   millisecond or two, and the buffer serves every tool directly.
// A draw expects as many points as its file's size allows (coords/ExpectedPoints.h) and
// resizes with SetSize(width, height, points), which weighs them with the points the sheet
// keeps; a plain resize knows nothing of the points to come and holds the sheet dense where it
// may. A resize that changes the form converts the points, so files drawn over one another
// may each choose differently, and the sheet holds what one dense sheet would.
//
// Resizing keeps the pixels that still fit at their (column, row) and makes new area white;
// a width or height of 0 leaves the sheet without pixels, and once both are non-zero again it
// is entirely white. Reads outside yield kOutside; writes outside do nothing.
class Sheet {
 public:
  static constexpr std::uint64_t kDensePixels = std::uint64_t{1} << 28;
  static constexpr std::uint64_t kSmallPixels = std::uint64_t{1} << 20;
  static constexpr std::uint64_t kSparseShare = 32;
  // A number of points that is not known (a file whose size cannot be told).
  static constexpr std::uint64_t kUnknownPoints = ~std::uint64_t{0};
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
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Which form holds the pixels now. The raw accessors below are for dense sheets only; a
  // sparse sheet lends its points through Sparse().
  bool IsDense() const { return sparse_ == nullptr; }
  SparseSheet& Sparse() { return *sparse_; }
  const SparseSheet& Sparse() const { return *sparse_; }
  // Holds the pixels in `form` from now on, through every resize (kAuto: by the rule above,
  // for the points the sheet holds now).
  void ForceForm(SheetForm form);
  // The automatic rule: kDense or kSparse for a sheet of width x height (not negative) that
  // will hold about `points` points.
  static SheetForm AutoForm(std::int64_t width, std::int64_t height, std::uint64_t points);
  // Whether SetSize(width, height, new_points) would hold the pixels in the dense form.
  bool WantsDense(std::int32_t width, std::int32_t height, std::uint64_t new_points) const;
  // Whether any pixel is not white.
  bool HasPoints() const;
  // Takes a sheet of points' pending writes in now, so that the next read does not wait for
  // them; a dense sheet has none.
  void Settle() const {
    if (sparse_) sparse_->SortIn();
  }
  // Pixels per metre as a bitmap file should carry it: the start sheet's own value, 0 once
  // the sheet has been resized.
  std::int32_t Resolution() const { return resolution_; }

  // Throws SheetSizeError when width x height cannot be a sheet: a negative side. 0 is a
  // valid, empty size; what the memory cannot hold is found when the sheet is made.
  static void CheckSize(std::int64_t width, std::int64_t height);

  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);
  // Width first, then height; checked as a whole before anything changes.
  void SetSize(std::int32_t width, std::int32_t height);
  // As SetSize, before about `new_points` more points are plotted: the form is chosen for
  // them and the points the sheet keeps, also when the size stays.
  void SetSize(std::int32_t width, std::int32_t height, std::uint64_t new_points);

  Colour Pixel(std::int32_t column, std::int32_t row) const {
    if (!Inside(column, row)) return kOutside;
    if (sparse_)
      return sparse_->Pixel(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
    return Decode(At(column, row));
  }
  // Stores the low 24 bits of value.
  void SetPixel(std::int32_t column, std::int32_t row, Colour value) {
    if (!Inside(column, row)) return;
    if (sparse_) {
      sparse_->Set(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), value);
    } else {
      Encode(At(column, row), value);
    }
  }
  // Plots a point as drawing does: a white pixel takes `value`, any other the low 24 bits of
  // its value plus `value`.
  void AddPixel(std::int32_t column, std::int32_t row, Colour value) {
    if (!Inside(column, row)) return;
    if (sparse_) {
      sparse_->Add(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), value);
    } else {
      std::uint8_t* p = At(column, row);
      Encode(p, IsWhite(p) ? value : Decode(p) + value);
    }
  }
  bool Inside(std::int32_t column, std::int32_t row) const {
    return static_cast<std::uint32_t>(column) < static_cast<std::uint32_t>(width_) &&
           static_cast<std::uint32_t>(row) < static_cast<std::uint32_t>(height_);
  }

  // Calls visit(column, row, colour) for every pixel that is not white in the columns
  // [first_column, last_column) and rows [first_row, last_row), clipped to the sheet, row by
  // row from the top, each from the left. The painter and the overview find the points of
  // what they show this way, at a cost that follows the points where the sheet allows it.
  template <typename Visit>
  void ForEachPointIn(std::int32_t first_column, std::int32_t last_column, std::int32_t first_row,
                      std::int32_t last_row, Visit&& visit) const {
    if (Empty()) return;
    if (first_column < 0) first_column = 0;
    if (first_row < 0) first_row = 0;
    if (last_column > width_) last_column = width_;
    if (last_row > height_) last_row = height_;
    if (first_column >= last_column || first_row >= last_row) return;
    if (sparse_) {
      sparse_->ForEachPointIn(first_column, last_column, first_row, last_row, visit);
      return;
    }
    for (std::int32_t row = first_row; row < last_row; ++row) {
      const std::uint8_t* pixels = Row(row);
      ForEachPoint(pixels, first_column, last_column, [&](std::int32_t column) {
        visit(column, row, Decode(pixels + std::ptrdiff_t{column} * 3));
      });
    }
  }

  // Raw access for loops that bound rows and columns themselves; dense sheets only.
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
  std::uint64_t KeptPoints(std::int32_t width, std::int32_t height, std::uint64_t enough) const;
  void Reshape(std::int32_t width, std::int32_t height);
  void MakeSparse(std::int32_t width, std::int32_t height);
  void MakeDense(std::int32_t width, std::int32_t height);
  void Release();

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t resolution_ = kStartResolution;
  std::uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;             // bytes mapped at data_
  std::unique_ptr<SparseSheet> sparse_;  // set while the sheet is sparse
  SheetForm form_ = SheetForm::kAuto;
};

}  // namespace corview

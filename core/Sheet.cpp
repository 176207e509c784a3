/*
 * Keeps a bitmap's pixels either in one mapped buffer or in a SparseSheet, and converts between
 * the two when the size or the expected number of points calls for it. Size changes pass through
 * SetSize, which asks WantsDense for the form and leaves the work to Reshape, MakeDense,
 * MakeSparse or the sparse sheet's Crop. These find the old rows through width_ and height_, so
 * the new size is stored only after the pixels have moved. A set sparse_ marks the sparse form,
 * and data_ is null while it is set.
 */
#include "core/Sheet.h"

#include <algorithm>
#include <utility>

#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/Os.h"
#include "core/PointScan.h"

namespace corview {
namespace {

[[noreturn]] void ThrowOutOfMemory(std::int64_t width, std::int64_t height) {
  throw SheetSizeError("Zu wenig Arbeitsspeicher f\xFCr ein Bild von " + IntToStr(width) + " x " +
                       IntToStr(height) + " Pixeln");
}

// Turns a failed mapping into a SheetSizeError; width and height serve only its message.
std::uint8_t* Map(std::size_t bytes, std::int64_t width, std::int64_t height) {
  void* p = os::MapMemory(bytes);
  if (p == nullptr) ThrowOutOfMemory(width, height);
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

// Goes to Reshape directly, because SetSize would set the start resolution to 0.
Sheet::Sheet() { Reshape(1, 1); }

Sheet::~Sheet() { Release(); }

Sheet::Sheet(const Sheet& other) { *this = other; }

Sheet& Sheet::operator=(const Sheet& other) {
  if (this == &other) return *this;
  Release();
  sparse_.reset();
  width_ = other.width_;
  height_ = other.height_;
  resolution_ = other.resolution_;
  form_ = other.form_;
  if (other.sparse_) {
    sparse_ = std::make_unique<SparseSheet>(*other.sparse_);
  } else if (other.data_ != nullptr) {
    const std::size_t bytes = other.RowBytes() * static_cast<std::size_t>(height_);
    data_ = Map(bytes, width_, height_);
    // The mapped size is kept, not the pixel bytes, since unmapping and remapping are given it.
    capacity_ = os::MappedSize(bytes);
    std::memcpy(data_, other.data_, bytes);
  }
  return *this;
}

// The member initialisers have already made this an empty sheet, so the assignment finds no buffer
// to give back.
Sheet::Sheet(Sheet&& other) noexcept { *this = std::move(other); }

Sheet& Sheet::operator=(Sheet&& other) noexcept {
  if (this == &other) return *this;
  Release();
  // The source is left as an empty 0 x 0 sheet that owns neither buffer nor points.
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  resolution_ = other.resolution_;
  form_ = other.form_;
  data_ = std::exchange(other.data_, nullptr);
  capacity_ = std::exchange(other.capacity_, 0);
  sparse_ = std::move(other.sparse_);
  return *this;
}

// Drops only the buffer; sparse_, width_ and height_ are left for the caller to bring into line.
void Sheet::Release() {
  os::UnmapMemory(data_, capacity_);
  data_ = nullptr;
  capacity_ = 0;
}

void Sheet::CheckSize(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) {
    // The literal is broken before the "e" because that letter is a hex digit and would be read as
    // part of \xDF.
    throw SheetSizeError(
        "Ung\xFCltige Bildgr\xF6\xDF"
        "e " +
        IntToStr(width) + " x " + IntToStr(height));
  }
}

SheetForm Sheet::AutoForm(std::int64_t width, std::int64_t height, std::uint64_t points) {
  // Both sides are below 2^31, so the product cannot overflow 64 bits.
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > kDensePixels) return SheetForm::kSparse;
  // For 8192 x 8192 (67108864 pixels) the limit is 2097152 points: that many give a dense sheet,
  // one fewer a sparse one.
  if (pixels <= kSmallPixels || points >= pixels / kSparseShare) return SheetForm::kDense;
  return SheetForm::kSparse;
}

bool Sheet::WantsDense(std::int32_t width, std::int32_t height, std::uint64_t new_points) const {
  if (form_ != SheetForm::kAuto) return form_ == SheetForm::kDense;
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > kDensePixels) return false;
  if (new_points == kUnknownPoints || AutoForm(width, height, new_points) == SheetForm::kDense) {
    return true;
  }
  // Only as many kept points are counted as could still make it dense.
  const std::uint64_t dense_from = pixels / kSparseShare;
  // The subtraction cannot wrap: AutoForm has just answered sparse, so new_points is below
  // dense_from. With 8192 x 8192 and 2000000 new points, 97152 kept ones are enough to make it
  // dense.
  const std::uint64_t kept = KeptPoints(width, height, dense_from - new_points);
  return AutoForm(width, height, new_points + kept) == SheetForm::kDense;
}

// The points that a resize to width x height keeps, counted up to `enough` (a dense sheet's
// count stops a row after it gets there; a sparse sheet's may be more).
std::uint64_t Sheet::KeptPoints(std::int32_t width, std::int32_t height,
                                std::uint64_t enough) const {
  if (Empty()) return 0;
  // Not sorting a sparse sheet's pending writes in here leaves files drawn one after another
  // to be sorted in together, once.
  if (sparse_) return sparse_->CountAtMost();
  const std::int32_t columns = std::min(width, width_);
  const std::int32_t rows = std::min(height, height_);
  std::uint64_t count = 0;
  for (std::int32_t row = 0; row < rows && count < enough; ++row) {
    ForEachPoint(Row(row), 0, columns, [&](std::int32_t) { ++count; });
  }
  return count;
}

void Sheet::ForceForm(SheetForm form) {
  form_ = form;
  // An empty sheet only remembers the form, which takes effect when SetSize next gives it pixels.
  if (Empty() || WantsDense(width_, height_, 0) == IsDense()) return;
  if (IsDense()) {
    MakeSparse(width_, height_);
  } else {
    MakeDense(width_, height_);
  }
}

void Sheet::SetWidth(std::int32_t width) { SetSize(width, height_); }

void Sheet::SetHeight(std::int32_t height) { SetSize(width_, height); }

void Sheet::SetSize(std::int32_t width, std::int32_t height) {
  // Without this return a plain call at the same size would go on with kUnknownPoints and could
  // turn a sparse sheet dense.
  if (width == width_ && height == height_) return;
  SetSize(width, height, kUnknownPoints);
}

void Sheet::SetSize(std::int32_t width, std::int32_t height, std::uint64_t new_points) {
  CheckSize(width, height);
  // Taken before any work, because Reshape stores the new size itself and a later comparison would
  // find no change.
  const bool resized = width != width_ || height != height_;
  if (width == 0 || height == 0) {
    // Both forms go, so nothing survives a zero side. The next non-zero size then finds data_ null
    // and starts white, through Reshape or as a SparseSheet without points.
    Release();
    sparse_.reset();
  } else if (WantsDense(width, height, new_points)) {
    if (!IsDense()) {
      MakeDense(width, height);
    } else if (resized || data_ == nullptr) {
      Reshape(width, height);
    }
  } else if (IsDense()) {
    MakeSparse(width, height);
  } else if (resized) {
    sparse_->Crop(width, height);
  }
  // A change of form alone keeps the resolution.
  if (!resized) return;
  width_ = width;
  height_ = height;
  resolution_ = 0;
}

// The dense pixels that fit width x height, as points; the buffer goes.
void Sheet::MakeSparse(std::int32_t width, std::int32_t height) {
  // The points are gathered beside the old buffer, which is released only at the end, so running
  // out of memory in the loop leaves the sheet as it was.
  auto sparse = std::make_unique<SparseSheet>();
  if (data_ != nullptr) {
    PointArray points;
    const std::int32_t columns = std::min(width, width_);
    const std::int32_t rows = std::min(height, height_);
    for (std::int32_t row = 0; row < rows; ++row) {
      const std::uint8_t* pixels = Row(row);
      ForEachPoint(pixels, 0, columns, [&](std::int32_t column) {
        // Growth is geometric: an empty array asks for room for 4096 points, a full one of 4096
        // for 12288.
        if (points.Size() == points.Capacity() && !points.Reserve(points.Size() * 2 + 4096)) {
          ThrowOutOfMemory(width, height);
        }
        // Points are appended row by row, so Adopt does not receive them in the column-then-row
        // order of a sorted sheet.
        points.Append({static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row),
                       Decode(pixels + std::ptrdiff_t{column} * 3)});
      });
    }
    sparse->Adopt(std::move(points));
  }
  sparse->Bound(width, height);
  Release();
  sparse_ = std::move(sparse);
}

// A white buffer of width x height with the points that fit it; the points go.
void Sheet::MakeDense(std::int32_t width, std::int32_t height) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  const std::size_t bytes = row_bytes * static_cast<std::size_t>(height);
  // Mapped before anything is given up, so a failure here leaves the sparse points in place.
  std::uint8_t* fresh = Map(bytes, width, height);
  // A sparse sheet records no white pixels, so every pixel without a point must be white
  // beforehand.
  std::memset(fresh, 0xFF, bytes);
  if (sparse_) {
    for (const SparsePoint& p : sparse_->Points()) {
      // Points beyond the new size must be skipped, or they would be written into another row or
      // past the buffer.
      if (p.column < static_cast<std::uint32_t>(width) &&
          p.row < static_cast<std::uint32_t>(height)) {
        // At width 4 a row takes 12 bytes, so the point in column 2, row 1 lands at byte 12 + 6 =
        // 18.
        Encode(fresh + p.row * row_bytes + std::size_t{p.column} * 3, p.colour);
      }
    }
  }
  sparse_.reset();
  Release();
  data_ = fresh;
  capacity_ = os::MappedSize(bytes);
}

// Resizes the dense buffer, moving the kept rows within it where the width changes, so that
// the sheet never needs its old and its new buffer at once.
void Sheet::Reshape(std::int32_t width, std::int32_t height) {
  const std::size_t new_row = static_cast<std::size_t>(width) * 3;
  const std::size_t new_bytes = new_row * static_cast<std::size_t>(height);
  const std::size_t old_row = RowBytes();
  const std::size_t old_bytes = old_row * static_cast<std::size_t>(height_);
  const std::size_t keep_rows = static_cast<std::size_t>(std::min(height, height_));
  const auto remap = [&](std::size_t bytes) {
    // The buffer may move, so rows are addressed through data_ afresh after each remap.
    void* p = os::RemapMemory(data_, capacity_, bytes);
    if (p == nullptr) ThrowOutOfMemory(width, height);
    data_ = static_cast<std::uint8_t*>(p);
    capacity_ = os::MappedSize(bytes);
  };
  if (width == 0 || height == 0) {
    Release();
  } else if (data_ == nullptr) {
    data_ = Map(new_bytes, width, height);
    capacity_ = os::MappedSize(new_bytes);
    std::memset(data_, 0xFF, new_bytes);
  } else if (new_row <= old_row) {
    // Narrower (or as wide): each kept row moves towards the front, row 0 first, so no row is
    // overwritten before it has moved.
    if (new_row < old_row) {
      // Row 0 is already in place. From width 4 to 3, row 1 moves from byte 12 to byte 9; its 9
      // bytes overlap their old place, hence memmove.
      for (std::size_t r = 1; r < keep_rows; ++r) {
        std::memmove(data_ + r * new_row, data_ + r * old_row, new_row);
      }
    }
    // Only now may the buffer shrink, as the kept rows may have reached past its new end before
    // they moved.
    remap(new_bytes);
    const std::size_t kept = keep_rows * new_row;
    // What follows the kept rows is leftover old pixels or newly added memory, and has to become
    // white.
    if (new_bytes > kept) std::memset(data_ + kept, 0xFF, new_bytes - kept);
  } else {
    // Wider: the buffer grows first, then each kept row moves towards the back, the last row
    // first, and its new columns turn white.
    remap(std::max(new_bytes, old_bytes));
    // The test comes before the decrement, so the unsigned index still reaches row 0. From width 2
    // to 4, row 1 moves from byte 6 to byte 12, where row 2 began; row 2 must have left by then.
    for (std::size_t r = keep_rows; r-- > 0;) {
      std::memmove(data_ + r * new_row, data_ + r * old_row, old_row);
      std::memset(data_ + r * new_row + old_row, 0xFF, new_row - old_row);
    }
    const std::size_t kept = keep_rows * new_row;
    if (new_bytes > kept) std::memset(data_ + kept, 0xFF, new_bytes - kept);
    // A wider sheet with far fewer rows can need less than before: 10 x 100 takes 3000 bytes, 20 x
    // 10 only 600.
    if (old_bytes > new_bytes) remap(new_bytes);
  }
  width_ = width;
  height_ = height;
}

bool Sheet::HasPoints() const {
  if (Empty()) return false;
  if (sparse_) return sparse_->HasPoints();
  // Rows have no padding, so the whole buffer is scanned as one run of width times height pixels.
  return AnyPoint(data_, RowBytes() / 3 * static_cast<std::size_t>(height_));
}

// Compares size and pixels only; resolution and form do not count.
bool operator==(const Sheet& a, const Sheet& b) {
  if (a.width_ != b.width_ || a.height_ != b.height_ || a.Empty() != b.Empty()) return false;
  if (a.Empty()) return true;
  if (a.sparse_ && b.sparse_) return *a.sparse_ == *b.sparse_;
  if (a.sparse_ || b.sparse_) {
    const Sheet& dense = a.sparse_ ? b : a;
    const SparseSheet& sparse = a.sparse_ ? *a.sparse_ : *b.sparse_;
    std::size_t points = 0;
    for (std::int32_t row = 0; row < dense.height_; ++row) {
      ForEachPoint(dense.Row(row), 0, dense.width_, [&](std::int32_t) { ++points; });
    }
    // Equal counts are what make the loop below sufficient: each sparse point is a different
    // non-white pixel, so if all of them match, the dense sheet has no others.
    if (points != sparse.Count()) return false;
    for (const SparsePoint& p : sparse.Points()) {
      if (dense.Pixel(static_cast<std::int32_t>(p.column), static_cast<std::int32_t>(p.row)) !=
          p.colour) {
        return false;
      }
    }
    return true;
  }
  // Without padding there are no stray bytes that could make equal pictures differ.
  return std::memcmp(a.data_, b.data_, a.RowBytes() * static_cast<std::size_t>(a.height_)) == 0;
}

}  // namespace corview

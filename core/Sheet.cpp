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

std::uint8_t* Map(std::size_t bytes, std::int64_t width, std::int64_t height) {
  void* p = os::MapMemory(bytes);
  if (p == nullptr) ThrowOutOfMemory(width, height);
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

Sheet::Sheet() { Reshape(1, 1); }

Sheet::~Sheet() { Release(); }

Sheet::Sheet(const Sheet& other) { *this = other; }

Sheet& Sheet::operator=(const Sheet& other) {
  if (this == &other) return *this;
  Release();
  width_ = other.width_;
  height_ = other.height_;
  resolution_ = other.resolution_;
  if (other.data_ != nullptr) {
    const std::size_t bytes = other.RowBytes() * static_cast<std::size_t>(height_);
    data_ = Map(bytes, width_, height_);
    capacity_ = os::MappedSize(bytes);
    std::memcpy(data_, other.data_, bytes);
  }
  return *this;
}

Sheet::Sheet(Sheet&& other) noexcept { *this = std::move(other); }

Sheet& Sheet::operator=(Sheet&& other) noexcept {
  if (this == &other) return *this;
  Release();
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  resolution_ = other.resolution_;
  data_ = std::exchange(other.data_, nullptr);
  capacity_ = std::exchange(other.capacity_, 0);
  return *this;
}

void Sheet::Release() {
  os::UnmapMemory(data_, capacity_);
  data_ = nullptr;
  capacity_ = 0;
}

void Sheet::CheckSize(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) {
    throw SheetSizeError(
        "Ung\xFCltige Bildgr\xF6\xDF"
        "e " +
        IntToStr(width) + " x " + IntToStr(height));
  }
  // Both sides are below 2^31, so the product cannot overflow 64 bits.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) {
    throw SheetSizeError("Das Bild ist mit " + IntToStr(width) + " x " + IntToStr(height) +
                         " Pixeln zu gro\xDF (h\xF6"
                         "chstens " +
                         IntToStr(kMaxPixels) + " Pixel)");
  }
}

void Sheet::SetWidth(std::int32_t width) { SetSize(width, height_); }

void Sheet::SetHeight(std::int32_t height) { SetSize(width_, height); }

void Sheet::SetSize(std::int32_t width, std::int32_t height) {
  if (width == width_ && height == height_) return;
  CheckSize(width, height);
  Reshape(width, height);
  resolution_ = 0;
}

void Sheet::Reshape(std::int32_t width, std::int32_t height) {
  const std::size_t new_row = static_cast<std::size_t>(width) * 3;
  const std::size_t new_bytes = new_row * static_cast<std::size_t>(height);
  if (width == 0 || height == 0) {
    Release();
  } else if (data_ == nullptr) {
    data_ = Map(new_bytes, width, height);
    capacity_ = os::MappedSize(new_bytes);
    std::memset(data_, 0xFF, new_bytes);
  } else if (width == width_) {
    // Same rows, more or fewer of them: the kept rows stay where they are.
    const std::size_t old_bytes = RowBytes() * static_cast<std::size_t>(height_);
    void* p = os::RemapMemory(data_, capacity_, new_bytes);
    if (p == nullptr) ThrowOutOfMemory(width, height);
    data_ = static_cast<std::uint8_t*>(p);
    capacity_ = os::MappedSize(new_bytes);
    if (new_bytes > old_bytes) std::memset(data_ + old_bytes, 0xFF, new_bytes - old_bytes);
  } else {
    std::uint8_t* fresh = Map(new_bytes, width, height);
    const std::size_t keep_rows = static_cast<std::size_t>(std::min(height, height_));
    const std::size_t keep_bytes = std::min(new_row, RowBytes());
    for (std::size_t r = 0; r < keep_rows; ++r) {
      std::uint8_t* dst = fresh + r * new_row;
      std::memcpy(dst, data_ + r * RowBytes(), keep_bytes);
      std::memset(dst + keep_bytes, 0xFF, new_row - keep_bytes);
    }
    std::memset(fresh + keep_rows * new_row, 0xFF,
                (static_cast<std::size_t>(height) - keep_rows) * new_row);
    Release();
    data_ = fresh;
    capacity_ = os::MappedSize(new_bytes);
  }
  width_ = width;
  height_ = height;
}

bool Sheet::HasPoints() const {
  return !Empty() && AnyPoint(data_, RowBytes() / 3 * static_cast<std::size_t>(height_));
}

bool operator==(const Sheet& a, const Sheet& b) {
  if (a.width_ != b.width_ || a.height_ != b.height_ || a.Empty() != b.Empty()) return false;
  return a.Empty() ||
         std::memcmp(a.data_, b.data_, a.RowBytes() * static_cast<std::size_t>(a.height_)) == 0;
}

}  // namespace corview

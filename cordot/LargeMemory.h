#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Os.h"

namespace corview {

// Buffers of 256 KiB and more get mappings of their own, on huge pages: every buffer of a run
// is touched for the first time, and on 4 KiB pages those first touches cost several times the
// work done on the memory. (The bit set of single words of 5 million letters, 610 KiB, took
// 2.2 ms to clear on 4 KiB pages, 0.2 ms on a huge one.) Smaller ones come from the heap as
// usual.
constexpr std::size_t kLargeBytes = std::size_t{1} << 18;

template <typename T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBytes) return static_cast<T*>(::operator new(bytes));
    void* const memory = os::MapMemory(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBytes) {
      ::operator delete(memory);
    } else {
      os::UnmapMemory(memory, os::MappedSize(bytes));
    }
  }

  // Elements that a vector adds without a value are left as they are, as make_unique_for_overwrite
  // leaves them: the users of these buffers fill them right away, and clearing them first would
  // be a pass over the whole buffer for nothing.
  template <typename U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace corview

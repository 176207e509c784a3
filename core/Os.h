#pragma once

#include <cstddef>

// The one place where the core meets the operating system. Everything else in the core is
// standard C++; the calls behind these functions (mmap, madvise, POSIX file calls, ...) and
// their types stay in Os.cpp.

namespace corview::os {

// Memory of its own for a large buffer: zero-filled pages, on huge pages where the buffer is
// large enough for them to pay (their first touch costs a fraction of 4 KiB pages'). Returns
// nullptr when the memory cannot be had. `bytes` is rounded up to MappedSize(bytes).
std::size_t MappedSize(std::size_t bytes);
void* MapMemory(std::size_t bytes);
// Grows or shrinks a mapping, moving it if it must; nullptr (and the old mapping kept) when
// the memory cannot be had. Sizes as returned by MappedSize.
void* RemapMemory(void* memory, std::size_t old_mapped, std::size_t new_bytes);
void UnmapMemory(void* memory, std::size_t mapped);

// The machine's physical memory in bytes (0 when the system does not say).
std::size_t PhysicalMemory();

}  // namespace corview::os

#include "core/Os.h"

#include <sys/mman.h>
#include <unistd.h>

namespace corview::os {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

void AdviseHuge(void* memory, std::size_t mapped) {
  if (mapped >= kHugePage) madvise(memory, mapped, MADV_HUGEPAGE);
}

}  // namespace

std::size_t MappedSize(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

void* MapMemory(std::size_t bytes) {
  const std::size_t mapped = MappedSize(bytes);
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  AdviseHuge(p, mapped);
  return p;
}

void* RemapMemory(void* memory, std::size_t old_mapped, std::size_t new_bytes) {
  const std::size_t mapped = MappedSize(new_bytes);
  if (mapped == old_mapped) return memory;
  void* p = mremap(memory, old_mapped, mapped, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return nullptr;
  AdviseHuge(p, mapped);
  return p;
}

void UnmapMemory(void* memory, std::size_t mapped) {
  if (memory != nullptr) munmap(memory, mapped);
}

std::size_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
}

}  // namespace corview::os

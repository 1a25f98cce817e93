/*
 * Answers what is mapped at an address, copies memory that may be unreadable, and manages blocks
 * that are large enough for a mapping of their own. Queries go to the installed object or, without
 * one, to a parser of /proc/self/maps. AllocateBlock, ReallocateBlock and FreeBlock choose between
 * malloc and the LargeBlock functions. The caller must keep each block's size and mapped flag and
 * pass them back, because neither is stored with the block.
 */
#include "platform/virtual_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Reads /proc/self/maps afresh for every query: the checks run a few times
// per call, and a cached map would miss what the host mapped since.
class ProcessMapQuery final : public VirtualMemoryQuery {
 public:
  // Streams the map through a fixed buffer, cuts it into lines and stops at the first line that
  // holds the address. Without such a line, the gap narrowed by the lines passed becomes the
  // answer.
  bool Query(std::uintptr_t address, MemoryRegion* region) override {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The gap that holds the address, narrowed as lines pass.
    std::uintptr_t gap_begin = 0;
    std::uintptr_t gap_end = UINTPTR_MAX;
    bool found = false;
    char buffer[4096];
    char line[512];
    std::size_t line_length = 0;
    bool overlong = false;
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return false;
      }
      if (got == 0) break;
      for (ssize_t i = 0; i < got && !found; ++i) {
        const char c = buffer[i];
        if (c != '\n') {
          if (line_length + 1 < sizeof line) {
            line[line_length++] = c;
          } else {
            overlong = true;  // only the address range and the protection matter
          }
          continue;
        }
        line[line_length] = '\0';
        found = Consider(line, address, region, &gap_begin, &gap_end);
        line_length = 0;
        overlong = false;
      }
      if (found) break;
    }
    (void)overlong;
    ::close(fd);
    if (!found) {
      region->begin = gap_begin;
      region->end = gap_end;
      region->committed = false;
      region->readable = false;
      region->writable = false;
    }
    return true;
  }

 private:
  // Looks at one line "begin-end perms ..."; true when it holds the address.
  static bool Consider(const char* line, std::uintptr_t address, MemoryRegion* region, std::uintptr_t* gap_begin,
                       std::uintptr_t* gap_end) {
    char* rest = nullptr;
    const unsigned long long begin = std::strtoull(line, &rest, 16);
    if (!rest || *rest != '-') return false;
    const unsigned long long end = std::strtoull(rest + 1, &rest, 16);
    if (!rest || *rest != ' ') return false;
    const char* perms = rest + 1;
    if (address >= begin && address < end) {
      region->begin = begin;
      region->end = end;
      region->committed = true;
      region->readable = perms[0] == 'r';
      region->writable = perms[1] == 'w';
      return true;
    }
    if (end <= address && end > *gap_begin) *gap_begin = end;
    if (begin > address && begin < *gap_end) *gap_end = begin;
    return false;
  }
};

ProcessMapQuery g_process_map;
std::atomic<VirtualMemoryQuery*> g_query{nullptr};

}  // namespace

VirtualMemoryQuery& CurrentVirtualMemoryQuery() {
  // The acquire pairs with the release in SetVirtualMemoryQuery, so whoever sees the pointer also
  // sees the object as it was built before it was installed.
  VirtualMemoryQuery* query = g_query.load(std::memory_order_acquire);
  return query ? *query : g_process_map;
}

void SetVirtualMemoryQuery(VirtualMemoryQuery* query) { g_query.store(query, std::memory_order_release); }

namespace {

// One process_vm_readv of our own memory; -1 when nothing could be read.
ssize_t ReadOnce(const void* source, void* target, std::size_t bytes) {
  // The kernel does the copying, so a bad source address comes back as an error or a short count
  // rather than as a signal.
  iovec local{target, bytes};
  iovec remote{const_cast<void*>(source), bytes};
  for (;;) {
    const ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

std::size_t ReadMemorySafely(const void* source, void* target, std::size_t bytes) {
  if (bytes == 0) return 0;
  // The usual case takes a single call. Only a full count is accepted; after anything less, the
  // loop below starts again from the first byte.
  const ssize_t whole = ReadOnce(source, target, bytes);
  if (whole >= 0 && static_cast<std::size_t>(whole) == bytes) return bytes;
  // Something on the way is unreadable: go page by page to keep the prefix.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t done = 0;
  while (done < bytes) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(source) + done;
    // The first step ends at a page boundary, so each later step lies within one page. With
    // 4096-byte pages, a source at 0x1FF0 starts with 16 bytes.
    std::size_t step = page - (at % page);
    if (step > bytes - done) step = bytes - done;
    const ssize_t got = ReadOnce(reinterpret_cast<const void*>(at), static_cast<char*>(target) + done, step);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < step) break;
  }
  return done;
}

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

// Rounds up to whole small pages: 5000 becomes 8192. Mapping, remapping and unmapping all round
// this way, so the caller's byte count is enough to find the mapping's true length.
std::size_t MappedLength(std::size_t bytes) { return (bytes + kSmallPage - 1) & ~(kSmallPage - 1); }

// A 2 MiB aligned, readable and writable range of `length` bytes (a multiple
// of the small page): a larger mapping with its unaligned ends given back.
void* MapAligned(std::size_t length) {
  // Keeps the enlarged length below from wrapping round.
  if (length > SIZE_MAX - kLargePage) return nullptr;
  void* mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  // The extra 2 MiB guarantee an aligned start inside the mapping. One that begins at 0x301000 is
  // used from 0x400000, and the 0xFF000 bytes before that are given back.
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t end = start + length + kLargePage;
  if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* MapLargeBlock(std::size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - kSmallPage) return nullptr;
  const std::size_t length = MappedLength(bytes);
  void* memory = MapAligned(length);
  // This is only advice, so its result is ignored: the block works with small pages too.
  if (memory != nullptr) (void)::madvise(memory, length, MADV_HUGEPAGE);
  return memory;
}

void UnmapLargeBlock(void* memory, std::size_t bytes) {
  if (memory != nullptr && bytes != 0) ::munmap(memory, MappedLength(bytes));
}

void* RemapLargeBlock(void* memory, std::size_t old_bytes, std::size_t new_bytes) {
  if (memory == nullptr || old_bytes == 0 || new_bytes == 0 || new_bytes > SIZE_MAX - kSmallPage) return nullptr;
  const std::size_t old_length = MappedLength(old_bytes);
  const std::size_t new_length = MappedLength(new_bytes);
  // Going from 5000 to 8000 bytes stays within the same 8192, so nothing has to change.
  if (new_length == old_length) return memory;
  if (new_length < old_length) {
    ::munmap(static_cast<char*>(memory) + new_length, old_length - new_length);
    return memory;
  }
  // Growth in place where the addresses after the block are free; otherwise
  // the pages move (not their bytes) into a new aligned range.
  void* grown = ::mremap(memory, old_length, new_length, 0);
  if (grown != MAP_FAILED) return grown;
  void* target = MapAligned(new_length);
  if (target == nullptr) return nullptr;
  // MREMAP_FIXED puts the pages in place of the range just reserved, and the old address is no
  // longer valid once this succeeds.
  grown = ::mremap(memory, old_length, new_length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (grown == MAP_FAILED) {
    ::munmap(target, new_length);
    return nullptr;
  }
  return grown;
}

void* AllocateBlock(std::size_t bytes, bool zero_fill, bool* mapped) {
  if (bytes == 0) bytes = 1;
  if (bytes >= kLargeBlockBytes) {
    // When the mapping fails, malloc is tried instead. A block of this size can therefore have
    // `mapped` false, so later calls must go by the flag and not by the size.
    if (void* memory = MapLargeBlock(bytes)) {
      *mapped = true;
      return memory;
    }
  }
  void* memory = zero_fill ? std::calloc(bytes, 1) : std::malloc(bytes);
  if (memory != nullptr) *mapped = false;
  return memory;
}

void* ReallocateBlock(void* memory, std::size_t old_bytes, std::size_t new_bytes, bool* mapped) {
  if (old_bytes == 0) old_bytes = 1;
  if (new_bytes == 0) new_bytes = 1;
  // A mapped block stays mapped even when it shrinks below kLargeBlockBytes, so the flag needs no
  // change.
  if (*mapped) return RemapLargeBlock(memory, old_bytes, new_bytes);
  if (new_bytes >= kLargeBlockBytes) {
    if (void* moved = MapLargeBlock(new_bytes)) {
      // The old block may be the larger one, if it came from malloc after a failed mapping; hence
      // the smaller size.
      if (memory != nullptr) std::memcpy(moved, memory, std::min(old_bytes, new_bytes));
      std::free(memory);
      *mapped = true;
      return moved;
    }
  }
  return std::realloc(memory, new_bytes);
}

void FreeBlock(void* memory, std::size_t bytes, bool mapped) {
  if (mapped) {
    // Matches the other two functions, where 0 counts as 1: such a block still has one page to
    // unmap.
    UnmapLargeBlock(memory, bytes == 0 ? 1 : bytes);
  } else {
    std::free(memory);
  }
}

}  // namespace platform

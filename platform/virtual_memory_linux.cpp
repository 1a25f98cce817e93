// The Linux backend of virtual_memory.h.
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

#include "platform/virtual_memory_backend.h"

namespace platform {
namespace {

std::uintptr_t PageSize() {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// madvise that is retried when interrupted; the errno of a failure.
int Advise(std::uintptr_t page, int advice) {
  for (;;) {
    if (::madvise(reinterpret_cast<void*>(page), PageSize(), advice) == 0) return 0;
    if (errno != EINTR && errno != EAGAIN) return errno;
  }
}

// Answers for a process whose memory map cannot be read (a sandbox without
// /proc): the page that holds the address is probed. The kernel populates
// the page for reading, then for writing, as an access would
// (MADV_POPULATE_READ, MADV_POPULATE_WRITE); each fails without a fault
// where the access would fault, and neither changes a byte. Each answer is
// one page and partial. A kernel without these probes answers every page as
// unreadable, so that every range counts as bad.
class PageProbeQuery final : public VirtualMemoryQuery {
 public:
  bool Query(std::uintptr_t address, MemoryRegion* region) override {
    const std::uintptr_t page = address & ~(PageSize() - 1);
    region->begin = page;
    region->end = page + PageSize();
    if (region->end < page) region->end = UINTPTR_MAX;  // the last page of the address space
    region->partial = true;
    const int read = Advise(page, MADV_POPULATE_READ);
    region->committed = read != ENOMEM;  // ENOMEM: nothing is mapped there
    region->readable = read == 0;
    region->writable = read == 0 && Advise(page, MADV_POPULATE_WRITE) == 0;
    return true;
  }
};

// Reads /proc/self/maps afresh for every query: the checks run a few times
// per call, and a cached map would miss what the host mapped since. When the
// map cannot be read, the pages are probed instead.
class ProcessMapQuery final : public VirtualMemoryQuery {
 public:
  bool Query(std::uintptr_t address, MemoryRegion* region) override {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return probes_.Query(address, region);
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
        return probes_.Query(address, region);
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

  PageProbeQuery probes_;
};

}  // namespace

VirtualMemoryQuery& SystemVirtualMemoryQuery() {
  static ProcessMapQuery process_map;
  return process_map;
}

namespace {

// Set once process_vm_readv has been refused (seccomp, some containers).
std::atomic<bool> g_vm_readv_denied{false};

// One process_vm_readv of our own memory; -1 when nothing could be read.
ssize_t ReadOnce(const void* source, void* target, std::size_t bytes) {
  iovec local{target, bytes};
  iovec remote{const_cast<void*>(source), bytes};
  for (;;) {
    const ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (got >= 0 || errno != EINTR) return got;
  }
}

std::size_t CopyStretch(const void* source, void* target, std::size_t bytes) {
  std::memcpy(target, source, bytes);
  return bytes;
}

}  // namespace

std::size_t ReadMemorySafely(const void* source, void* target, std::size_t bytes) {
  if (bytes == 0) return 0;
  if (!g_vm_readv_denied.load(std::memory_order_relaxed)) {
    const ssize_t whole = ReadOnce(source, target, bytes);
    if (whole >= 0 && static_cast<std::size_t>(whole) == bytes) return bytes;
    if (whole >= 0 || (errno != EPERM && errno != ENOSYS)) {
      // Something on the way is unreadable: go page by page to keep the prefix.
      const std::size_t page = PageSize();
      std::size_t done = 0;
      while (done < bytes) {
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(source) + done;
        std::size_t step = page - (at % page);
        if (step > bytes - done) step = bytes - done;
        const ssize_t got = ReadOnce(reinterpret_cast<const void*>(at), static_cast<char*>(target) + done, step);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < step) break;
      }
      return done;
    }
    g_vm_readv_denied.store(true, std::memory_order_relaxed);
  }
  // Without process_vm_readv, what the query reports readable is copied.
  return CopyReadableRegions(source, target, bytes, CopyStretch);
}

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

std::size_t MappedLength(std::size_t bytes) { return (bytes + kSmallPage - 1) & ~(kSmallPage - 1); }

// A 2 MiB aligned, readable and writable range of `length` bytes (a multiple
// of the small page): a larger mapping with its unaligned ends given back.
void* MapAligned(std::size_t length) {
  if (length > SIZE_MAX - kLargePage) return nullptr;
  void* mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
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
  grown = ::mremap(memory, old_length, new_length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (grown == MAP_FAILED) {
    ::munmap(target, new_length);
    return nullptr;
  }
  return grown;
}

}  // namespace platform

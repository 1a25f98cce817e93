// Host memory on Linux where the usual means are denied, as in sandboxes and
// some containers: without /proc/self/maps the pages are probed, and without
// process_vm_readv the bounded read copies what the query reports readable.
// Each case runs in a child process whose system calls a seccomp filter
// refuses, so that the refusal is the real one.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "foundation/entry/host_memory.h"
#include "foundation/util/string_helpers.h"
#include "platform/global_memory.h"
#include "platform/virtual_memory.h"
#include "support/docx_packages.h"
#include "support/filter_calls.h"
#include "support/test_system.h"

namespace {

using Access = testsupport::TestPages::Access;

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#endif

// From now on the process gets `error` from these system calls.
void Deny(std::initializer_list<long> calls, int error) {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (const long call : calls) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror("seccomp");
    ::_exit(2);
  }
}

constexpr std::initializer_list<long> kOpen = {
#if defined(SYS_open)
    SYS_open,
#endif
    SYS_openat};

// The checks of a child: each failure is printed, and the child's exit
// status counts them.
class Child {
 public:
  void Check(bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "failed: %s\n", what);
      ++failures_;
    }
  }
  [[noreturn]] void Exit() { ::_exit(failures_ == 0 ? 0 : 1); }

 private:
  int failures_ = 0;
};
#define CHECK(child, condition) (child).Check((condition), #condition)

// Four pages of 'x': read-write, unreadable, read-only, unmapped.
struct MixedPages {
  MixedPages() : pages(4), page(testsupport::TestPages::PageSize()), base(pages.Data()) {
    std::memset(base, 'x', 3 * page);
    pages.Protect(1, 1, Access::kNone);
    pages.Protect(2, 1, Access::kRead);
    pages.Release(3);
  }
  testsupport::TestPages pages;
  std::size_t page;
  std::uint8_t* base;
};

// What the range checks and the bounded read must answer of MixedPages,
// whatever the means of the query.
void CheckRanges(Child& child) {
  MixedPages m;
  CHECK(child, !IsBadReadRange(m.base, m.page));
  CHECK(child, !IsBadWriteRange(m.base + m.page - 16, 16));
  CHECK(child, IsBadReadRange(m.base + m.page - 100, 200));
  CHECK(child, IsBadReadRange(m.base + m.page, 1));
  CHECK(child, !IsBadReadRange(m.base + 2 * m.page, 16));
  CHECK(child, IsBadWriteRange(m.base + 2 * m.page, 16));
  CHECK(child, IsBadReadRange(m.base + 3 * m.page, 1));
  CHECK(child, ReadableBytesAt(m.base + m.page - 10) == 10);
  CHECK(child, ReadableBytesAt(m.base + m.page) == 0);
  CHECK(child, ReadableBytesAt(m.base + 3 * m.page) == 0);
  std::uint8_t target[256] = {};
  CHECK(child, platform::ReadMemorySafely(m.base + m.page - 100, target, 200) == 100);
  CHECK(child, target[99] == 'x');
  CHECK(child, platform::ReadMemorySafely(m.base + m.page, target, 10) == 0);
  CHECK(child, platform::ReadMemorySafely(m.base + 2 * m.page, target, 256) == 256);
  // The probes change nothing.
  CHECK(child, m.base[0] == 'x' && m.base[m.page - 1] == 'x' && m.base[2 * m.page] == 'x');
}

// A host string that ends where memory ends, and a readable region of
// several pages.
void CheckStringsAndRegions(Child& child) {
  testsupport::TestPages pages(4);
  const std::size_t page = testsupport::TestPages::PageSize();
  pages.Protect(3, 1, Access::kNone);
  auto* text = reinterpret_cast<char16_t*>(pages.Page(3) - 8);
  std::memcpy(text, u"abc", 8);
  CHECK(child, SafeWideLength(text) == 3);
  std::memcpy(text, u"abcd", 8);  // no terminator before the unreadable page
  CHECK(child, SafeWideLength(text) == -1);
  CHECK(child, ReadableBytesAt(pages.Data() + 1) == 3 * page - 1);
}

// Whole imports: from a global block, which needs the checks of the result
// slot and the parameter record, and from memory that ends where the
// package ends, which needs the region's extent and the bounded read.
void CheckImports(Child& child) {
  const docxfx::Bytes package = docxfx::Docx("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>");
  HGLOBAL input = testsupport::GlobalBlockOf(package);
  testsupport::FilterCall call = testsupport::ImportPackage(input);
  CHECK(child, call.code == 0 && call.block != nullptr);
  platform::GlobalFree(call.block);
  platform::GlobalFree(input);

  const std::size_t page = testsupport::TestPages::PageSize();
  const std::size_t count = (package.size() + page - 1) / page;
  testsupport::TestPages memory(count + 1);
  memory.Protect(count, 1, Access::kNone);
  std::uint8_t* start = memory.Page(count) - package.size();
  std::memcpy(start, package.data(), package.size());
  call = testsupport::ImportMemory(start);
  CHECK(child, call.code == 0 && call.block != nullptr);
  platform::GlobalFree(call.block);
}

// Every check, in the child, with whatever the child may still call.
[[noreturn]] void CheckEverything() {
  Child child;
  CheckRanges(child);
  CheckStringsAndRegions(child);
  CheckImports(child);
  child.Exit();
}

TEST(DeniedMemoryQueries, WithoutTheMemoryMapThePagesAreProbed) {
  EXPECT_EXIT(
      {
        Deny(kOpen, EACCES);
        CheckEverything();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DeniedMemoryQueries, WithoutProcessVmReadvTheQueriedRegionsAreCopied) {
  EXPECT_EXIT(
      {
        Deny({SYS_process_vm_readv}, EPERM);
        CheckEverything();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DeniedMemoryQueries, WithNeitherBothFallBacksServe) {
  EXPECT_EXIT(
      {
        Deny(kOpen, EACCES);
        Deny({SYS_process_vm_readv}, EPERM);
        CheckEverything();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

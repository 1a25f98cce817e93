/*
 * Implements the test helpers on POSIX calls: page blocks with changeable access, file and pipe
 * handles, and shell commands. Descriptors leave here wrapped by HandleFromDescriptor and are
 * unwrapped again before a close or a read. PipeIsEmpty depends on the non-blocking mode that
 * MakePipe sets on the read end.
 */
#include "support/test_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <new>

#include "platform/file_io.h"

namespace testsupport {

std::size_t TestPages::PageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

TestPages::TestPages(std::size_t count) : count_(count) {
  void* pages = ::mmap(nullptr, Size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<std::uint8_t*>(pages);
}

// Unmapping the whole range also succeeds when Release has already unmapped pages in it, since
// munmap accepts holes.
TestPages::~TestPages() { ::munmap(base_, Size()); }

bool TestPages::Protect(std::size_t first, std::size_t count, Access access) {
  const int protection = access == Access::kNone   ? PROT_NONE
                         : access == Access::kRead ? PROT_READ
                                                   : PROT_READ | PROT_WRITE;
  return ::mprotect(Page(first), count * PageSize(), protection) == 0;
}

bool TestPages::Release(std::size_t index) { return ::munmap(Page(index), PageSize()) == 0; }

HANDLE OpenFileHandle(const std::string& path, FileAccess access) {
  const int flags = access == FileAccess::kRead ? O_RDONLY : access == FileAccess::kReadWrite ? O_RDWR : O_RDWR | O_CREAT | O_TRUNC;
  const int descriptor = ::open(path.c_str(), flags, 0644);
  return descriptor < 0 ? INVALID_HANDLE_VALUE : platform::HandleFromDescriptor(descriptor);
}

void CloseFileHandle(HANDLE file) {
  if (file != INVALID_HANDLE_VALUE) ::close(platform::DescriptorFromHandle(file));
}

HANDLE ClosedFileHandle() { return platform::HandleFromDescriptor(1000000); }

std::string NullDevicePath() { return "/dev/null"; }

bool MakePipe(HANDLE* read_end, HANDLE* write_end) {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  *read_end = platform::HandleFromDescriptor(ends[0]);
  *write_end = platform::HandleFromDescriptor(ends[1]);
  return true;
}

bool PipeIsEmpty(HANDLE read_end) {
  char byte;
  // An empty pipe gives -1 while a writer is open. A waiting byte is consumed by the check, and an
  // empty pipe whose write end is closed reads as 0; neither counts as empty.
  return ::read(platform::DescriptorFromHandle(read_end), &byte, 1) < 0;
}

FILE* OpenCommand(const std::string& command) { return ::popen(command.c_str(), "r"); }

int CloseCommand(FILE* pipe) {
  const int status = ::pclose(pipe);
  // A command that exits with 3 gives 3; one ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* const kQuietErrors = " 2>/dev/null";

bool HaveTool(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string NativePath(const std::string& path) { return path; }

}  // namespace testsupport

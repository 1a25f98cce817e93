// What the tests need of the system beside the filter, with a form for each
// system (test_system_linux.cpp, test_system_win32.cpp): memory pages whose
// protection a test chooses, files and pipes opened as a host opens them,
// and commands run as a shell runs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/win_types.h"

namespace testsupport {

// Pages of memory of the test's own, all readable and writable at first.
class TestPages {
 public:
  enum class Access { kNone, kRead, kReadWrite };

  // Throws std::bad_alloc when the pages cannot be had.
  explicit TestPages(std::size_t count);
  ~TestPages();
  TestPages(const TestPages&) = delete;
  TestPages& operator=(const TestPages&) = delete;

  static std::size_t PageSize();
  std::uint8_t* Data() const { return base_; }
  std::uint8_t* Page(std::size_t index) const { return base_ + index * PageSize(); }
  std::size_t Size() const { return count_ * PageSize(); }

  // Gives `count` pages from `first` on this access; false when it fails.
  bool Protect(std::size_t first, std::size_t count, Access access);
  // Takes a page out of the address space's committed memory (unmapped on
  // Linux, decommitted on Windows); false when it fails.
  bool Release(std::size_t index);

 private:
  std::uint8_t* base_ = nullptr;
  std::size_t count_ = 0;
};

// A file opened as a host opens it for the filter; INVALID_HANDLE_VALUE when
// it cannot be opened. kCreate makes the file anew (or empties it).
enum class FileAccess { kRead, kReadWrite, kCreate };
HANDLE OpenFileHandle(const std::string& path, FileAccess access);
void CloseFileHandle(HANDLE file);
// A handle value that names no open file.
HANDLE ClosedFileHandle();
// The system's empty device ("/dev/null", "NUL").
std::string NullDevicePath();

// A pipe; false when none can be made. Both ends are closed with
// CloseFileHandle.
bool MakePipe(HANDLE* read_end, HANDLE* write_end);
// True when nothing can be read from the pipe yet (it does not wait).
bool PipeIsEmpty(HANDLE read_end);

// Runs a command line of the system's shell with its standard output to be
// read from the stream (null when it cannot be run); CloseCommand waits for
// it and returns its exit status (-1 when it did not exit).
FILE* OpenCommand(const std::string& command);
int CloseCommand(FILE* pipe);
// Added to a command line: its standard error goes nowhere.
extern const char* const kQuietErrors;
// Whether the program at `path`, one of the Linux tools that some tests
// check the filter's output with, can be run; never on Windows.
bool HaveTool(const std::string& path);
// A path as a command line of this system takes it.
std::string NativePath(const std::string& path);

}  // namespace testsupport

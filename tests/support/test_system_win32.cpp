/*
 * Implements the test helpers on the Windows API. Page blocks are reserved and committed in one
 * call, and releasing a page only decommits it, so the reservation stays whole for the destructor
 * to free. A failed open gives INVALID_HANDLE_VALUE, which CloseFileHandle ignores, so the result
 * of OpenFileHandle can be closed without a check.
 */
#include "support/test_system.h"

#include <cstdio>
#include <new>

#include <windows.h>

namespace testsupport {

std::size_t TestPages::PageSize() {
  SYSTEM_INFO system;
  ::GetSystemInfo(&system);
  return system.dwPageSize;
}

TestPages::TestPages(std::size_t count) : count_(count) {
  base_ = static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, Size(), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (base_ == nullptr) throw std::bad_alloc();
}

TestPages::~TestPages() { ::VirtualFree(base_, 0, MEM_RELEASE); }

bool TestPages::Protect(std::size_t first, std::size_t count, Access access) {
  const DWORD protection = access == Access::kNone   ? PAGE_NOACCESS
                           : access == Access::kRead ? PAGE_READONLY
                                                     : PAGE_READWRITE;
  // VirtualProtect fails without a place to store the previous protection, though nothing reads it
  // here.
  DWORD old = 0;
  return ::VirtualProtect(Page(first), count * PageSize(), protection, &old) != FALSE;
}

bool TestPages::Release(std::size_t index) { return ::VirtualFree(Page(index), PageSize(), MEM_DECOMMIT) != FALSE; }

HANDLE OpenFileHandle(const std::string& path, FileAccess access) {
  const DWORD rights = access == FileAccess::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = access == FileAccess::kCreate ? CREATE_ALWAYS : OPEN_EXISTING;
  return ::CreateFileA(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void CloseFileHandle(HANDLE file) {
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
}

HANDLE ClosedFileHandle() {
  // A handle of an event just closed: its value names nothing until the
  // system hands it out again.
  HANDLE event = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ::CloseHandle(event);
  return event;
}

std::string NullDevicePath() { return "NUL"; }

bool MakePipe(HANDLE* read_end, HANDLE* write_end) { return ::CreatePipe(read_end, write_end, nullptr, 0) != FALSE; }

bool PipeIsEmpty(HANDLE read_end) {
  DWORD available = 0;
  // Peeking leaves the bytes in the pipe. A failed peek, as on a broken pipe, counts as not empty.
  return ::PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available == 0;
}

// Binary mode keeps CR LF pairs in the output as the command wrote them.
FILE* OpenCommand(const std::string& command) { return ::_popen(command.c_str(), "rb"); }

int CloseCommand(FILE* pipe) { return ::_pclose(pipe); }

const char* const kQuietErrors = " 2>NUL";

bool HaveTool(const std::string&) { return false; }

std::string NativePath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD n = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  // For a path too long for the buffer, n is the size needed, which is above MAX_PATH; the path
  // then comes back unchanged, as it does on failure, where n is 0.
  return n > 0 && n < MAX_PATH ? std::string(full, n) : path;
}

}  // namespace testsupport

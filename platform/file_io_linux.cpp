// The Linux backend of file_io.h: handles carry descriptors.
#include "platform/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {

// Calls on one descriptor share its kernel file offset: reads and writes advance it, the position
// calls query or move it, and the cut takes its length from it. Each operation therefore depends
// on what ran before, and SetFilePosition must come before SetEndOfFile. A handle is converted to
// a descriptor only after its value proves to lie in 0 to INT_MAX, so a null handle is descriptor
// 0 and passes.
bool IsInvalidFileHandle(HANDLE handle) {
  const std::intptr_t value = reinterpret_cast<std::intptr_t>(handle);
  return value < 0 || value > INT_MAX;
}

bool ReadFile(HANDLE file, void* buffer, std::size_t bytes, std::size_t* read) {
  *read = 0;
  if (IsInvalidFileHandle(file)) return false;
  const int fd = DescriptorFromHandle(file);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t got = ::read(fd, static_cast<char*>(buffer) + done, bytes - done);
    if (got < 0) {
      // An interrupted read transferred nothing, so the same request is repeated with `done`
      // unchanged.
      if (errno == EINTR) continue;
      *read = done;
      return false;
    }
    // End of file: the call still succeeds, and a count below `bytes` is the caller's only sign of
    // it.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  *read = done;
  return true;
}

bool WriteFile(HANDLE file, const void* buffer, std::size_t bytes, std::size_t* written) {
  *written = 0;
  if (IsInvalidFileHandle(file)) return false;
  const int fd = DescriptorFromHandle(file);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t put = ::write(fd, static_cast<const char*>(buffer) + done, bytes - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      *written = done;
      return false;
    }
    // Stops rather than spinning when nothing is accepted; the comparison below then returns
    // false.
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  *written = done;
  return done == bytes;
}

bool GetFilePosition(HANDLE file, std::uint64_t* position) {
  if (IsInvalidFileHandle(file)) return false;
  // Seeking by 0 reports the offset without moving it, and fails on a pipe.
  const off_t at = ::lseek(DescriptorFromHandle(file), 0, SEEK_CUR);
  if (at < 0) return false;
  *position = static_cast<std::uint64_t>(at);
  return true;
}

bool SetFilePosition(HANDLE file, std::uint64_t position) {
  if (IsInvalidFileHandle(file) || position > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return ::lseek(DescriptorFromHandle(file), static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool GetFileSize(HANDLE file, std::uint64_t* size) {
  if (IsInvalidFileHandle(file)) return false;
  struct stat info {};
  if (::fstat(DescriptorFromHandle(file), &info) != 0) return false;
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool SetEndOfFile(HANDLE file) {
  std::uint64_t position = 0;
  if (!GetFilePosition(file, &position)) return false;
  for (;;) {
    // The offset itself stays put. With it at 10, a 100-byte file shrinks to 10 bytes and a 4-byte
    // file grows to 10, padded with zeros.
    if (::ftruncate(DescriptorFromHandle(file), static_cast<off_t>(position)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace platform

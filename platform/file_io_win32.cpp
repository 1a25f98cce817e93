// The Windows backend of file_io.h: handles are the system's file handles.
#include "platform/file_io.h"

#include <algorithm>

#include <windows.h>

namespace platform {
namespace {
// The most that one ReadFile or WriteFile is asked for.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

// Positions mean something only on disk files.
bool IsDiskFile(HANDLE file) { return !IsInvalidFileHandle(file) && ::GetFileType(file) == FILE_TYPE_DISK; }
}  // namespace

// Null counts as invalid here, unlike on Linux, where it carries descriptor 0.
bool IsInvalidFileHandle(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

bool ReadFile(HANDLE file, void* buffer, std::size_t bytes, std::size_t* read) {
  *read = 0;
  if (IsInvalidFileHandle(file)) return false;
  std::size_t done = 0;
  while (done < bytes) {
    DWORD got = 0;
    // The system call takes a 32-bit count, so the cap must come before the cast: an uncapped 4
    // GiB request would become 0. A 2.5 GiB read asks for 1 GiB, 1 GiB and then 0.5 GiB.
    const DWORD ask = static_cast<DWORD>(std::min(bytes - done, kLargestTransfer));
    if (!::ReadFile(file, static_cast<char*>(buffer) + done, ask, &got, nullptr)) {
      *read = done;
      // Bytes from earlier rounds are already in the buffer and counted in `read`, even though the
      // call fails.
      return false;
    }
    // End of the file, which is a success with a short count.
    if (got == 0) break;
    done += got;
  }
  *read = done;
  return true;
}

bool WriteFile(HANDLE file, const void* buffer, std::size_t bytes, std::size_t* written) {
  *written = 0;
  if (IsInvalidFileHandle(file)) return false;
  std::size_t done = 0;
  while (done < bytes) {
    DWORD put = 0;
    const DWORD ask = static_cast<DWORD>(std::min(bytes - done, kLargestTransfer));
    // Failure leaves through the common exit, where the shortfall in `done` makes the result
    // false; a request for 0 bytes skips the loop and succeeds.
    if (!::WriteFile(file, static_cast<const char*>(buffer) + done, ask, &put, nullptr)) break;
    if (put == 0) break;
    done += put;
  }
  *written = done;
  return done == bytes;
}

bool GetFilePosition(HANDLE file, std::uint64_t* position) {
  if (!IsDiskFile(file)) return false;
  LARGE_INTEGER at;
  LARGE_INTEGER none;
  none.QuadPart = 0;
  // A move by 0 from the current position only reports it.
  if (!::SetFilePointerEx(file, none, &at, FILE_CURRENT)) return false;
  *position = static_cast<std::uint64_t>(at.QuadPart);
  return true;
}

bool SetFilePosition(HANDLE file, std::uint64_t position) {
  // The system takes a signed 64-bit distance, so a larger value would turn negative.
  if (!IsDiskFile(file) || position > static_cast<std::uint64_t>(INT64_MAX)) return false;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

bool GetFileSize(HANDLE file, std::uint64_t* size) {
  if (!IsDiskFile(file)) return false;
  LARGE_INTEGER length;
  if (!::GetFileSizeEx(file, &length)) return false;
  *size = static_cast<std::uint64_t>(length.QuadPart);
  return true;
}

// The system call works from the file pointer itself, so no position is read first; a pointer
// beyond the end extends the file.
bool SetEndOfFile(HANDLE file) { return IsDiskFile(file) && ::SetEndOfFile(file) != FALSE; }

}  // namespace platform

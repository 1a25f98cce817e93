/*
 * Serves the one string compiled in, cut to fit the caller's buffer.
 */
#include "platform/resources.h"

#include <cstring>

namespace platform {
namespace {
// The filter's name and version.
constexpr char kFilterName[] = "QM_VEL 1.0.0.1";
}  // namespace

int LoadStringA(unsigned id, char* buffer, int size) {
  if (id != kFilterNameResource || !buffer || size <= 0) return 0;
  std::size_t length = sizeof kFilterName - 1;
  // Room is kept for the terminator: a size of 5 copies "QM_V" and returns 4.
  if (length > static_cast<std::size_t>(size - 1)) length = static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, kFilterName, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace platform

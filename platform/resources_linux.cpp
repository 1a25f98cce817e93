// String resources on Linux: compiled into the library as constants.
#include "platform/resources.h"

#include <cstring>

#include "platform/filter_name.h"

namespace platform {
namespace {
constexpr char kFilterName[] = QM_FILTER_NAME;
}  // namespace

int LoadStringA(unsigned id, char* buffer, int size) {
  if (id != kFilterNameResource || !buffer || size <= 0) return 0;
  std::size_t length = sizeof kFilterName - 1;
  if (length > static_cast<std::size_t>(size - 1)) length = static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, kFilterName, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace platform

#include "platform/screen.h"

namespace platform {

// No screen is asked on Linux.
bool SystemScreenResolution(int*, int*) { return false; }

}  // namespace platform

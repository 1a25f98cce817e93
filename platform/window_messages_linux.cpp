#include "platform/window_messages.h"

namespace platform {

// There is no window system on Linux.
WindowMessages* SystemWindowMessages() { return nullptr; }

}  // namespace platform

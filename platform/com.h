// The COM error exception. The filter uses no COM on either system: services
// that a COM object would provide are built directly, and a failed HRESULT
// that they report travels in this exception.
#pragma once

#include "platform/win_types.h"

namespace platform {

class ComError {
 public:
  explicit ComError(HRESULT hr) : hr_(hr) {}
  HRESULT Error() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace platform

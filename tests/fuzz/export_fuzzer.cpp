// libFuzzer target: QM_Export of arbitrary bytes given as the host document
// block, delivering the package in a new global block. The host's parameter
// record takes the document's own margins and background, as a host that
// has none of its own would pass it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/entry/exports.h"
#include "foundation/entry/host_params.h"
#include "platform/global_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HGLOBAL input = platform::GlobalAlloc(GMEM_MOVEABLE, size);
  if (!input) return 0;
  if (size != 0) {
    std::memcpy(platform::GlobalLock(input), data, size);
    platform::GlobalUnlock(input);
  }
  std::uint8_t params[FilterParams::kSize] = {};
  FilterParams record(params);
  record.SetLeftMargin(-1);
  record.SetTopMargin(-1);
  record.SetRightMargin(-1);
  record.SetBottomMargin(-1);
  record.SetBackground(FilterParams::kNoBackground);
  HGLOBAL package = nullptr;
  std::uint32_t package_size = 0;
  QM_Export(input, INVALID_HANDLE_VALUE, &package, params, &package_size);
  platform::GlobalFree(input);
  if (package) platform::GlobalFree(package);
  return 0;
}

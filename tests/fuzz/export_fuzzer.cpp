// libFuzzer target: QM_Export of arbitrary bytes given as the host document
// block, delivering the package in a new global block, as the tests' export
// call makes it (the document's own margins and background).
#include <cstddef>
#include <cstdint>

#include "platform/global_memory.h"
#include "tests/support/filter_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HGLOBAL input = testsupport::GlobalBlockOf(data, size);
  if (!input) return 0;
  const testsupport::FilterCall call = testsupport::ExportDocument(input);
  platform::GlobalFree(input);
  if (call.block) platform::GlobalFree(call.block);
  return 0;
}

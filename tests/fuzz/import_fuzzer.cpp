// libFuzzer target: QM_Import on arbitrary bytes, the input's size choosing
// the host version and options (fuzz_import.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzimport::ImportAsHost(data, size, size);
  return 0;
}

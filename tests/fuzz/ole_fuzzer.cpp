// libFuzzer target: an embedded OLE object whose storage and picture (PNG,
// EMF or WMF) are the input (ole_input.h), imported as a host would, so that
// every mutation reaches the compound-file reader, the picture converters
// and the rebuild of the storage.
#include <cstddef>
#include <cstdint>

#include "fuzz_import.h"
#include "ole_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const oleinput::Bytes package = oleinput::Package(oleinput::Decode({data, size}));
  fuzzimport::ImportAsHost(package.data(), package.size(), size);
  return 0;
}

// The documents that the round-trip tests take through the filter.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The committed fixtures (the files of two independent producers and the
// sample), the readers' test packages, generated documents and the
// benchmark's shapes, each with a name for messages.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> RoundTripInputs();

}  // namespace testsupport

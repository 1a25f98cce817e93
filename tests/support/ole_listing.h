// Compound files checked by an independent reader: Debian's python3-olefile
// (run by /usr/bin/python3) lists the storages and streams of a file the
// filter wrote, and the list must be what the filter's own reader finds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Whether /usr/bin/python3 and its olefile module are there.
bool HaveIndependentOleReader();

// The storages ("path/") and streams ("path size crc32") of a compound
// file, one a line, sorted, as the independent reader lists them; its
// complaint when it refuses the file.
std::string IndependentOleListing(const std::vector<std::uint8_t>& file);

// The same list made by the filter's own reader; empty when it cannot open
// the file.
std::string OwnOleListing(const std::vector<std::uint8_t>& file);

// Checks that the independent reader opens `file` and lists what the
// filter's reader does (nothing is checked where it is missing).
void ExpectIndependentReaderAgrees(const std::vector<std::uint8_t>& file);

}  // namespace testsupport

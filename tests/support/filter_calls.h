// The filter's two calls made as a host makes them, and global blocks to
// hand it, for the benchmarks and the tests that run whole calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win_types.h"

namespace testsupport {

// A new moveable global block holding a copy of the bytes.
HGLOBAL GlobalBlockOf(const void* bytes, std::size_t size);
inline HGLOBAL GlobalBlockOf(const std::vector<std::uint8_t>& bytes) {
  return GlobalBlockOf(bytes.data(), bytes.size());
}
std::vector<std::uint8_t> GlobalBlockBytes(HGLOBAL block);

// The code of a call and the block it handed over (the import's result or
// the exported package; null when there is none). The caller frees it.
struct FilterCall {
  std::uint16_t code = 0;
  HGLOBAL block = nullptr;
};

// QM_Import of a package held in a global block, host version 1800, with a
// zero-filled parameter record of the same version, these option bits and
// this host window.
FilterCall ImportPackage(HGLOBAL package, std::uint32_t options = 0, HWND host_window = nullptr);

// QM_Import of a package in memory that ends where the readable region
// holding it ends, as ImportPackage calls it otherwise.
FilterCall ImportMemory(const void* package);

// QM_Export of a host document block into a new global block, with a
// parameter record that takes every page value from the document.
FilterCall ExportDocument(HGLOBAL document);

// A package imported (as ImportPackage does, with these options) and the
// result exported again (as ExportDocument does); empty when either call
// fails. The host block goes to `block` when that is given.
std::vector<std::uint8_t> RoundTripPackage(const std::vector<std::uint8_t>& package, std::uint32_t options = 0,
                                           std::vector<std::uint8_t>* block = nullptr);

}  // namespace testsupport

/*
 * Wraps QM_Import and QM_Export in calls that build the parameter records on the stack, and
 * converts byte vectors to global blocks and back. RoundTripPackage passes the imported host block
 * straight to the export. Handles in a FilterCall are raw, so each one received has to be freed,
 * whatever the code beside it says.
 */
#include "tests/support/filter_calls.h"

#include <array>
#include <cstring>

#include "foundation/entry/exports.h"
#include "foundation/entry/host_params.h"
#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"

namespace testsupport {

namespace {

constexpr std::uint16_t kHostVersion = 1800;

// Each caller leaves either `package` or `memory` null. Both records start zeroed, so a field not
// set here reads as 0. The block handle comes back in `slot` and can be read only after the call.
FilterCall Import(HGLOBAL package, const void* memory, std::uint32_t options, HWND host_window = nullptr) {
  std::array<std::uint8_t, ImportResultSlot::kSize> slot{};
  std::array<std::uint8_t, FilterParams::kSize> params{};
  le::PutU16(slot.data(), 0, kHostVersion);
  le::PutU16(params.data(), FilterParams::kHostVersion, kHostVersion);
  le::PutU32(params.data(), FilterParams::kOptions, options);
  le::PutPointer(params.data(), FilterParams::kHostWindow, host_window);
  FilterCall call;
  call.code = QM_Import(package, INVALID_HANDLE_VALUE, const_cast<void*>(memory), slot.data(), params.data(), nullptr);
  call.block = ImportResultSlot(slot.data()).Result();
  return call;
}

}  // namespace

HGLOBAL GlobalBlockOf(const void* bytes, std::size_t size) {
  HGLOBAL block = platform::GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  // An empty vector may have a null data pointer, which memcpy must not get even for 0 bytes.
  if (size) std::memcpy(platform::GlobalLock(block), bytes, size);
  platform::GlobalUnlock(block);
  return block;
}

std::vector<std::uint8_t> GlobalBlockBytes(HGLOBAL block) {
  const auto* p = static_cast<const std::uint8_t*>(platform::GlobalLock(block));
  std::vector<std::uint8_t> bytes;
  if (p) bytes.assign(p, p + platform::GlobalSize(block));
  platform::GlobalUnlock(block);
  return bytes;
}

FilterCall ImportPackage(HGLOBAL package, std::uint32_t options, HWND host_window) {
  return Import(package, nullptr, options, host_window);
}

FilterCall ImportMemory(const void* package) { return Import(nullptr, package, 0); }

FilterCall ExportDocument(HGLOBAL document) {
  std::array<std::uint8_t, FilterParams::kSize> params{};
  FilterParams record(params.data());
  // `record` writes into `params` itself, so these values reach QM_Export through params.data().
  record.SetLeftMargin(-1);
  record.SetTopMargin(-1);
  record.SetRightMargin(-1);
  record.SetBottomMargin(-1);
  record.SetBackground(FilterParams::kNoBackground);
  FilterCall call;
  std::uint32_t size = 0;
  call.code = QM_Export(document, INVALID_HANDLE_VALUE, &call.block, params.data(), &size);
  return call;
}

std::vector<std::uint8_t> RoundTripPackage(const std::vector<std::uint8_t>& package, std::uint32_t options,
                                           std::vector<std::uint8_t>* block) {
  HGLOBAL input = GlobalBlockOf(package);
  const FilterCall imported = ImportPackage(input, options);
  platform::GlobalFree(input);
  if (imported.code != 0) {
    // Frees a block that came with a failure code; `*block` then stays untouched.
    if (imported.block) platform::GlobalFree(imported.block);
    return {};
  }
  // Copied before the export, so the caller has the host block even when the export fails.
  if (block) *block = GlobalBlockBytes(imported.block);
  const FilterCall exported = ExportDocument(imported.block);
  platform::GlobalFree(imported.block);
  std::vector<std::uint8_t> bytes;
  if (exported.code == 0) bytes = GlobalBlockBytes(exported.block);
  if (exported.block) platform::GlobalFree(exported.block);
  return bytes;
}

}  // namespace testsupport

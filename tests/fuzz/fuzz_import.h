// The import as the fuzz targets call it: the bytes in a host's global
// block, with a parameter record that asks for the title. An odd `variant`
// imports for host version 1500, an even one for 1800, so that both shapes of
// the section data (and both ways of writing vertical merges) are written;
// every other pair of variants also asks for the fields the host keeps as
// field marks and for hyperlink fields as links.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/entry/exports.h"
#include "foundation/entry/host_params.h"
#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"
#include "tests/support/filter_calls.h"

namespace fuzzimport {

inline void ImportAsHost(const std::uint8_t* data, std::size_t size, std::size_t variant) {
  HGLOBAL input = testsupport::GlobalBlockOf(data, size);
  if (!input) return;
  const std::uint16_t version = (variant & 1) != 0 ? 1500 : 1800;
  std::uint8_t slot[ImportResultSlot::kSize] = {};
  le::PutU16(slot, 0, version);
  std::uint8_t params[FilterParams::kSize] = {};
  le::PutU16(params, FilterParams::kHostVersion, version);
  const std::uint32_t options =
      FilterParams::kOptionTitle |
      ((variant & 2) != 0 ? FilterParams::kOptionFieldKeywords | FilterParams::kOptionField : 0);
  le::PutU32(params, FilterParams::kOptions, options);
  QM_Import(input, INVALID_HANDLE_VALUE, nullptr, slot, params, nullptr);
  platform::GlobalFree(input);
  if (HGLOBAL result = le::Pointer(slot, 0)) platform::GlobalFree(result);
  if (HGLOBAL title = FilterParams(params).Title()) platform::GlobalFree(title);
}

}  // namespace fuzzimport

// The listing of a host document block for `qmhost dump`: the header, each
// text block with its text, records and sections, the object list, the
// document information and the page formats with their stories, one item a
// line. A text frame's embedded block is listed inside its object.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

// Lists `block` on `out`. Returns 0, or the code of a malformed block after
// a last line "error: code N at offset M" that says where reading stopped.
int DumpHostBlock(std::span<const std::uint8_t> block, std::FILE* out);

// Edits of a finished host text block that the commit of anchored objects
// makes: a new anchored-object record, the block's string list. Each edit
// re-reads the block's framing, moves the bytes after the insertion point
// and keeps the table area size and the section flags in step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/hostblock/string_pool.h"
#include "foundation/util/byte_buffer.h"

// Adds a zero-filled anchored-object record of `size` bytes at the end of
// the block's anchored-object section, creating the section (flag 0x40, a
// count of 1) where it stands in the block when it is missing. Returns the
// record's offset in the block; 0 (none) for a size of 60 or less.
std::size_t AddHostObjectRecord(CFByteBuffer& block, std::uint32_t size);

// Adds the block's strings (section 0x100) to `pool`; returns their number.
std::uint32_t LoadBlockStrings(const CFByteBuffer& block, CFStringPool& pool);

// Replaces the block's string section by the strings of `pool`: created
// when missing, removed (flag cleared) when the pool is empty.
void RewriteBlockStrings(CFByteBuffer& block, const CFStringPool& pool);

// Adds `name` to the block's string list and returns its 1-based id there.
std::uint32_t AddBlockObjectName(CFByteBuffer& block, std::u16string_view name);

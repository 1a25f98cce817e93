// What a text store and its block writer read of their owner, the import
// filter object: the host feature mask, the block flag word, the section
// ranges of the main story and the object-name string pool.
//
// CFImport implements CFTextStoreOwner, so that the text store (and the
// table tracker inside it) does not depend on the whole import class; tests
// give a store a small owner of their own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/hostblock/string_pool.h"
#include "foundation/util/byte_cursor.h"
#include "import/drawings/drawing_records.h"

// Bits of the host feature mask, which the import derives from the host
// version (0x3F below 1500, 0xFF from 1500, 0x7FF from 1600, 0x3FFF from
// 1700, 0xFFFF at 1800).
inline constexpr std::uint32_t kFeatureCellVerticalAlignment = 0x1;  // other than top
inline constexpr std::uint32_t kFeatureVerticalMerges = 0x4;
inline constexpr std::uint32_t kFeatureRowNoBreak = 0x8;        // rows that must not break, row heights
inline constexpr std::uint32_t kFeatureSectionGeometry = 0x10;  // anchored objects against their own section
inline constexpr std::uint32_t kFeatureListStrings = 0x40;      // list prefix and suffix strings
inline constexpr std::uint32_t kFeatureColumnBreaks = 0x80;
inline constexpr std::uint32_t kFeatureObjectNames = 0x100;
inline constexpr std::uint32_t kFeatureHeaderRows = 0x200;          // repeated header rows
inline constexpr std::uint32_t kFeaturePageBorders = 0x400;         // the page-border block of a section
inline constexpr std::uint32_t kFeatureCellFormatTails = 0x800;     // border colours, cell format bytes 28..79
inline constexpr std::uint32_t kFeatureMergedCells = 0x1000;        // horizontal merges kept; level-3 tables
inline constexpr std::uint32_t kFeatureJoinedRows = 0x2000;         // vertical merges joined; level-3 tables
inline constexpr std::uint32_t kFeatureZOrder = 0x4000;             // z-order renumbering, wrap of unwrapped objects
inline constexpr std::uint32_t kFeatureTransparentFrames = 0x8000;  // unfilled text frames transparent

// The block flag word: the section flags that every written text block
// starts from. The import sets kBlockFlagsAtStart at construction; the list
// numbering adds the paragraph format extensions (0x4), and the styles may
// take the run and paragraph extensions (0x8, 0x10) away. The block writer
// takes only these four bits from the word and adds the sections it writes
// itself.
inline constexpr std::uint16_t kBlockFlagsAtStart = 0x19;
inline constexpr std::uint16_t kBlockFlagsFromOwner = 0x1 | 0x4 | 0x8 | 0x10;

// A section's range of text positions in the main story: its 1-based section
// number (which is also its page-format number in the result), its first
// position and its last position (0 while the section is open). The block
// writer consumes the ranges that fall into its block and rebases the others,
// so that positions always refer to the text not yet written.
struct SECTION_RANGE {
  std::uint32_t section = 0;
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  friend bool operator==(const SECTION_RANGE&, const SECTION_RANGE&) = default;
};

class CFTextStoreOwner {
 public:
  virtual std::uint32_t HostFeatureMask() const = 0;
  virtual std::uint16_t BlockFlagWord() const = 0;
  // The section ranges of the main story; empty for every other story.
  virtual std::vector<SECTION_RANGE>& SectionRanges() = 0;
  // The pool of object names and list strings (1-based ids).
  virtual const CFStringPool& ObjectNamePool() const = 0;

  // The object records of a block's in-line pictures (the picture writer).
  // An owner without one refuses a store that holds pictures (CFError 9).
  //
  // The exact bytes WriteHostObjectTable will write for `pictures`, with the
  // 20-byte (short) or 60-byte (long) prefix; `named` (when given) tells
  // whether the object names go into the block (host feature 0x100 and a
  // picture with a name id).
  virtual std::uint32_t SizeHostObjectTable(std::span<PICTURE_RECORD> pictures, bool* named, bool long_prefix);
  // One object record per picture, in order; returns the bytes written.
  virtual std::uint32_t WriteHostObjectTable(CFByteWriter& out, std::span<PICTURE_RECORD> pictures,
                                             bool long_prefix);
  // One 42-byte object-extension entry per picture, holding its name id.
  virtual void SetHostObjectNameIds(CFByteWriter& out, std::span<const PICTURE_RECORD> pictures);
  // The pictures' name ids become ids in the block's string list `pool`.
  virtual void PoolPictureNames(std::span<PICTURE_RECORD> pictures, CFStringPool& pool);

 protected:
  CFTextStoreOwner() = default;
  CFTextStoreOwner(const CFTextStoreOwner&) = default;
  CFTextStoreOwner& operator=(const CFTextStoreOwner&) = default;
  ~CFTextStoreOwner() = default;
};

// The drawing records that travel with a story: a picture or embedded object
// of its text (PICTURE_RECORD), the place where a shape is anchored
// (ANCHOR_ENTRY) and a finished host text block with the anchors of its
// shapes (PARAGRAPH_RECORD).
//
// The drawing readers fill pictures and anchors into the current text store;
// the block writer files each text block it writes as a PARAGRAPH_RECORD and
// moves the store's anchors into it. The shape records, the OLE object
// records and the drawing state come with the drawing readers; so does the
// shape that each PARAGRAPH_RECORD carries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/object_records.h"
#include "foundation/util/byte_buffer.h"
#include "foundation/util/le_bytes.h"

// The placeable header of a Windows metafile, in its file layout.
inline constexpr std::uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;
inline constexpr std::size_t kPlaceableHeaderSize = 22;

// Picture flags.
inline constexpr std::uint32_t kPictureMoveLocked = 0x8;
inline constexpr std::uint32_t kPictureResizeLocked = 0x10;
inline constexpr std::uint32_t kPictureMissing = 0x20;           // no picture ("Unknown Format")
inline constexpr std::uint32_t kPictureNamePooled = 0x80;        // name added to the host string list
inline constexpr std::uint32_t kPicturePlaceableHeader = 0x400;  // the bytes start with a placeable header

// The linked file name of a record without a picture.
inline constexpr std::u16string_view kUnknownPictureName = kMissingPictureName;

// Which relationship attributes of a picture reference name its source.
enum PICTURE_SOURCE : int {
  PICTURE_SOURCE_EMBED = 0,   // r:embed, a part of the package
  PICTURE_SOURCE_LINK = 1,    // r:link, an external file
  PICTURE_SOURCE_EITHER = 2,  // r:id, whichever its relationship names
};

// Picture kinds.
inline constexpr std::int32_t kPictureKindPicture = 0;
inline constexpr std::int32_t kPictureKindOleStorage = 2;

// One in-line picture or embedded object, or the picture of an anchored
// shape. A value-initialised record holds the defaults.
struct PICTURE_RECORD {
  PICTURE_RECORD() { le::PutU32(placeable_header.data(), 0, kPlaceableMetafileKey); }

  std::u16string part_name;    // the package part with the picture; empty when none or missing
  std::int32_t format = -1;    // CONTENT_TYPE of the part (an image type), -1 not recognised
  std::int32_t scale_x = 100;  // percent
  std::int32_t scale_y = 100;
  std::int32_t name_id = 0;                                           // 1-based in the object-name pool, 0 none
  std::array<std::uint8_t, kPlaceableHeaderSize> placeable_header{};  // key preset, the rest 0
  std::u16string linked_file;   // target of an external picture, resolved to a path
  CFByteBuffer data;            // the rebuilt storage of an embedded object
  std::uint32_t data_size = 0;  // bytes of the picture part or of the storage
  std::int32_t kind = kPictureKindPicture;
  std::int32_t text_position = 0;  // of the object character, or of the anchor
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t ole_record = 0;  // 1-based OLE object record, 0 none
  std::uint32_t flags = 0;      // kPicture*
};

// Anchor flags.
inline constexpr std::int32_t kAnchorDone = 0x1;        // done or skipped
inline constexpr std::int32_t kAnchorPagePlaced = 0x2;  // positioned against the page or margin

// Where a shape is anchored in a story.
struct ANCHOR_ENTRY {
  std::int32_t reserved = 0;
  std::int32_t section = 0;  // index of the section current when the anchor was filed
  std::int32_t text_position = 0;
  std::int32_t shape = 0;  // 1-based in the shape list, 0 none
  std::int32_t flags = 0;  // kAnchor*
};

// A picture record back to the defaults: its strings and data emptied.
void ResetPictureRecord(PICTURE_RECORD* record);
// The assignment that appends a picture to a list: `target` becomes a copy
// of `source` sharing its data buffer, and `source` is left a plain picture
// (kind 0), so that an OLE storage belongs to one record only.
void MovePictureRecord(PICTURE_RECORD* target, PICTURE_RECORD* source);
// Marks a record as having no picture: its linked file name becomes
// "Unknown Format" and flag 0x20 is set.
void SetUnknownPictureName(PICTURE_RECORD* record);

// One finished host text block and the anchors of the shapes anchored in it.
// Copying shares the block's bytes (copy on write).
struct PARAGRAPH_RECORD {
  CFByteBuffer block;  // the text block's bytes
  std::int32_t reserved = 0;
  std::vector<ANCHOR_ENTRY> anchors;
};

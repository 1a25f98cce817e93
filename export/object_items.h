// The objects that the export collects from the host document before any
// story is written: pictures, OLE objects and text frames, each an item
// allocated zero-filled on the filter heap. Every item begins with the
// common fields of OBJECT_ITEM; its class says which item it is, and items
// are destroyed by their class.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/entry/heap.h"
#include "foundation/hostblock/host_record.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/package/part_uri.h"
#include "foundation/package/relationship_id.h"
#include "foundation/util/byte_buffer.h"
#include "foundation/vocabulary/vocabulary_types.h"

// OBJECT_ITEM::item_class.
enum ObjectItemClass : std::int32_t {
  kItemOther = -1,  // nothing is written for it
  kItemPicture = 0,
  kItemTextFrame = 1,
  kItemOle = 2,
};

struct OBJECT_ITEM {
  // The 60-byte anchored-object prefix (HOST_ANCHORED_OBJECT), copied for an
  // anchored record and converted for one in the text.
  HostBytes<HOST_ANCHORED_OBJECT<const std::uint8_t>::kSize> header;
  std::uint8_t anchored = 0;
  std::uint8_t page_frame = 0;
  std::int32_t section = 0;  // 0 the main text, else the 1-based section of its header or footer
  std::int32_t slot = -1;    // -1 the main text, else 1..5
  std::uint32_t block = 0;   // the text block of its story (0-based) that holds it
  std::uint32_t name_id = 0;  // in the export's object-name pool
  std::uint32_t rank = 0;     // z-order rank, 0 none
  std::int32_t item_class = kItemOther;

  HOST_ANCHORED_OBJECT<std::uint8_t> Header() { return HOST_ANCHORED_OBJECT(header.RecordBytes()); }
  HOST_ANCHORED_OBJECT<const std::uint8_t> Header() const { return HOST_ANCHORED_OBJECT(header.RecordBytes()); }
};

struct PICTURE_ITEM : OBJECT_ITEM {
  CFRIdOwner ids{1};          // the picture's relationship
  std::u16string linked_file;  // empty for an embedded picture
  PART_URI target;             // the media part, or the linked file
};

struct OLE_ITEM : OBJECT_ITEM {
  CFRIdOwner ids{2};  // 0 the presentation picture, 1 the embedding
  PART_URI image;
  PART_URI embedding;
  std::u16string prog_id;
};

using ObjectItemList = std::vector<OBJECT_ITEM*>;

struct FRAME_ITEM : OBJECT_ITEM {
  const std::uint8_t* block = nullptr;  // the embedded host document block
  std::size_t block_size = 0;           // its bytes: every read of it stays within them
  std::uint32_t block_count = 0;        // text blocks
  const std::uint8_t* first_block = nullptr;
  const std::uint8_t* doc_info = nullptr;  // its HOST_DOC_INFO
  std::uint32_t doc_info_size = 0;
  ObjectItemList anchored_items;  // always empty
  ObjectItemList inline_items;    // the objects in the frame's text
};

// A new item of type T, zero-filled on the filter heap.
template <class T>
T* NewObjectItem() {
  void* block = MemAlloc(sizeof(T));
  try {
    return ::new (block) T();
  } catch (...) {
    MemFree(block);
    throw;
  }
}

// Destroys an item by its class (a frame's own items with it): an item of
// class kItemOther must be a plain OBJECT_ITEM. Null does nothing.
void DestroyObjectItem(OBJECT_ITEM* item);

// Destroys the items of a list and empties it.
void DestroyObjectItems(ObjectItemList& items);

// Owns an item until it is appended to a list.
struct ObjectItemDeleter {
  void operator()(OBJECT_ITEM* item) const { DestroyObjectItem(item); }
};
using ObjectItemPtr = std::unique_ptr<OBJECT_ITEM, ObjectItemDeleter>;

// Appends `item` to `list`, which then owns it.
void AppendObjectItem(ObjectItemList& list, ObjectItemPtr& item);

// The common fields start empty (slot -1, class -1); then each gives its
// class. An item made by NewObjectItem is passed in.
void InitObjectItem(OBJECT_ITEM& item);
void InitPictureItem(PICTURE_ITEM& item);
void InitOleItem(OLE_ITEM& item);
void InitFrameItem(FRAME_ITEM& item);

// Releases a frame item's child items (by their class) and empties its
// lists; ResetFrameItem also clears all its fields (class 1 stays).
void FreeFrameItemChildren(FRAME_ITEM& item);
void ResetFrameItem(FRAME_ITEM& item);
void DestroyFrameItem(FRAME_ITEM* item);

// The 60-byte item header of an object in the text: kind (0 becomes
// 0x8000), width, height, flags and data size from the prefix; both scales
// from the prefix's word at 14 when it is not 0, else from its two scale
// words; name id and transparency from the extension entry (null: none);
// everything else 0.
void InlineObjectToItemHeader(HOST_ANCHORED_OBJECT<std::uint8_t> header, HOST_INLINE_OBJECT<const std::uint8_t> prefix,
                              HOST_OBJECT_EXTENSION<const std::uint8_t> extension);

// The item header of the document's page object, from its record of
// `record_bytes` bytes (prefix and data). The z-order and transparency
// that a long head places near the end of the record must lie within it:
// CFError 9 otherwise.
void PageObjectToItemHeader(HOST_ANCHORED_OBJECT<std::uint8_t> header, HOST_LIST_OBJECT<const std::uint8_t> record,
                            std::uint64_t record_bytes);

// The content type and part extension of a picture's type letters (up to
// four bytes, ended by a 0 byte, compared in lower case); -1 for a type
// that is not recognised (the extension is then empty).
CONTENT_TYPE PictureTypeFromLetters(const std::uint8_t letters[4], std::u16string_view* extension);

// A linked picture's file name after its last backslash; empty for an
// embedded picture.
void GetLinkedFileName(const PICTURE_ITEM& item, std::u16string& name);

// Finds the document information of a frame's embedded block: after its
// object list when it has one, else after its last text block. It is
// usable when its size is at least 48 and lies within the block, its
// header size is at least 48 and header size + title bytes + path bytes +
// style count do not exceed its size. On success the item holds the
// record (HOST_DOC_INFO) and its size; otherwise null and false.
bool FindFrameDocInfo(FRAME_ITEM& item);

// The collection of the document's objects before any story is written:
// the page object becomes the page frame; every object record of the
// headers, footers and main text becomes an item in one of four lists; the
// pictures' bytes go into media parts and the OLE objects' presentations
// and storages into their parts (see object_media.cpp), each with the
// relationship ids under which the markup will refer to them.
//
// Object records are untrusted: the block cursor has checked that each
// record lies within its block; everything read inside a record's data is
// checked against the record's data size first (CFError 9 otherwise).
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "export/export_filter.h"
#include "export/object_media.h"
#include "foundation/entry/error.h"
#include "foundation/hostblock/doc_info.h"
#include "foundation/hostblock/record_list.h"
#include "foundation/util/byte_cursor.h"
#include "foundation/vocabulary/package_names.h"
#include "platform/codepage.h"

namespace {

using Anchored = HOST_ANCHORED_OBJECT<const std::uint8_t>;
using Inline = HOST_INLINE_OBJECT<const std::uint8_t>;
using PictureHeader = HOST_PICTURE_HEADER<const std::uint8_t>;
using BlockHeader = HOST_BLOCK_HEADER<const std::uint8_t>;
using ListObject = HOST_LIST_OBJECT<const std::uint8_t>;
using DocInfo = HOST_DOC_INFO<const std::uint8_t>;

// The picture sub-header and the gap word: the data of a picture without
// bytes.
constexpr std::uint32_t kPictureFrameBytes = PictureHeader::kSize + 2;
// A page record whose data is no longer than a block header is passed over, so CollectPageObject
// reads the embedded header only from data that can hold it.
constexpr std::uint32_t kPageObjectMinData = BlockHeader::kSize;
constexpr std::uint32_t kPageObjectLongHead = 44;  // heads this long carry z-order and transparency
constexpr std::int32_t kTopmostZOrder = 2147483647;
// Subtracted from a page object's stored y, and also the y given to a page frame that would begin
// at or below the page's end.
constexpr std::int32_t kPageFrameTop = 567;
// In documents of a lower host version the name ids are ignored and the objects stay unnamed.
constexpr int kNamedObjectsVersion = 1510;
constexpr std::uint16_t kYIsTop = 0x1000;  // page object: y is the u16 at 10 as it stands

constexpr std::int32_t kLastSlot = 5;

// Text frames inside text frames: at most this many levels.
constexpr std::uint32_t kMaxFrameNesting = 8;

// One row of the lookup table. PictureTypeFromLetters searches it by halves, so a new row must go
// in at its sorted place or it may not be found.
struct PictureType {
  std::string_view letters;
  std::u16string_view extension;
  CONTENT_TYPE type;
};
// Sorted by letters.
constexpr PictureType kPictureTypes[] = {
    {"bmp", u"bmp", CT_xBmp}, {"emf", u"emf", CT_xEmf}, {"gif", u"gif", CT_gif},
    {"jpeg", u"jpg", CT_jpeg}, {"jpg", u"jpg", CT_jpeg}, {"png", u"png", CT_png},
    {"tif", u"tif", CT_tiff},  {"tiff", u"tif", CT_tiff}, {"wmf", u"wmf", CT_xWmf},
};

// A 32-bit field moved by `by`, wrapping as the field does rather than
// overflowing.
std::int32_t Offset(std::int32_t value, std::int64_t by) {
  // The sum is made in 64 bits and cut to 32 through the unsigned type: 2147483647 moved by 1
  // gives -2147483648, with no signed overflow on the way.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value) + by));
}

}  // namespace

// ---------------------------------------------------------------------------
// Item headers, picture types, names and frame information.

void InlineObjectToItemHeader(HOST_ANCHORED_OBJECT<std::uint8_t> header, Inline prefix,
                              HOST_OBJECT_EXTENSION<const std::uint8_t> extension) {
  // CollectObjects reuses one header buffer for all records of a block. Without the clearing, an
  // object that has no extension entry would keep the name id and transparency of the one before
  // it.
  std::memset(header.RecordBytes(), 0, Anchored::kSize);
  header.SetKind(prefix.Kind() == kObjectPictureOld ? std::uint16_t{kObjectPicture} : prefix.Kind());
  header.SetWidth(prefix.Width());
  header.SetHeight(prefix.Height());
  if (prefix.Scale() != 0) {
    header.SetScaleX(prefix.Scale());
    header.SetScaleY(prefix.Scale());
  } else {
    header.SetScaleX(prefix.ScaleX());
    header.SetScaleY(prefix.ScaleY());
  }
  header.SetFlags(prefix.Flags());
  header.SetDataSize(prefix.DataSize());
  // Without an entry the name id stays 0, which CollectObject takes as no name.
  if (extension) {
    header.SetNameId(extension.NameId());
    header.SetTransparency(extension.Transparency());
  }
}

// Builds the same 60-byte header that anchored records bring with them, so the page frame can be
// handled like any anchored item. The caller must have walked the record, since the fixed fields
// are read here without a check.
void PageObjectToItemHeader(HOST_ANCHORED_OBJECT<std::uint8_t> header, ListObject record, std::uint64_t record_bytes) {
  const std::uint8_t* p = record.RecordBytes();
  std::memset(header.RecordBytes(), 0, Anchored::kSize);
  header.SetKind(record.Kind() == kObjectPictureOld ? std::uint16_t{kObjectPicture} : record.Kind());
  header.SetWrapMode(record.WrapMode());
  header.SetX(record.X());
  header.SetWidth(record.Width());
  header.SetHeight(record.Height());
  header.SetScaleX(record.ScaleX());
  header.SetScaleY(record.ScaleY());
  header.SetFlags(record.Flags());
  // The item's data size leaves out the head that the record's own size counts. The page frame's
  // block_size is still taken from the record's full data size.
  const std::uint32_t data_size = record.DataSize() - record.HeaderValue();
  header.SetDataSize(data_size);
  // Both forms of y start at byte 10. With the flag it is an unsigned 16-bit value used unchanged;
  // without it, a signed 32-bit value measured from another origin, so a stored 1567 becomes 1000.
  header.SetY((record.Flags() & kYIsTop) ? le::U16(p, 10) : Offset(le::I32(p, 10), -kPageFrameTop));
  if (record.HeaderValue() >= kPageObjectLongHead) {
    // The two fields follow the data, so their place depends on its size: with a data size of 1044
    // and a head of 44, data_size is 1000, the z-order lies at 1048 and the transparency at 1052,
    // and the record needs at least 1054 bytes. The 64-bit sums cannot wrap for a huge size.
    const std::uint64_t z_at = 48 + static_cast<std::uint64_t>(data_size);
    const std::uint64_t transparency_at = 52 + static_cast<std::uint64_t>(data_size);
    if (z_at + 4 > record_bytes || transparency_at + 2 > record_bytes) ThrowFilterError(FILTER_INTERNAL);
    header.SetZOrder(le::I32(p, static_cast<std::size_t>(z_at)));
    header.SetTransparency(le::U16(p, static_cast<std::size_t>(transparency_at)));
  }
}

// The letters need no terminator when all four are used, as in "jpeg", hence the bound of 4 in the
// loop. "JPG" and a 0 byte give the key "jpg", which finds extension jpg and CT_jpeg.
CONTENT_TYPE PictureTypeFromLetters(const std::uint8_t letters[4], std::u16string_view* extension) {
  char lower[4];
  std::size_t n = 0;
  while (n < 4 && letters[n] != 0) {
    const std::uint8_t c = letters[n];
    lower[n++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  const std::string_view key(lower, n);
  const auto* end = std::end(kPictureTypes);
  const auto* row = std::lower_bound(std::begin(kPictureTypes), end, key,
                                     [](const PictureType& r, std::string_view k) { return r.letters < k; });
  // The search gives the first row that is not less than the key, which need not be a match: "jpx"
  // lands on the row of "png", and "zzz" on the end.
  if (row == end || row->letters != key) {
    if (extension) *extension = {};
    return -1;
  }
  if (extension) *extension = row->extension;
  return row->type;
}

// The search runs from the end, so "pics\old\a.png" gives "a.png". A name without a backslash is
// kept whole, and one that ends in a backslash gives an empty name.
void GetLinkedFileName(const PICTURE_ITEM& item, std::u16string& name) {
  const std::u16string_view file = item.linked_file;
  const std::size_t slash = file.rfind(u'\\');
  name.assign(slash == std::u16string_view::npos ? file : file.substr(slash + 1));
}

// Reaches the record by walking over what lies before it, as the block header holds no offset that
// is used for it here. Both fields are cleared first and set after the last check, so a failed
// search leaves no pointer from an earlier one.
bool FindFrameDocInfo(FRAME_ITEM& item) {
  item.doc_info = nullptr;
  item.doc_info_size = 0;
  if (!item.block || item.block_size < BlockHeader::kSize) return false;
  const BlockHeader header(item.block);
  CFByteReader in(item.block, item.block_size);
  try {
    if (header.ObjectCount() != 0) {
      in.Seek(header.ObjectListOffset());
      WalkRecords<HOST_LIST_OBJECT>(in, header.ObjectCount());
    } else {
      in.Seek(header.FirstBlockOffset());
      CFHostBlock cursor;
      // The blocks are attached merely to move the reader past them; their contents are not used.
      for (std::uint32_t i = 0; i < header.TextBlockCount(); ++i) cursor.Attach(in);
    }
    // Four bytes are passed over, then comes the size, which counts from the byte after itself;
    // that is why it is compared with what remains once it has been read.
    in.Skip(4);
    const std::uint32_t size = in.U32();
    if (size < DocInfo::kSize || size > in.Remaining()) return false;
    const DocInfo info(in.Here());
    // Added in 64 bits so that large lengths cannot wrap to a small sum. Each style counts as one
    // byte here: 48 + 20 + 30 + 2 styles make 100, which just fits a size of 100.
    const std::uint64_t used = static_cast<std::uint64_t>(info.HeaderSize()) + info.TitleBytes() + info.PathBytes() +
                               info.StyleCount();
    if (info.HeaderSize() < DocInfo::kSize || used > size) return false;
    item.doc_info = in.Here();
    item.doc_info_size = size;
    return true;
  } catch (const CFError&) {
    // A read or seek outside the block ends here, and the caller decides what it means: a text
    // frame without the record is an error, a page frame goes without its stroke correction.
    return false;
  }
}

// ---------------------------------------------------------------------------
// The collection.

void CFExport::CollectDocumentObjects() {
  ResetFrameItem(page_frame_);
  // Must follow the reset, which sets this mark back to 0.
  page_frame_.page_frame = 1;
  CollectPageObject();

  for (std::size_t s = 0; s < sections_.size(); ++s) {
    for (unsigned kind = 0; kind < kSectionStoryCount; ++kind) {
      const std::span<const std::uint8_t> story = sections_[s].stories[kind];
      if (story.empty()) continue;
      CFHostBlock cursor;
      cursor.Attach(story.data(), story.size(), CFHostBlock::kCollectStrings);
      // Sections are numbered from 1 because 0 stands for the main text in an item.
      const auto section = static_cast<std::int32_t>(s + 1);
      CollectObjects(cursor, header_inline_, section, kSectionSlotOf[kind], 0, false, false);
      CollectObjects(cursor, header_anchored_, section, kSectionSlotOf[kind], 0, true, false);
    }
  }

  const BlockHeader header(header_.RecordBytes());
  CFHostBlock cursor;
  for (std::uint32_t i = 0; i < header.TextBlockCount(); ++i) {
    if (i == 0) {
      AttachHostBlock(cursor, header.FirstBlockOffset(), CFHostBlock::kCollectStrings);
    } else {
      // Later blocks get no address of their own, so they must be attached in order and on the
      // same cursor.
      cursor.Attach(nullptr, 0, CFHostBlock::kCollectStrings);
    }
    CollectObjects(cursor, main_inline_, 0, -1, i, false, false);
    CollectObjects(cursor, main_anchored_, 0, -1, i, true, false);
  }

  // page_frame_.anchored is set when CollectPageObject has accepted a page object, so a document
  // with nothing but a page frame is ranked too.
  const bool collected = !main_inline_.empty() || !header_inline_.empty() || !main_anchored_.empty() ||
                         !header_anchored_.empty() || page_frame_.anchored;
  if (collected) RankObjectsByZOrder();

  // The body loop meets anchored objects in the order of their stories,
  // blocks and anchors, whatever the order of their records.
  auto by_place = [](const OBJECT_ITEM* a, const OBJECT_ITEM* b) {
    // Section 1, slot 2, anchor 90 comes before section 1, slot 3, anchor 10. In the main text
    // section and slot are equal for all items, so block and anchor decide; items with the same
    // anchor keep the order of their records, as the sort is stable.
    if (a->section != b->section) return a->section < b->section;
    if (a->slot != b->slot) return a->slot < b->slot;
    if (a->block != b->block) return a->block < b->block;
    return a->Header().AnchorPosition() < b->Header().AnchorPosition();
  };
  std::stable_sort(main_anchored_.begin(), main_anchored_.end(), by_place);
  std::stable_sort(header_anchored_.begin(), header_anchored_.end(), by_place);
}

// Goes through the document's object list until a page object with text is found; that one becomes
// the page frame and the rest of the list is not read.
void CFExport::CollectPageObject() {
  const BlockHeader header(header_.RecordBytes());
  if (header.ObjectCount() == 0) return;
  CFByteReader in(host_, host_size_);
  in.Seek(header.ObjectListOffset());
  for (std::uint32_t i = 0; i < header.ObjectCount(); ++i) {
    const std::uint8_t* at = in.Here();
    // Walking a single record checks it and moves the reader on, so the start must be noted before
    // the call.
    const std::uint64_t bytes = WalkRecords<HOST_LIST_OBJECT>(in, 1);
    const ListObject record(at);
    if (record.Kind() != kObjectPage || record.DataSize() <= kPageObjectMinData) continue;
    const std::uint8_t* data = record.Data();
    const BlockHeader embedded(data);
    // A page object without text blocks makes no frame, and the search goes on. The mark is set
    // again because the reset clears it.
    if (embedded.TextBlockCount() == 0) {
      ResetFrameItem(page_frame_);
      page_frame_.page_frame = 1;
      continue;
    }
    if (embedded.FirstBlockOffset() > record.DataSize()) ThrowFilterError(FILTER_INTERNAL);
    // These point into the host document's bytes and are not copies, so those bytes must outlive
    // the page frame.
    page_frame_.block = data;
    page_frame_.block_size = record.DataSize();
    page_frame_.block_count = embedded.TextBlockCount();
    page_frame_.first_block = data + embedded.FirstBlockOffset();
    HOST_ANCHORED_OBJECT<std::uint8_t> frame = page_frame_.Header();
    PageObjectToItemHeader(frame, record, bytes);

    // The flag records that the document itself gives a z-order, so this is tested before the
    // substitute is put in. A page frame without one goes to the top.
    if (frame.ZOrder() != 0) {
      flags_ |= kZOrderRanks;
    } else {
      frame.SetZOrder(kTopmostZOrder);
    }

    // The document's own page size and margins are the fallback; the first page format, if there
    // is one, replaces them. The margins are in the order left, top, right, bottom.
    std::uint32_t width = page_width_, height = page_height_;
    std::int32_t margins[4] = {left_margin_, top_margin_, right_margin_, bottom_margin_};
    if (!page_formats_.empty()) PageGeometry(page_formats_.front(), &width, &height, margins);
    // Signed 64-bit copies keep the comparisons right for a negative x or y, which against an
    // unsigned width would count as huge.
    const std::int64_t page_width = width, page_height = height;
    if (frame.Y() >= page_height) frame.SetY(kPageFrameTop);
    if (frame.X() >= page_width) frame.SetX(margins[0]);
    // The frame may not be larger than the area between the margins: a page 11906 wide with
    // margins of 1134 on both sides leaves 9638, and a wider frame is cut to that.
    const std::int64_t room_x = page_width - margins[0] - margins[2];
    const std::int64_t room_y = page_height - margins[1] - margins[3];
    if (frame.Width() > room_x) frame.SetWidth(static_cast<std::int32_t>(room_x));
    if (frame.Height() > room_y) frame.SetHeight(static_cast<std::int32_t>(room_y));

    if (FindFrameDocInfo(page_frame_)) {
      const std::int32_t weight = DocInfo(page_frame_.doc_info).FrameStrokeWeight();
      if (weight != 0) {
        // The position moves in by half the stroke, rounded down, and the size shrinks by half,
        // rounded up. A weight of 15 adds 7 to x and takes 8 from the width, so the two parts add
        // up to the whole weight.
        frame.SetX(Offset(frame.X(), weight / 2));
        frame.SetY(Offset(frame.Y(), weight / 2));
        frame.SetWidth(Offset(frame.Width(), -((weight + 1) / 2)));
        frame.SetHeight(Offset(frame.Height(), -((weight + 1) / 2)));
      }
    }
    page_frame_.anchored = 1;
    return;
  }
}

void CFExport::CollectObjects(const CFHostBlock& block, ObjectItemList& list, std::int32_t section,
                              std::int32_t slot, std::uint32_t block_index, bool anchored, bool nested_frame) {
  // Anchored objects inside a text frame are not collected, which keeps FRAME_ITEM::anchored_items
  // empty.
  if (anchored && nested_frame) return;
  // Objects of a story that no section holds are not collected.
  if (static_cast<std::int64_t>(section) > static_cast<std::int64_t>(section_count_) ||
      (section != 0 && (slot < 0 || slot > kLastSlot)))
    return;

  // One buffer serves the whole loop, as CollectObject copies it into the item.
  HostBytes<Anchored::kSize> header;
  if (anchored) {
    for (const Anchored record : block.AnchoredObjects()) {
      std::memcpy(header.RecordBytes(), record.RecordBytes(), Anchored::kSize);
      if (record.ZOrder() != 0) flags_ |= kZOrderRanks;
      CollectObject(block, header, record.Data(), list, section, slot, block_index, true);
    }
    return;
  }
  // Extension entries are matched to the inline objects by position, so the index must advance
  // with each record, whatever becomes of the object.
  const bool extensions = block.HasSection(kSectionObjectExtensions);
  std::uint32_t index = 0;
  for (const Inline record : block.Objects()) {
    HOST_OBJECT_EXTENSION<const std::uint8_t> extension;
    if (extensions) extension = block.ObjectExtension(index);
    InlineObjectToItemHeader(HOST_ANCHORED_OBJECT<std::uint8_t>(header.RecordBytes()), record, extension);
    CollectObject(block, header, record.Data(), list, section, slot, block_index, false);
    ++index;
  }
}

// Creates the item that suits the object's kind, fills the common fields and passes the data to
// the collector for its class. By now the header has the same form for inline and anchored
// objects.
void CFExport::CollectObject(const CFHostBlock& block, const HostBytes<60>& header, const std::uint8_t* data,
                             ObjectItemList& list, std::int32_t section, std::int32_t slot, std::uint32_t block_index,
                             bool anchored) {
  const Anchored view(header.RecordBytes());
  std::u16string_view name;
  const std::uint32_t name_id = view.NameId();
  // Name ids count from 1, so id 3 reads entry 2. An id of 0 or one past the strings that were
  // really collected leaves the name empty instead of failing.
  if (host_version_ >= kNamedObjectsVersion && name_id >= 1 && name_id <= block.StringCount() &&
      name_id <= block.Strings().size())
    name = block.Strings()[name_id - 1];

  // Owns the item until a list takes it, so an error thrown while its data is read frees it.
  ObjectItemPtr item;
  switch (view.Kind()) {
    case kObjectPictureOld:
    case kObjectPicture:
      item.reset(NewObjectItem<PICTURE_ITEM>());
      // Must come straight after the creation: a new item has class kItemOther, and the deleter
      // would destroy it as a plain OBJECT_ITEM, without the members of its own type.
      InitPictureItem(*static_cast<PICTURE_ITEM*>(item.get()));
      break;
    case kObjectOle:
      item.reset(NewObjectItem<OLE_ITEM>());
      InitOleItem(*static_cast<OLE_ITEM*>(item.get()));
      break;
    case kObjectTextFrame:
      // A frame inside a frame is kept to a depth that real documents never
      // reach; a deeper one is passed over.
      if (frame_depth_ < kMaxFrameNesting) {
        item.reset(NewObjectItem<FRAME_ITEM>());
        InitFrameItem(*static_cast<FRAME_ITEM*>(item.get()));
        break;
      }
      // With eight frames already open, a further one becomes a plain item: it keeps its place in
      // the list, but its text is not searched for objects.
      [[fallthrough]];
    default:
      item.reset(NewObjectItem<OBJECT_ITEM>());
      InitObjectItem(*item);
      break;
  }
  // Filled in after the initialisation, which would otherwise set these fields back to their
  // defaults.
  item->header = header;
  item->anchored = anchored ? 1 : 0;
  item->section = section;
  item->slot = slot;
  item->block = block_index;
  AssignObjectNameId(item->name_id, name);

  const std::uint32_t size = view.DataSize();
  // Chosen by class and not by kind, because a frame nested too deeply has the kind of a text
  // frame but no FRAME_ITEM behind it.
  switch (item->item_class) {
    case kItemPicture:
      CollectPicture(item, data, size, list);
      break;
    case kItemOle: {
      // A result of 0 means that no parts are written for the object; the item is listed all the
      // same.
      const std::uint32_t storage = IsQmObjectItem(data, size);
      if (storage != 0) {
        if (!WriteOleObjectData(data, storage, static_cast<OLE_ITEM*>(item.get()), list))
          ThrowFilterError(FILTER_INTERNAL);
        item.release();  // the list holds it
      } else {
        AppendObjectItem(list, item);
      }
      break;
    }
    case kItemTextFrame:
      CollectTextFrame(item, data, size, list);
      break;
    default:
      AppendObjectItem(list, item);
      break;
  }
}

// A picture ends in one of three ways: a link to a file, a plain item when its type is unknown, or
// a media part. The last also serves pictures without bytes, by means of a placeholder.
void CFExport::CollectPicture(ObjectItemPtr& holder, const std::uint8_t* data, std::uint32_t size,
                              ObjectItemList& list) {
  auto& item = *static_cast<PICTURE_ITEM*>(holder.get());
  if (size < PictureHeader::kSize) ThrowFilterError(FILTER_INTERNAL);
  const PictureHeader picture(data);
  const std::int16_t name_length = picture.FileNameLength();
  bool missing = false;
  // The length is signed; zero or a negative value means an embedded picture.
  if (name_length > 0) {
    if (PictureHeader::kSize + static_cast<std::uint64_t>(name_length) > size) ThrowFilterError(FILTER_INTERNAL);
    std::u16string name = LinkedPictureName(data, size, static_cast<std::uint32_t>(name_length));
    // A picture the import could not find names no file: it keeps its
    // place as a placeholder.
    missing = name == kMissingPictureName;
    if (!missing) {
      item.linked_file = std::move(name);
      InitPartUri(item.target, item.linked_file, kUriKindLink);
      // Each linked picture gets a relationship of its own, even when two name the same file;
      // sharing happens only for stored media.
      item.ids.SetIdNumber(0, NextRelationshipId());
      AppendObjectItem(list, holder);
      return;
    }
  }

  CONTENT_TYPE type = CT_xWmf;
  std::u16string_view extension = u"wmf";
  const std::uint8_t* bytes = nullptr;
  std::uint32_t count = 0;
  // Data of exactly the frame size holds no picture bytes, so its type letters are not looked at
  // and it goes on to the placeholder.
  if (!missing && size > kPictureFrameBytes) {
    std::uint8_t letters[4];
    std::memcpy(letters, picture.Type(), sizeof letters);
    type = PictureTypeFromLetters(letters, &extension);
    if (type < 0) {
      // Not a type the package can hold: nothing is written for the
      // picture, and its item keeps the place of its object character.
      ObjectItemPtr other(NewObjectItem<OBJECT_ITEM>());
      InitObjectItem(*other);
      // Copies the common part alone: header, place and name id.
      static_cast<OBJECT_ITEM&>(*other) = static_cast<const OBJECT_ITEM&>(item);
      // The copy above also brought the picture class along. Left so, the plain item would later
      // be destroyed as a PICTURE_ITEM.
      other->item_class = kItemOther;
      // From here on the reference `item` is no longer valid.
      holder.reset();
      AppendObjectItem(list, other);
      return;
    }
    // The gap is stored in the record and may be as long as all that follows it; count is then 0
    // and the placeholder is used.
    const std::uint64_t skip = static_cast<std::uint64_t>(kPictureFrameBytes) + picture.GapBytes();
    if (skip > size) ThrowFilterError(FILTER_INTERNAL);
    bytes = data + skip;
    count = static_cast<std::uint32_t>(size - skip);
  }
  CFByteBuffer placeholder;
  if (count == 0) {
    // No picture bytes: a placeholder metafile of the object's size.
    type = CT_xWmf;
    extension = u"wmf";
    const HOST_ANCHORED_OBJECT<std::uint8_t> header = item.Header();
    // The header holds twips and the metafile takes hundredths of a millimetre; one inch is 1440
    // of the first and 2540 of the second.
    MakePlaceholderWmf(placeholder, TwipsToHundredthsMm(header.Width()), TwipsToHundredthsMm(header.Height()));
    // Points into the buffer, which must therefore live until StoreMedia has taken or compared the
    // bytes.
    bytes = placeholder.Data();
    count = placeholder.Size();
  }
  StoreMedia(item, bytes, count, type, extension, placeholder);
  AppendObjectItem(list, holder);
}

std::u16string CFExport::LinkedPictureName(const std::uint8_t* data, std::uint32_t size, std::uint32_t narrow) {
  // After the 8-bit name: u16 0, u32 1, u32 the byte size of the UTF-16
  // name with its terminator, u32 0, that name, and 12 zero bytes. A record
  // that holds it gives the name exactly.
  const std::uint64_t tail = std::uint64_t{PictureHeader::kSize} + narrow;
  constexpr std::uint64_t kTailHead = 14, kTailEnd = 12;
  // The bound is tested first, so the reads after it stay within the record.
  if (tail + kTailHead <= size && le::U16(data, tail) == 0 && le::U32(data, tail + 2) == 1 &&
      le::U32(data, tail + 10) == 0) {
    const std::uint64_t bytes = le::U32(data, tail + 6);
    const std::uint64_t at = tail + kTailHead;
    // The size counts the terminator: a name of 5 letters is stored with 12 bytes, 12 / 2 - 1
    // gives back 5, and the 0 unit is expected at offset 10 of the name.
    if (bytes >= 2 && bytes % 2 == 0 && at + bytes + kTailEnd <= size && le::U16(data, at + bytes - 2) == 0) {
      std::u16string name(static_cast<std::size_t>(bytes / 2 - 1), u'\0');
      for (std::size_t k = 0; k < name.size(); ++k) name[k] = le::U16(data, at + 2 * k);
      return name;
    }
  }
  // Otherwise the 8-bit name, in the host's code page.
  const char* text = reinterpret_cast<const char*>(data + PictureHeader::kSize);
  const int length = static_cast<int>(narrow);
  std::u16string name(narrow, u'\0');
  // The conversion makes no more UTF-16 units than there are bytes, so a buffer of the same length
  // is enough; the name is cut to the real count afterwards.
  const int units = platform::MultiByteToWideChar(platform::CP_ACP, 0, text, length, name.data(), length);
  if (units <= 0) {
    // If the conversion fails, each byte becomes the unit of the same value, so the link still has
    // a name.
    name.assign(data + PictureHeader::kSize, data + PictureHeader::kSize + narrow);
  } else {
    name.resize(static_cast<std::size_t>(units));
  }
  return name;
}

void CFExport::StoreMedia(PICTURE_ITEM& item, const std::uint8_t* bytes, std::uint32_t count, CONTENT_TYPE type,
                          std::u16string_view extension, CFByteBuffer& owned) {
  // A picture that the package already holds shares its part and its
  // relationship id: a relationship of a part to it is made once.
  CFExport& root = Root();
  // The hash merely narrows the search. Different pictures may share one, so the type, the size
  // and the bytes themselves decide.
  const std::size_t hash = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes), count));
  const auto [first, last] = root.media_by_hash_.equal_range(hash);
  for (auto at = first; at != last; ++at) {
    const STORED_MEDIA& stored = root.media_[at->second];
    const std::uint8_t* held = nullptr;
    std::uint32_t held_size = 0;
    stored.part->GetBinaryData(held, held_size);
    if (stored.part->ContentType() == type && held_size == count && std::memcmp(held, bytes, count) == 0) {
      CopyPartUri(item.target, stored.part->Name());
      item.ids.SetIdNumber(0, stored.relationship);
      return;
    }
  }

  InitPartUri(item.target, NumberedPartName(u"/word/media/image", ++root.picture_counter_, extension), kUriKindPart);
  CFPackagePart* part = package_ ? package_->AddPart(item.target, type) : nullptr;
  if (!part) ThrowFilterError(FILTER_INTERNAL);
  // Only a placeholder arrives with a filled buffer, and the part then takes over its block;
  // `bytes` pointed into it and must not be read after this.
  const bool stored = owned.Size() != 0 ? part->TakeBinaryBlock(owned) : part->SetBinaryData(bytes, count);
  if (!stored) ThrowFilterError(FILTER_INTERNAL);
  item.ids.SetIdNumber(0, NextRelationshipId());
  // The size before the insertion is the index of the entry added next, so these two lines must
  // keep their order.
  root.media_by_hash_.emplace(hash, root.media_.size());
  root.media_.push_back(STORED_MEDIA{part, item.ids.GetIdNumber(0)});
}

// Collects the objects in the frame's text, which leads back here through CollectObjects and
// CollectObject when a frame holds another. frame_depth_ counts the open levels.
void CFExport::CollectTextFrame(ObjectItemPtr& holder, const std::uint8_t* data, std::uint32_t size,
                                ObjectItemList& list) {
  auto& item = *static_cast<FRAME_ITEM*>(holder.get());
  if (size < BlockHeader::kSize) ThrowFilterError(FILTER_INTERNAL);
  const BlockHeader embedded(data);
  const std::uint32_t first = embedded.FirstBlockOffset();
  if (first > size) ThrowFilterError(FILTER_INTERNAL);
  CFHostBlock cursor;
  ++frame_depth_;
  try {
    for (std::uint32_t i = 0; i < embedded.TextBlockCount(); ++i) {
      if (i == 0) {
        cursor.Attach(data + first, size - first, CFHostBlock::kCollectStrings);
      } else {
        cursor.Attach(nullptr, 0, CFHostBlock::kCollectStrings);
      }
      // A block without objects must still be attached above, as the next one is reached from it.
      if (cursor.Count(kObjectTable) != 0) CollectObjects(cursor, item.inline_items, 0, -1, i, false, true);
    }
  } catch (...) {
    // Lowered on an error too; otherwise the count would stay too high and later frames would be
    // refused too early.
    --frame_depth_;
    throw;
  }
  --frame_depth_;
  // Block and size must be set before FindFrameDocInfo, which reads through them. They refer to
  // the host's bytes without owning them.
  item.block = data;
  item.block_size = size;
  item.block_count = embedded.TextBlockCount();
  item.first_block = data + first;
  if (!FindFrameDocInfo(item)) ThrowFilterError(FILTER_INTERNAL);
  AppendObjectItem(list, holder);
}

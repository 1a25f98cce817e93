/*
 * Assembles a host document block and its page-format records from parts that are already
 * serialised. Text blocks, objects and page formats are appended to byte vectors and counted as
 * they arrive; Write then emits them in block order behind the header. Both builders compute Size
 * first and compare it with the bytes written, so Size and Write must be changed together. Build
 * and BuildGlobal allocate exactly Size bytes and differ only in the kind of memory that holds the
 * result.
 */
#include "foundation/hostblock/document_builder.h"

#include <cstring>

#include "foundation/hostblock/block_records.h"
#include "foundation/util/global_block.h"

namespace {

using PageHeader = PAGE_FORMAT_HEADER<std::uint8_t>;

void Append(std::vector<std::uint8_t>& to, std::span<const std::uint8_t> bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

void CheckU16(std::uint64_t n) {
  if (n > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
}

}  // namespace

CFPageFormatBuilder::CFPageFormatBuilder() {
  PageHeader h = Header();
  h.SetSize(PageHeader::kSize);
  h.SetHeaderSize(PageHeader::kSize);
  for (unsigned s = 0; s < kPageStoryCount; ++s) h.SetDistance(static_cast<PageStory>(s), -1);
}

void CFPageFormatBuilder::SetStory(PageStory story, std::span<const std::uint8_t> block) {
  stories_[story].assign(block.begin(), block.end());
}

void CFPageFormatBuilder::SetObjects(PageStory story, std::uint32_t count, std::span<const std::uint8_t> records) {
  // Set even for a count of 0: the list is then present as a bare u16 0 and takes 2 bytes.
  has_objects_[story] = true;
  object_counts_[story] = count;
  objects_[story].assign(records.begin(), records.end());
}

PAGE_COLUMN_BLOCK<std::uint8_t> CFPageFormatBuilder::Columns() {
  // Asking for the block is what makes it present; without this call, widths and spacings are
  // neither counted nor written.
  has_columns_ = true;
  return PAGE_COLUMN_BLOCK(columns_.RecordBytes());
}

PAGE_BORDER_BLOCK<std::uint8_t> CFPageFormatBuilder::Borders() {
  has_borders_ = true;
  PAGE_BORDER_BLOCK<std::uint8_t> borders(borders_.RecordBytes());
  borders.SetBlockSize(PAGE_BORDER_BLOCK<std::uint8_t>::kSize);
  return borders;
}

std::uint64_t CFPageFormatBuilder::Size() const {
  std::uint64_t size = PageHeader::kSize;
  for (unsigned s = 0; s < kPageStoryCount; ++s) {
    size += stories_[s].size();
    if (has_objects_[s]) {
      CheckU16(object_counts_[s]);
      size += 2 + objects_[s].size();
    }
  }
  if (has_columns_) size += PAGE_COLUMN_BLOCK<const std::uint8_t>::kSize + 4 * (widths_.size() + spacings_.size());
  if (has_borders_) size += PAGE_BORDER_BLOCK<const std::uint8_t>::kSize;
  if (size > 0xFFFFFFFFu) ThrowFilterError(FILTER_INTERNAL);
  return size;
}

void CFPageFormatBuilder::Write(CFByteWriter& out) const {
  const std::uint64_t size = Size();
  const std::size_t start = out.Offset();
  HostBytes<50> bytes = header_;
  PageHeader header(bytes.RecordBytes());
  header.SetSize(static_cast<std::uint32_t>(size));
  header.SetHeaderSize(PageHeader::kSize);
  constexpr std::uint16_t kBuilderFlags = 0x7F0F;  // stories, object lists, columns, borders
  // The presence bits are rebuilt from the actual parts, while bits outside the mask stay as they
  // were set: 0x8001 with no parts becomes 0x8000.
  auto flags = static_cast<std::uint16_t>(header.ContentFlags() & ~kBuilderFlags);
  for (unsigned s = 0; s < kPageStoryCount; ++s) {
    if (!stories_[s].empty()) flags |= kPageStoryPresent[s];
    if (has_objects_[s]) flags |= kPageObjectsPresent[s];
  }
  if (has_columns_ && !widths_.empty()) flags |= kPageColumnWidths;
  if (has_columns_ && !spacings_.empty()) flags |= kPageColumnSpacings;
  if (has_borders_) flags |= kPageBorders;
  header.SetContentFlags(flags);
  out.PutBytes(bytes.RecordBytes(), PageHeader::kSize);
  // Empty stories need no test, as they write no bytes and their flag is clear. The object lists
  // start only after all the stories.
  for (const std::vector<std::uint8_t>& story : stories_) out.PutBytes(story.data(), story.size());
  for (unsigned s = 0; s < kPageStoryCount; ++s) {
    if (!has_objects_[s]) continue;
    out.PutU16(static_cast<std::uint16_t>(object_counts_[s]));
    out.PutBytes(objects_[s].data(), objects_[s].size());
  }
  if (has_columns_) {
    out.PutBytes(columns_.RecordBytes(), PAGE_COLUMN_BLOCK<const std::uint8_t>::kSize);
    for (const std::uint32_t w : widths_) out.PutU32(w);
    for (const std::uint32_t w : spacings_) out.PutU32(w);
  }
  if (has_borders_) out.PutBytes(borders_.RecordBytes(), PAGE_BORDER_BLOCK<const std::uint8_t>::kSize);
  if (out.Offset() - start != size) ThrowFilterError(FILTER_INTERNAL);
}

void CFHostDocumentBuilder::AddTextBlock(std::span<const std::uint8_t> block) {
  Append(blocks_, block);
  ++block_count_;
}

void CFHostDocumentBuilder::AddObject(std::span<const std::uint8_t> record) {
  Append(objects_, record);
  ++object_count_;
}

void CFHostDocumentBuilder::AddPageFormat(const CFPageFormatBuilder& page_format) {
  // The record is serialised now, so later changes to page_format have no effect here. An offset
  // is kept, not a pointer, because resize can move the bytes.
  const std::size_t at = page_formats_.size();
  page_formats_.resize(at + static_cast<std::size_t>(page_format.Size()));
  CFByteWriter out(page_formats_.data() + at, page_formats_.size() - at);
  page_format.Write(out);
  out.Finish();
  ++page_format_count_;
}

std::uint64_t CFHostDocumentBuilder::Size() const {
  CheckU16(block_count_);
  CheckU16(object_count_);
  CheckU16(page_format_count_);
  // The two 4s are the zero word and the size word before the document information; the 2 is the
  // page-format count. With nothing added and a document information of 48 bytes this gives 14 + 8
  // + 48 + 2 = 72.
  return HOST_BLOCK_HEADER<const std::uint8_t>::kSize + blocks_.size() + objects_.size() + 4 + 4 +
         static_cast<std::uint64_t>(doc_info_.total_size) + 2 + page_formats_.size();
}

void CFHostDocumentBuilder::Write(CFByteWriter& out) const {
  const std::uint64_t size = Size();
  const std::size_t start = out.Offset();
  using Header = HOST_BLOCK_HEADER<std::uint8_t>;
  Header header(out.Take(Header::kSize));
  header.SetVersion(version_);
  header.SetTextBlockCount(static_cast<std::uint16_t>(block_count_));
  header.SetFirstBlockOffset(Header::kSize);
  header.SetObjectCount(static_cast<std::uint16_t>(object_count_));
  // The objects directly follow the text blocks, so 300 bytes of blocks put the list at 314;
  // without objects the offset is 0.
  header.SetObjectListOffset(object_count_ ? static_cast<std::uint32_t>(Header::kSize + blocks_.size()) : 0);
  out.PutBytes(blocks_.data(), blocks_.size());
  out.PutBytes(objects_.data(), objects_.size());
  out.PutU32(0);
  WriteDocInfo(doc_info_, out);
  out.PutU16(static_cast<std::uint16_t>(page_format_count_));
  out.PutBytes(page_formats_.data(), page_formats_.size());
  if (out.Offset() - start != size) ThrowFilterError(FILTER_INTERNAL);
}

std::vector<std::uint8_t> CFHostDocumentBuilder::Build() const {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Size()));
  CFByteWriter out(bytes.data(), bytes.size());
  Write(out);
  out.Finish();
  return bytes;
}

HGLOBAL CFHostDocumentBuilder::BuildGlobal() const {
  const auto size = static_cast<std::size_t>(Size());
  CFGlobalBlock block;
  // GMEM_MOVEABLE alone does not zero the memory, so Write has to set every byte; its five header
  // fields cover all 14 bytes it takes.
  block.Alloc(size, GMEM_MOVEABLE);
  CFByteWriter out(static_cast<std::uint8_t*>(block.Lock()), size);
  Write(out);
  out.Finish();
  return block.HandOver();
}

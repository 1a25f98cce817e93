// Builders of a whole host document block: CFPageFormatBuilder for one
// page-format record and CFHostDocumentBuilder for the block (header, text
// blocks, object list, document information, page formats). The same
// builder makes the embedded block of a text frame (no page formats).
// Both size exactly, then write through a checked cursor.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/hostblock/doc_info.h"
#include "foundation/hostblock/page_format.h"
#include "foundation/util/byte_cursor.h"
#include "platform/win_types.h"

class CFPageFormatBuilder {
 public:
  // Header defaults: both sizes 50, distances -1, everything else 0. The
  // sizes and the presence flags of stories, object lists, column widths,
  // spacings and borders are set when the record is written.
  CFPageFormatBuilder();

  PAGE_FORMAT_HEADER<std::uint8_t> Header() { return PAGE_FORMAT_HEADER(header_.RecordBytes()); }
  // A story: one complete text block.
  void SetStory(PageStory story, std::span<const std::uint8_t> block);
  // An object list: `count` records (36-byte prefix + data) back to back.
  void SetObjects(PageStory story, std::uint32_t count, std::span<const std::uint8_t> records);
  // The column block (written only once asked for) and its lists.
  PAGE_COLUMN_BLOCK<std::uint8_t> Columns();
  void SetColumnWidths(std::vector<std::uint32_t> widths) { widths_ = std::move(widths); }
  void SetColumnSpacings(std::vector<std::uint32_t> spacings) { spacings_ = std::move(spacings); }
  // The page-border block (written only once asked for); its size is 44.
  PAGE_BORDER_BLOCK<std::uint8_t> Borders();

  std::uint64_t Size() const;
  void Write(CFByteWriter& out) const;

 private:
  HostBytes<50> header_;
  std::vector<std::uint8_t> stories_[kPageStoryCount];
  bool has_objects_[kPageStoryCount] = {};
  std::uint32_t object_counts_[kPageStoryCount] = {};
  std::vector<std::uint8_t> objects_[kPageStoryCount];
  bool has_columns_ = false;
  HostBytes<28> columns_;
  std::vector<std::uint32_t> widths_;
  std::vector<std::uint32_t> spacings_;
  bool has_borders_ = false;
  HostBytes<44> borders_;
};

class CFHostDocumentBuilder {
 public:
  explicit CFHostDocumentBuilder(std::uint16_t version) : version_(version) {}

  // A text block of the main story (or of the frame's story).
  void AddTextBlock(std::span<const std::uint8_t> block);
  // A record of the document's object list (36-byte prefix + data).
  void AddObject(std::span<const std::uint8_t> record);
  HOST_DOC_INFO_RECORD& DocInfo() { return doc_info_; }
  void AddPageFormat(const CFPageFormatBuilder& page_format);

  std::uint64_t Size() const;
  void Write(CFByteWriter& out) const;
  std::vector<std::uint8_t> Build() const;
  // The block in a new moveable global block (the caller owns the handle).
  HGLOBAL BuildGlobal() const;

 private:
  std::uint16_t version_;
  std::uint32_t block_count_ = 0;
  std::vector<std::uint8_t> blocks_;
  std::uint32_t object_count_ = 0;
  std::vector<std::uint8_t> objects_;
  HOST_DOC_INFO_RECORD doc_info_;
  std::uint32_t page_format_count_ = 0;
  std::vector<std::uint8_t> page_formats_;
};

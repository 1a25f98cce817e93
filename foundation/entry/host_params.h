// The host's parameter record and the import's result slot, read and written
// as little-endian bytes at their offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/util/le_bytes.h"
#include "include/qmdocx.h"
#include "platform/win_types.h"

// FILTER_PARAMS: 342 bytes owned by the host. Bytes that are not named here
// are never touched. The offsets and option bits are the public header's.
class FilterParams {
 public:
  static constexpr std::size_t kSize = QM_PARAMS_SIZE;

  static constexpr std::size_t kHostVersion = QM_PARAMS_HOST_VERSION;     // u16
  static constexpr std::size_t kBaseFolder = QM_PARAMS_BASE_FOLDER;      // char16_t*
  static constexpr std::size_t kHyperlinkBase = QM_PARAMS_HYPERLINK_BASE;  // char16_t*: hyperlink base (import), document path (export)
  static constexpr std::size_t kPageWidth = QM_PARAMS_PAGE_WIDTH;      // u32 twips
  static constexpr std::size_t kPageHeight = QM_PARAMS_PAGE_HEIGHT;     // u32 twips
  static constexpr std::size_t kLeftMargin = QM_PARAMS_LEFT_MARGIN;     // i16 twips
  static constexpr std::size_t kTopMargin = QM_PARAMS_TOP_MARGIN;      // i16 twips
  static constexpr std::size_t kRightMargin = QM_PARAMS_RIGHT_MARGIN;    // i16 twips
  static constexpr std::size_t kBottomMargin = QM_PARAMS_BOTTOM_MARGIN;   // i16 twips
  static constexpr std::size_t kTitle = QM_PARAMS_TITLE;          // HGLOBAL
  static constexpr std::size_t kBackground = QM_PARAMS_BACKGROUND;     // u32 0x00BBGGRR, 0x80000000 none
  static constexpr std::size_t kCleared = QM_PARAMS_CLEARED;        // u32, written as 0 by the import
  static constexpr std::size_t kOptions = QM_PARAMS_OPTIONS;       // u32
  static constexpr std::size_t kDocumentPath = QM_PARAMS_DOCUMENT_PATH;  // char16_t*
  static constexpr std::size_t kHostWindow = QM_PARAMS_HOST_WINDOW;    // HWND
  static constexpr std::size_t kFieldKeywords = QM_PARAMS_FIELD_KEYWORDS; // char16_t*

  // Option flags.
  static constexpr std::uint32_t kOptionTitle = QM_OPTION_TITLE;
  static constexpr std::uint32_t kOptionField = QM_OPTION_HYPERLINK_FIELDS;
  static constexpr std::uint32_t kOptionNoEmbeddedObjects = QM_OPTION_NO_EMBEDDED_OBJECTS;
  static constexpr std::uint32_t kOptionFieldKeywords = QM_OPTION_FIELD_KEYWORDS;

  static constexpr std::uint32_t kNoBackground = QM_NO_BACKGROUND;

  explicit FilterParams(void* record) : p_(static_cast<std::uint8_t*>(record)) {}

  void* Record() const { return p_; }

  std::uint16_t HostVersion() const { return le::U16(p_, kHostVersion); }
  const char16_t* BaseFolder() const { return static_cast<const char16_t*>(le::Pointer(p_, kBaseFolder)); }
  const char16_t* HyperlinkBase() const { return static_cast<const char16_t*>(le::Pointer(p_, kHyperlinkBase)); }
  const char16_t* ExportDocumentPath() const { return HyperlinkBase(); }
  std::uint32_t PageWidth() const { return le::U32(p_, kPageWidth); }
  std::uint32_t PageHeight() const { return le::U32(p_, kPageHeight); }
  std::int16_t LeftMargin() const { return le::I16(p_, kLeftMargin); }
  std::int16_t TopMargin() const { return le::I16(p_, kTopMargin); }
  std::int16_t RightMargin() const { return le::I16(p_, kRightMargin); }
  std::int16_t BottomMargin() const { return le::I16(p_, kBottomMargin); }
  HGLOBAL Title() const { return le::Pointer(p_, kTitle); }
  std::uint32_t Background() const { return le::U32(p_, kBackground); }
  std::uint32_t Options() const { return le::U32(p_, kOptions); }
  const char16_t* DocumentPath() const { return static_cast<const char16_t*>(le::Pointer(p_, kDocumentPath)); }
  HWND HostWindow() const { return static_cast<HWND>(le::Pointer(p_, kHostWindow)); }
  const char16_t* FieldKeywords() const { return static_cast<const char16_t*>(le::Pointer(p_, kFieldKeywords)); }

  void SetPageWidth(std::uint32_t v) { le::PutU32(p_, kPageWidth, v); }
  void SetPageHeight(std::uint32_t v) { le::PutU32(p_, kPageHeight, v); }
  void SetLeftMargin(std::int16_t v) { le::PutI16(p_, kLeftMargin, v); }
  void SetTopMargin(std::int16_t v) { le::PutI16(p_, kTopMargin, v); }
  void SetRightMargin(std::int16_t v) { le::PutI16(p_, kRightMargin, v); }
  void SetBottomMargin(std::int16_t v) { le::PutI16(p_, kBottomMargin, v); }
  void SetTitle(HGLOBAL v) { le::PutPointer(p_, kTitle, v); }
  void SetBackground(std::uint32_t v) { le::PutU32(p_, kBackground, v); }
  void SetCleared() { le::PutU32(p_, kCleared, 0); }

 private:
  std::uint8_t* p_;
};

// IMPORT_RESULT_SLOT: 8 bytes; the host version in, the result handle out.
class ImportResultSlot {
 public:
  static constexpr std::size_t kSize = QM_RESULT_SLOT_SIZE;

  explicit ImportResultSlot(void* slot) : p_(static_cast<std::uint8_t*>(slot)) {}

  std::uint16_t HostVersion() const { return le::U16(p_, QM_RESULT_SLOT_HOST_VERSION); }
  void Clear() { le::PutU64(p_, 0, 0); }
  void SetResult(HGLOBAL handle) { le::PutPointer(p_, QM_RESULT_SLOT_RESULT, handle); }
  HGLOBAL Result() const { return le::Pointer(p_, QM_RESULT_SLOT_RESULT); }

 private:
  std::uint8_t* p_;
};

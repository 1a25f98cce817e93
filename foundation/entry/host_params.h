// The host's parameter record and the import's result slot, read and written
// as little-endian bytes at their offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/util/le_bytes.h"
#include "platform/win_types.h"

// FILTER_PARAMS: 342 bytes owned by the host. Bytes that are not named here
// are never touched.
class FilterParams {
 public:
  static constexpr std::size_t kSize = 342;

  static constexpr std::size_t kHostVersion = 0;     // u16
  static constexpr std::size_t kBaseFolder = 4;      // char16_t*
  static constexpr std::size_t kHyperlinkBase = 12;  // char16_t*: hyperlink base (import), document path (export)
  static constexpr std::size_t kPageWidth = 20;      // u32 twips
  static constexpr std::size_t kPageHeight = 24;     // u32 twips
  static constexpr std::size_t kLeftMargin = 28;     // i16 twips
  static constexpr std::size_t kTopMargin = 30;      // i16 twips
  static constexpr std::size_t kRightMargin = 32;    // i16 twips
  static constexpr std::size_t kBottomMargin = 34;   // i16 twips
  static constexpr std::size_t kTitle = 36;          // HGLOBAL
  static constexpr std::size_t kBackground = 44;     // u32 0x00BBGGRR, 0x80000000 none
  static constexpr std::size_t kCleared = 48;        // u32, written as 0 by the import
  static constexpr std::size_t kOptions = 194;       // u32
  static constexpr std::size_t kDocumentPath = 210;  // char16_t*
  static constexpr std::size_t kHostWindow = 260;    // HWND
  static constexpr std::size_t kFieldKeywords = 314; // char16_t*

  // Option flags.
  static constexpr std::uint32_t kOptionTitle = 0x80;
  static constexpr std::uint32_t kOptionField = 0x400;
  static constexpr std::uint32_t kOptionNoEmbeddedObjects = 0x10000;
  static constexpr std::uint32_t kOptionFieldKeywords = 0x80000;

  static constexpr std::uint32_t kNoBackground = 0x80000000u;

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
  HWND HostWindow() const { return le::Pointer(p_, kHostWindow); }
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
  static constexpr std::size_t kSize = 8;

  explicit ImportResultSlot(void* slot) : p_(static_cast<std::uint8_t*>(slot)) {}

  std::uint16_t HostVersion() const { return le::U16(p_, 0); }
  void Clear() { le::PutU64(p_, 0, 0); }
  void SetResult(HGLOBAL handle) { le::PutPointer(p_, 0, handle); }
  HGLOBAL Result() const { return le::Pointer(p_, 0); }

 private:
  std::uint8_t* p_;
};

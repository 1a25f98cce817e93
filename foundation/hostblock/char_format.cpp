/*
 * Reads and writes the fixed 32-unit face fields of the font records and joins a format with its
 * extension into one FONT_ENTRY. The writers clear the whole field before copying, because pools
 * compare entries byte for byte and leftover characters would make equal faces differ.
 */
#include "foundation/hostblock/char_format.h"

#include <algorithm>
#include <cstring>

std::string_view ReadAnsiFace(const std::uint8_t* field) {
  const auto* chars = reinterpret_cast<const char*>(field);
  // A field with no NUL gives all 32 characters. The view points into the record, so it must not
  // outlive it.
  return std::string_view(chars, ::strnlen(chars, kFaceCapacity));
}

std::u16string ReadWideFace(const std::uint8_t* field) {
  std::u16string face;
  for (std::size_t i = 0; i < kFaceCapacity; ++i) {
    const char16_t c = le::U16(field, 2 * i);
    if (c == 0) break;
    face.push_back(c);
  }
  return face;
}

void WriteAnsiFace(std::uint8_t* field, std::string_view face) {
  const std::size_t n = std::min(face.size(), kFaceCapacity - 1);
  std::memset(field, 0, kFaceCapacity);
  std::memcpy(field, face.data(), n);
}

void WriteWideFace(std::uint8_t* field, std::u16string_view face) {
  const std::size_t n = std::min(face.size(), kFaceCapacity - 1);
  std::memset(field, 0, 2 * kFaceCapacity);
  for (std::size_t i = 0; i < n; ++i) le::PutU16(field, 2 * i, face[i]);
}

FONT_ENTRY FONT_ENTRY::FromBlock(const std::uint8_t* format, const std::uint8_t* extension) {
  FONT_ENTRY entry;
  std::memcpy(entry.RecordBytes(), format, HOST_CHAR_FORMAT<const std::uint8_t>::kSize);
  if (extension) {
    std::memcpy(entry.RecordBytes() + kExtensionOffset, extension,
                HOST_CHAR_FORMAT_EXTENSION<const std::uint8_t>::kSize);
  }
  return entry;
}

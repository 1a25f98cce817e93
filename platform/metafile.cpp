#include "platform/metafile.h"

#include <initializer_list>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr std::uint16_t kHeaderWords = 9;
constexpr std::uint16_t kVersion = 0x0300;
constexpr std::uint16_t kMemoryMetafile = 1;

constexpr std::uint16_t kSetWindowOrg = 0x020B;
constexpr std::uint16_t kSetWindowExt = 0x020C;
constexpr std::uint16_t kSetStretchBltMode = 0x0107;
constexpr std::uint16_t kRectangle = 0x041B;
constexpr std::uint16_t kStretchDib = 0x0F43;
constexpr std::uint16_t kEndOfFile = 0;

std::uint16_t Word(std::int16_t v) { return static_cast<std::uint16_t>(v); }

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

MetafileRecorder::MetafileRecorder() : bytes_(kHeaderBytes) {}

void MetafileRecorder::PutU16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void MetafileRecorder::BeginRecord(std::uint64_t words, std::uint16_t function) {
  if (words > largest_) largest_ = words;
  PutU16(static_cast<std::uint16_t>(words));
  PutU16(static_cast<std::uint16_t>(words >> 16));
  PutU16(function);
}

void MetafileRecorder::Record(std::uint16_t function, std::initializer_list<std::uint16_t> words) {
  BeginRecord(3 + words.size(), function);
  for (const std::uint16_t w : words) PutU16(w);
}

// Parameters are recorded in the reverse order of the drawing call's.
void MetafileRecorder::SetWindowOrg(std::int16_t x, std::int16_t y) { Record(kSetWindowOrg, {Word(y), Word(x)}); }
void MetafileRecorder::SetWindowExt(std::int16_t x, std::int16_t y) { Record(kSetWindowExt, {Word(y), Word(x)}); }
void MetafileRecorder::SetStretchBltMode(std::uint16_t mode) { Record(kSetStretchBltMode, {mode}); }

void MetafileRecorder::Rectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
  Record(kRectangle, {Word(bottom), Word(right), Word(top), Word(left)});
}

void MetafileRecorder::StretchDib(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                                  std::int16_t source_x, std::int16_t source_y, std::int16_t source_width,
                                  std::int16_t source_height, const std::uint8_t* dib, std::size_t size,
                                  std::uint16_t usage, std::uint32_t rop) {
  const std::uint64_t dib_words = (static_cast<std::uint64_t>(size) + 1) / 2;
  BeginRecord(3 + 11 + dib_words, kStretchDib);
  PutU16(static_cast<std::uint16_t>(rop));
  PutU16(static_cast<std::uint16_t>(rop >> 16));
  PutU16(usage);
  PutU16(Word(source_height));
  PutU16(Word(source_width));
  PutU16(Word(source_y));
  PutU16(Word(source_x));
  PutU16(Word(height));
  PutU16(Word(width));
  PutU16(Word(y));
  PutU16(Word(x));
  bytes_.insert(bytes_.end(), dib, dib + size);
  if (size % 2) bytes_.push_back(0);
}

std::vector<std::uint8_t> MetafileRecorder::Close() {
  Record(kEndOfFile, {});
  const std::uint64_t words = bytes_.size() / 2;
  if (words > 0xFFFFFFFFu) return {};
  bytes_[0] = kMemoryMetafile, bytes_[1] = 0;
  bytes_[2] = kHeaderWords, bytes_[3] = 0;
  bytes_[4] = static_cast<std::uint8_t>(kVersion), bytes_[5] = static_cast<std::uint8_t>(kVersion >> 8);
  Put32(bytes_, 6, static_cast<std::uint32_t>(words));
  bytes_[10] = bytes_[11] = 0;  // no objects
  Put32(bytes_, 12, static_cast<std::uint32_t>(largest_));
  bytes_[16] = bytes_[17] = 0;  // no parameters
  return std::move(bytes_);
}

}  // namespace platform

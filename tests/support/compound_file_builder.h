// Compound files built for the tests: a root storage with a class id and
// streams directly below it (small streams in the mini stream, the others
// in sectors of their own), version 3 with 512-byte sectors. Where the
// parts of the file stand is kept, so that a test can damage them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class CompoundFileBuilder {
 public:
  void SetClassId(const std::uint8_t (&id)[16]);
  void AddStream(std::u16string name, std::vector<std::uint8_t> bytes);
  std::vector<std::uint8_t> Build();

  // Where the last Build put things: byte offsets in the file, and the first
  // sector (regular or mini) of each stream in the order added.
  std::size_t fat_at = 0;
  std::size_t directory_at = 0;
  std::vector<std::uint32_t> stream_sectors;

 private:
  struct Stream {
    std::u16string name;
    std::vector<std::uint8_t> bytes;
  };
  std::uint8_t class_id_[16] = {};
  std::vector<Stream> streams_;
};

// A "\1CompObj" stream that records `prog_id`.
std::vector<std::uint8_t> CompObjStream(const std::string& prog_id);

// A presentation stream ("\2OlePres000" ...) holding `data` in the standard
// clipboard `format` for `aspect`.
std::vector<std::uint8_t> PresentationStream(std::uint32_t format, std::uint32_t aspect,
                                             const std::vector<std::uint8_t>& data);

// A bottom-up 24-bit bitmap (header and pixels) of `width` x `height`.
std::vector<std::uint8_t> TestDib(std::int32_t width, std::int32_t height, std::uint16_t bits = 24);

}  // namespace testsupport

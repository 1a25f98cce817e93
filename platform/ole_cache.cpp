#include "platform/ole_cache.h"

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

constexpr std::u16string_view kCompObjStream = u"\u0001CompObj";
constexpr std::uint32_t kCompObjHeaderBytes = 28;
constexpr std::uint32_t kMaxProgIdLength = 39;
constexpr std::uint32_t kStandardFormatMarker = 0xFFFFFFFEu;  // and 0xFFFFFFFF
constexpr std::uint64_t kShortHead = 4096;
constexpr std::uint64_t kLongHead = 65536;

// A checked reader over a stream's bytes.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool Skip(std::uint64_t n) {
    if (n > bytes_.size() - at_) return false;
    at_ += static_cast<std::size_t>(n);
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (bytes_.size() - at_ < 4) return false;
    const std::uint8_t* p = bytes_.data() + at_;
    v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    at_ += 4;
    return true;
  }
  std::size_t Offset() const { return at_; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

// A clipboard format written as a marker and a standard format, as 0 (no
// format) or as the length and characters of a registered format's name
// (which gives format 0).
bool ReadClipboardFormat(Reader& in, std::uint32_t& format) {
  std::uint32_t marker = 0;
  if (!in.U32(marker)) return false;
  format = 0;
  if (marker == 0) return true;
  if (marker >= kStandardFormatMarker) return in.U32(format);
  return in.Skip(marker);
}

struct PresentationHead {
  std::uint32_t format = 0;
  std::uint32_t aspect = 0;
  std::uint32_t data_size = 0;
  std::size_t data_at = 0;
};

// The head of a presentation stream from its first bytes; the data size
// must fit the whole stream of `stream_size` bytes.
bool ReadPresentationHead(const std::vector<std::uint8_t>& bytes, std::uint64_t stream_size, PresentationHead& head) {
  Reader in(bytes);
  std::uint32_t device_size = 0, unused = 0;
  if (!ReadClipboardFormat(in, head.format) || !in.U32(device_size) || device_size < 4 || !in.Skip(device_size - 4))
    return false;
  // Aspect, index, advise flags, reserved, width, height, data size.
  if (!in.U32(head.aspect)) return false;
  for (int i = 0; i < 5; ++i) {
    if (!in.U32(unused)) return false;
  }
  if (!in.U32(head.data_size)) return false;
  head.data_at = in.Offset();
  return head.data_size <= stream_size - head.data_at;
}

// Reads the head of a presentation stream: from its first 4 KiB, or, for a
// long target device, from its first 64 KiB.
bool ReadHeadOf(const CompoundFile& storage, std::uint32_t stream, PresentationHead& head) {
  std::vector<std::uint8_t> bytes;
  const std::uint64_t size = storage.StreamSize(stream);
  for (const std::uint64_t limit : {kShortHead, kLongHead}) {
    if (!storage.ReadStream(stream, bytes, limit)) return false;
    if (ReadPresentationHead(bytes, size, head)) return true;
    if (size <= limit) return false;
  }
  return false;
}


}  // namespace

int PresentationNumber(std::u16string_view name) {
  if (name.size() != kPresentationPrefix.size() + 3 || name.substr(0, kPresentationPrefix.size()) != kPresentationPrefix)
    return -1;
  int number = 0;
  for (const char16_t c : name.substr(kPresentationPrefix.size())) {
    if (c < u'0' || c > u'9') return -1;
    number = number * 10 + (c - u'0');
  }
  return number;
}

bool ReadPresentationKind(const std::vector<std::uint8_t>& stream, std::uint32_t& format, std::uint32_t& aspect) {
  PresentationHead head;
  if (!ReadPresentationHead(stream, stream.size(), head)) return false;
  format = head.format;
  aspect = head.aspect;
  return true;
}

bool ReadCompObjProgId(const CompoundFile& storage, std::u16string& prog_id) {
  prog_id.clear();
  std::vector<std::uint8_t> bytes;
  if (!storage.ReadStream(storage.FindRootStream(kCompObjStream), bytes, kLongHead)) return false;
  Reader in(bytes);
  std::uint32_t length = 0, format = 0;
  // Header, the user type, the clipboard format, then the ProgID, each
  // string with its length (terminator included) in front.
  if (!in.Skip(kCompObjHeaderBytes) || !in.U32(length) || !in.Skip(length) || !ReadClipboardFormat(in, format) ||
      !in.U32(length) || length < 2 || length > kMaxProgIdLength + 1)
    return false;
  const std::size_t at = in.Offset();
  if (!in.Skip(length)) return false;
  for (std::uint32_t i = 0; i + 1 < length; ++i) {
    const std::uint8_t c = bytes[at + i];
    if (c == 0) break;
    if (c < 0x21 || c > 0x7E) {
      prog_id.clear();
      return false;
    }
    prog_id.push_back(static_cast<char16_t>(c));
  }
  return !prog_id.empty();
}

std::vector<OlePresentation> ListPresentations(const CompoundFile& storage, std::size_t limit) {
  // One stream for each number (the first in the directory), by number.
  std::vector<std::uint32_t> by_number(kPresentationNumbers, CompoundFile::kNoEntry);
  for (const std::uint32_t stream : storage.RootStreams()) {
    const int number = PresentationNumber(storage.Name(stream));
    if (number >= 0 && by_number[number] == CompoundFile::kNoEntry) by_number[number] = stream;
  }
  std::vector<OlePresentation> list;
  for (const std::uint32_t stream : by_number) {
    if (list.size() >= limit) break;
    PresentationHead head;
    if (stream == CompoundFile::kNoEntry || !ReadHeadOf(storage, stream, head)) continue;
    list.push_back({head.format, head.aspect, stream});
  }
  return list;
}

bool ReadPresentationData(const CompoundFile& storage, const OlePresentation& entry, std::vector<std::uint8_t>& data) {
  data.clear();
  PresentationHead head;
  if (!storage.ReadStream(entry.stream, data) || !ReadPresentationHead(data, data.size(), head) ||
      head.data_size == 0) {
    data.clear();
    return false;
  }
  data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(head.data_at));
  data.resize(head.data_size);
  return true;
}

}  // namespace platform

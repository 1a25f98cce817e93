// The events of one parse, kept so that SaxReader::Play can deliver them again
// without inflating and parsing the document a second time.
//
// The reader writes a recording while it parses (SaxReader::ParseBytes with a
// recording): every event the parser reports, in the parser's own UTF-8, with
// element, attribute and namespace names interned once. The recording holds
// every event of the document, also those after the point where the handler
// of the recording parse stopped it, and how the parse ended (read to its end,
// a fatal error, memory exhausted), so that playing it is the same as parsing
// the document afresh. It takes about the size of the document's attribute
// values and text, plus a few bytes an element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class SaxRecording {
 public:
  SaxRecording() = default;
  ~SaxRecording();
  SaxRecording(SaxRecording&& other) noexcept;
  SaxRecording& operator=(SaxRecording&& other) noexcept;
  SaxRecording(const SaxRecording&) = delete;
  SaxRecording& operator=(const SaxRecording&) = delete;

  // True once a parse has recorded the whole document (to its end or to the
  // error that ended it); false while empty, and after a recording parse that
  // a handler's exception or a failed allocation cut short.
  bool IsComplete() const { return complete_; }
  // Frees everything; the recording is empty again.
  void Clear();
  // The memory the recording holds.
  std::size_t MemoryBytes() const;
  // The name tokens of the recording parse and of every play of it are its
  // name ids, in a token space of its own (see SaxAttributes): a new one at
  // each Begin, 0 for an empty recording.
  std::uint64_t TokenSpace() const { return token_space_; }
  // The bytes of character data recorded, in the parser's UTF-8: no fewer
  // than the UTF-16 units that playing it delivers.
  std::size_t CharacterBytes() const { return character_bytes_; }
  // How many pieces of character data were recorded.
  std::size_t CharacterEvents() const { return character_events_; }

  // ---- For the reader.

  enum Event : std::uint8_t { kStartDocument = 1, kEndDocument, kStartElement, kEndElement, kCharacters };
  static constexpr std::uint32_t kNoString = 0xFFFFFFFFu;

  // A name as the parser gives it: three strings (NUL-terminated, each may be
  // null), interned in the recording. FindName looks a name up by the
  // addresses of its strings among the stable names added so far (kNoString
  // when it is not there); AddName adds one. `stable` says that the strings
  // keep their addresses and text for the whole parse (the parser's
  // dictionary strings); other names are added again each time they come.
  struct NameKey {
    const unsigned char* first;
    const unsigned char* second;
    const unsigned char* third;
  };
  std::uint32_t FindName(const NameKey& key) const;
  std::uint32_t AddName(const NameKey& key, bool stable);

  // Starts a new recording (the old content is dropped).
  void Begin();
  void AddEvent(Event event) { PutByte(event); }
  // An element start: its name, then its declarations' and attributes'
  // names and values through AddDeclaration and AddAttribute.
  void AddStartElement(std::uint32_t name, std::uint32_t declaration_count, std::uint32_t attribute_count) {
    if (capacity_ - size_ < 16) Grow(16);
    unsigned char* at = stream_ + size_;
    *at++ = kStartElement;
    at = WriteNumber(at, name);
    at = WriteNumber(at, declaration_count);
    at = WriteNumber(at, attribute_count);
    size_ = static_cast<std::size_t>(at - stream_);
  }
  void AddDeclaration(std::uint32_t name) { PutNumber(name); }
  void AddAttribute(std::uint32_t name, const unsigned char* value, std::size_t size) {
    if (size > 0xFFFFFFFFu) throw std::bad_alloc();
    if (capacity_ - size_ < size + 10) Grow(size + 10);
    unsigned char* at = stream_ + size_;
    at = WriteNumber(at, name);
    at = WriteNumber(at, static_cast<std::uint32_t>(size));
    Copy(at, value, size);
    size_ = static_cast<std::size_t>(at - stream_) + size;
  }
  void AddCharacters(const unsigned char* text, std::size_t size);

  // How the recorded parse ended: the first error, as the reader noted it.
  struct Outcome {
    bool has_error = false;
    bool out_of_memory = false;
    int error_code = 0;
    int error_line = 0;
    int error_column = 0;
    std::string error_message;
  };
  void Finish(Outcome outcome);
  const Outcome& Ending() const { return outcome_; }

  // Reading, in the order written.
  class Cursor {
   public:
    explicit Cursor(const SaxRecording& recording)
        : at_(recording.stream_), end_(recording.stream_ + recording.size_) {}
    bool AtEnd() const { return at_ == end_; }
    Event NextEvent() { return static_cast<Event>(*at_++); }
    std::uint32_t NextNumber() {
      const unsigned char byte = *at_;
      if (byte < 0x80) {
        ++at_;
        return byte;
      }
      return NextLongNumber();
    }
    std::uint32_t NextLongNumber();
    // The next `size`-byte value or text, which stays in the recording.
    const unsigned char* NextBytes(std::size_t size) {
      const unsigned char* p = at_;
      at_ += size;
      return p;
    }

   private:
    const unsigned char* at_;
    const unsigned char* end_;
  };

  // The three strings of an interned name (null where the parser gave none).
  struct Name {
    const unsigned char* first;
    const unsigned char* second;
    const unsigned char* third;
  };
  Name NameOf(std::uint32_t id) const { return names_out_[id]; }
  std::size_t NameCount() const { return names_out_.size(); }

 private:
  struct Interned {
    std::uint32_t strings[3];
  };
  struct Slot {
    NameKey key;
    std::uint32_t id;
    bool used;
  };

  void PutByte(std::uint8_t byte) {
    if (size_ == capacity_) Grow(1);
    stream_[size_++] = byte;
  }
  void PutNumber(std::uint32_t value) {
    if (value < 0x80 && size_ < capacity_) {
      stream_[size_++] = static_cast<unsigned char>(value);
    } else {
      PutLongNumber(value);
    }
  }
  void PutLongNumber(std::uint32_t value);
  // Seven bits a byte, lowest first, the top bit saying that more follow;
  // `at` has room for five.
  static unsigned char* WriteNumber(unsigned char* at, std::uint32_t value) {
    while (value >= 0x80) {
      *at++ = static_cast<unsigned char>(value | 0x80);
      value >>= 7;
    }
    *at++ = static_cast<unsigned char>(value);
    return at;
  }
  // The first and the last word of `size` bytes (one to two words).
  template <class Word>
  static void CopyEnds(unsigned char* to, const unsigned char* from, std::size_t size) {
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
  }
  // memcpy, without a call for the short values and texts that most are;
  // reads and writes only the `size` bytes.
  static void Copy(unsigned char* to, const unsigned char* from, std::size_t size) {
    if (size > 16) {
      std::memcpy(to, from, size);
    } else if (size >= 8) {
      CopyEnds<std::uint64_t>(to, from, size);
    } else if (size >= 4) {
      CopyEnds<std::uint32_t>(to, from, size);
    } else if (size > 0) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    }
  }
  void Grow(std::size_t bytes);
  void FreeStream();
  std::uint32_t StringAt(const unsigned char* text);
  void GrowTable();
  // Fills names_out_ from names_ and the strings where they are now.
  void MakeNameAddresses();

  unsigned char* stream_ = nullptr;  // the events: malloc'd, or mapped once large
  bool stream_mapped_ = false;       // see AllocateBlock; capacity_ bytes
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t character_bytes_ = 0;
  std::size_t character_events_ = 0;
  std::string strings_;  // the names' strings, each once, each ended by NUL
  std::unordered_map<std::string, std::uint32_t> string_offsets_;
  std::vector<Interned> names_;
  std::vector<Name> names_out_;  // the names' strings as addresses, made by Finish
  std::vector<Slot> table_;  // open addressing by the stable names' addresses
  std::size_t table_used_ = 0;
  Outcome outcome_;
  std::uint64_t token_space_ = 0;
  bool complete_ = false;
};

}  // namespace platform

// The building blocks of the host record types.
//
// A host record lives in little-endian bytes with fixed offsets. It is used
// through a view: a small class over a byte pointer whose accessors load and
// store the named fields. A view over `const std::uint8_t` reads (its setters
// do not compile); a view over `std::uint8_t` also writes. The byte type is
// deduced from the pointer: `HOST_RUN run(p);`.
//
// Where code needs a record as a value (pools that intern records by byte
// comparison), HostBytes<N> holds its bytes and compares them.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/util/le_bytes.h"

namespace hostrec {

template <class T>
T Load(const std::uint8_t* p, std::size_t at) {
  if constexpr (sizeof(T) == 1) {
    return static_cast<T>(le::U8(p, at));
  } else if constexpr (sizeof(T) == 2) {
    return static_cast<T>(le::U16(p, at));
  } else {
    static_assert(sizeof(T) == 4);
    return static_cast<T>(le::U32(p, at));
  }
}

template <class T>
void Store(std::uint8_t* p, std::size_t at, T value) {
  if constexpr (sizeof(T) == 1) {
    le::PutU8(p, at, static_cast<std::uint8_t>(value));
  } else if constexpr (sizeof(T) == 2) {
    le::PutU16(p, at, static_cast<std::uint16_t>(value));
  } else {
    static_assert(sizeof(T) == 4);
    le::PutU32(p, at, static_cast<std::uint32_t>(value));
  }
}

}  // namespace hostrec

// A 32-bit pool id stored in a 16-bit field: an id that does not fit
// becomes 0 (none) rather than wrapping onto another string.
constexpr std::uint16_t PoolIdToU16(std::uint32_t id) { return id > 0xFFFF ? 0 : static_cast<std::uint16_t>(id); }

// The base of every record view.
template <class Byte>
class HostRecordView {
  static_assert(std::is_same_v<std::remove_const_t<Byte>, std::uint8_t>, "records are viewed over bytes");

 public:
  constexpr HostRecordView() = default;
  constexpr explicit HostRecordView(Byte* bytes) : bytes_(bytes) {}
  constexpr Byte* RecordBytes() const { return bytes_; }
  constexpr explicit operator bool() const { return bytes_ != nullptr; }

 private:
  Byte* bytes_ = nullptr;
};

// A record held by value: its bytes, compared byte for byte.
template <std::size_t N>
class HostBytes {
 public:
  static constexpr std::size_t kSize = N;
  std::uint8_t* RecordBytes() { return bytes_.data(); }
  const std::uint8_t* RecordBytes() const { return bytes_.data(); }
  friend bool operator==(const HostBytes&, const HostBytes&) = default;
  friend auto operator<=>(const HostBytes&, const HostBytes&) = default;

 private:
  std::array<std::uint8_t, N> bytes_{};
};

// clang-format off
// Inside a view template whose parameter is named Byte: the record's fixed
// size and its constructors (from a pointer, and a writable view to a
// read-only one).
#define QM_HOST_RECORD(Name, size)                                                                         \
  static constexpr std::uint32_t kSize = (size);                                                           \
  constexpr Name() = default;                                                                              \
  constexpr explicit Name(Byte* bytes) : HostRecordView<Byte>(bytes) {}                                    \
  template <class Other>                                                                                   \
    requires(std::is_const_v<Byte> && std::is_same_v<Other, std::uint8_t>)                                \
  constexpr Name(const Name<Other>& other) : HostRecordView<Byte>(other.RecordBytes()) {}

// A field of type Type at byte `offset`: Name() reads it, SetName() writes it.
#define QM_HOST_FIELD(Type, Name, offset)                                                     \
  static constexpr std::size_t k##Name##Offset = (offset);                                    \
  Type Name() const { return ::hostrec::Load<Type>(this->RecordBytes(), (offset)); }          \
  void Set##Name(Type value) { ::hostrec::Store<Type>(this->RecordBytes(), (offset), value); }
// clang-format on

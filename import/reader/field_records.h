// The records of fields and bookmarks while a story is read: the stack of
// open fields (slot 0 stays empty) and the list of bookmarks.
#pragma once

#include <cstdint>
#include <string>

// FIELD_RECORD::state.
enum FieldState : int {
  FIELD_INSTRUCTION = 19,  // the instruction is being read
  FIELD_RESULT = 20,       // the result is being read
  FIELD_ENDED = 21,
};

// FIELD_RECORD::flags.
inline constexpr std::uint32_t kFieldResultDropped = 0x1;  // the result is not imported
inline constexpr std::uint32_t kFieldToAnalyse = 0x2;      // the instruction still has to be analysed
inline constexpr std::uint32_t kFieldMarked = 0x4;         // a mark is attached
inline constexpr std::uint32_t kFieldHostField = 0x100;    // written as a host field
inline constexpr std::uint32_t kFieldCandidate = 0x200;    // may become a host field
inline constexpr std::uint32_t kFieldInHostField = 0x400;  // nested in a (possible) host field
inline constexpr std::uint32_t kFieldPageNumberPending = 0x800;
inline constexpr std::uint32_t kFieldDirty = 0x2000;
inline constexpr std::uint32_t kFieldLocked = 0x4000;
inline constexpr std::uint32_t kFieldSimple = 0x8000;  // a w:fldSimple
inline constexpr std::uint32_t kFieldFormData = 0x10000;  // its w:fldChar carried w:ffData

inline constexpr int kKeptFieldTableSize = 98;
inline constexpr int kInitialFieldRecords = 21;

struct FIELD_RECORD {
  int state = 0;
  int type = 0;  // field keyword number, 0 until analysed
  int reserved1 = 0;
  int reserved2 = 0;
  std::uint32_t flags = 0;
  int text_position = 0;  // text length when pushed, and again at the separator
  int reserved3 = 0;
  int reserved4 = 32;  // 32 in every fresh record; never read
  std::u16string instruction;
};

struct BOOKMARK_RECORD {
  std::u16string name;
  int id = 0;
  bool closed = false;
  int text_position = 0;
  int pending_mark = 0;  // id of a mark still to be finished, 0 none
};

// String helpers.
#include "foundation/util/string_helpers.h"

#include <cstring>

#include "foundation/util/upper_case_table.h"
#include "foundation/vocabulary/markup_names.h"
#include "platform/virtual_memory.h"

namespace {

// Host strings are read in pieces that end on a multiple of this many bytes,
// so that no piece crosses a page boundary: a piece is readable as a whole
// or not at all, and a string that ends just before an unreadable page is
// read without touching that page.
constexpr std::size_t kPieceBytes = 1024;

// Reads the NUL-terminated string at `text` piece by piece and hands every
// unit before the NUL to `take` (pointer, count) as it goes; returns the
// length, or -1 as SafeWideLength says. Nothing is handed over beyond
// kMaxHostStringLength units.
template <class Take>
int ScanHostString(const char16_t* text, Take take) {
  if (!text) return -1;
  // Whole units go out; an odd byte left over at the end of a piece (the
  // string's address is odd) stays in front for the next one.
  char16_t units[kPieceBytes / 2 + 1];
  auto* bytes = reinterpret_cast<unsigned char*>(units);
  std::size_t carried = 0;
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(text);
  std::size_t length = 0;
  for (;;) {
    const std::size_t want = kPieceBytes - at % kPieceBytes;
    const std::size_t got = platform::ReadMemorySafely(reinterpret_cast<const void*>(at), bytes + carried, want);
    const std::size_t held = carried + got;
    const std::size_t count = held / 2;
    const char16_t* nul = std::char_traits<char16_t>::find(units, count, u'\0');
    const std::size_t used = nul ? static_cast<std::size_t>(nul - units) : count;
    if (length + used > static_cast<std::size_t>(kMaxHostStringLength)) return -1;
    take(units, used);
    length += used;
    if (nul) return static_cast<int>(length);
    if (got < want) return -1;  // unreadable before the NUL
    carried = held % 2;
    if (carried) bytes[0] = bytes[held - 1];
    at += want;
  }
}

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

int SafeWideLength(const char16_t* text) {
  return ScanHostString(text, [](const char16_t*, std::size_t) {});
}

bool ReadHostWideString(const char16_t* text, std::u16string* out) {
  out->clear();
  if (ScanHostString(text, [out](const char16_t* units, std::size_t count) { out->append(units, count); }) >= 0) {
    return true;
  }
  out->clear();
  return false;
}

void ReplaceChar(std::u16string& text, char16_t from, char16_t to) {
  for (char16_t& c : text) {
    if (c == from) c = to;
  }
}

namespace {

// Adds `delta` to every unit in [first, last]; true when any was there.
bool ShiftRange(std::u16string& text, char16_t first, char16_t last, int delta) {
  bool changed = false;
  for (char16_t& c : text) {
    if (c >= first && c <= last) {
      c = static_cast<char16_t>(c + delta);
      changed = true;
    }
  }
  return changed;
}

}  // namespace

bool MakeUpperAscii(std::u16string& text) { return ShiftRange(text, u'a', u'z', u'A' - u'a'); }

bool MakeLowerAscii(std::u16string& text) { return ShiftRange(text, u'A', u'Z', u'a' - u'A'); }

std::uint32_t TrimSpaces(std::u16string& text) {
  const std::size_t end = text.find_last_not_of(u' ');
  if (end == std::u16string::npos) {
    text.clear();
    return 0;
  }
  text.resize(end + 1);
  text.erase(0, text.find_first_not_of(u' '));
  return static_cast<std::uint32_t>(text.size());
}

char16_t CharToUpper(char16_t c) {
  if (c <= u'`') return c;
  if (c <= u'z') return static_cast<char16_t>(c - (u'a' - u'A'));
  // The last run that begins at or before c.
  int lo = 0;
  int hi = kUpperCaseRunCount;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (kUpperCaseRuns[mid].first <= c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) return c;
  const UPPER_CASE_RUN& run = kUpperCaseRuns[lo - 1];
  if (c > run.last || (c - run.first) % run.step != 0) return c;
  return static_cast<char16_t>(c + run.delta);
}

char16_t DecodeCharRef(std::u16string_view name) {
  if (name.empty()) return 0;
  if (name[0] != u'#') return LookupCharacterEntity(name);
  const std::u16string_view digits = name.substr(1);
  if (digits.empty()) return 0;
  // Any value beyond 65535 answers "X", so the sum stops growing there.
  std::uint32_t value = 0;
  for (const char16_t c : digits) {
    if (!IsAsciiDigit(c)) return 0;
    if (value <= 65535) value = value * 10 + (c - u'0');
  }
  return value >= 32 && value <= 65535 ? static_cast<char16_t>(value) : u'X';
}

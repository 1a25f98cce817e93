/*
 * Answers font requests from a fixed table and maps character sets to code pages. A caller takes
 * the source from CurrentInstalledFonts, which is the built-in one unless SetInstalledFonts has
 * stored another, and calls Realize on it. The built-in source matches by face name alone and
 * substitutes a fallback row when nothing matches. The tables are constant, so the replaceable
 * source pointer is the one piece of state that changes.
 */
#include "platform/fonts.h"

#include <atomic>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

struct KnownFace {
  const char* face;
  FontSignature signature;
};

// Signatures as the usual versions of these faces report them.
constexpr FontSignature kWesternPlus{{0xE0002EFF, 0xC000785B, 0x00000009, 0}, {0x400001FF, 0xFFFF0000}};
// In each of these the first braces fill the four `usb` words and the second the two `csb` words,
// so the order of the values matters.
constexpr FontSignature kWesternLatin{{0x00000287, 0x00000000, 0x00000000, 0}, {0x0000009F, 0}};
constexpr FontSignature kWesternNewer{{0xE00002FF, 0x4000ACFF, 0x00000001, 0}, {0x0000019F, 0}};
constexpr FontSignature kSymbolFace{{0x00000000, 0x10000000, 0x00000000, 0}, {0x80000000, 0}};
constexpr FontSignature kJapanese{{0xE00002FF, 0x6AC7FDFB, 0x00000010, 0}, {0x4002009F, 0xDFD70000}};
constexpr FontSignature kSimplifiedChinese{{0x00000003, 0x288F0000, 0x00000006, 0}, {0x00040001, 0}};
constexpr FontSignature kTraditionalChinese{{0xA00002FF, 0x28CFFCFA, 0x00000016, 0}, {0x00100001, 0}};
constexpr FontSignature kKorean{{0xB00002AF, 0x69D77CFB, 0x00000030, 0}, {0x4008009F, 0xDFD70000}};
constexpr FontSignature kThai{{0x81000003, 0x00000000, 0x00000000, 0}, {0x00010001, 0}};
constexpr FontSignature kHebrew{{0x00000801, 0x00000000, 0x00000000, 0}, {0x00000020, 0}};
constexpr FontSignature kArabic{{0x00002003, 0x80000000, 0x00000008, 0}, {0x00000041, 0}};

// Searched from the top, with the first match taken. Rows whose signature equals none of the
// constants above spell it out in place. Adding a row before "Arial" shifts the fallback index
// below.
constexpr KnownFace kKnownFaces[] = {
    {"Angsana New", kThai},
    {"Arial", kWesternPlus},
    {"Arial Black", kWesternLatin},
    {"Arial Narrow", kWesternLatin},
    {"Batang", kKorean},
    {"Book Antiqua", kWesternLatin},
    {"Calibri", kWesternNewer},
    {"Calibri Light", kWesternNewer},
    {"Cambria", {{0xE00002FF, 0x420044FF, 0, 0}, {0x2000019F, 0}}},
    {"Cambria Math", {{0xE00002FF, 0x420044FF, 0, 0}, {0x2000019F, 0}}},
    {"Candara", kWesternNewer},
    {"Century Gothic", kWesternLatin},
    {"Comic Sans MS", {{0x00000287, 0x40000013, 0, 0}, {0x0000019F, 0}}},
    {"Consolas", {{0xE00002FF, 0x0000FCFF, 0, 0}, {0x2000019F, 0}}},
    {"Cordia New", kThai},
    {"Courier New", {{0xE0002EFF, 0xC0007843, 0x00000009, 0}, {0x400001FF, 0xFFFF0000}}},
    {"David", kHebrew},
    {"Garamond", kWesternLatin},
    {"Georgia", kWesternLatin},
    {"Gulim", kKorean},
    {"Impact", kWesternLatin},
    {"Lucida Console", {{0x80000287, 0x00001800, 0, 0}, {0x0000001F, 0xD7FF0000}}},
    {"Lucida Sans Unicode", {{0x80000AFF, 0x0000787B, 0, 0}, {0x000000BF, 0}}},
    {"Marlett", kSymbolFace},
    {"Microsoft Sans Serif", {{0xE1002AFF, 0xC0000000, 0x00000008, 0}, {0x000101FF, 0xBFFF0000}}},
    {"MingLiU", kTraditionalChinese},
    {"Miriam", kHebrew},
    {"MS Gothic", kJapanese},
    {"MS Mincho", kJapanese},
    {"MS PGothic", kJapanese},
    {"MS PMincho", kJapanese},
    {"Palatino Linotype", {{0xE0000287, 0x40000013, 0, 0}, {0x2000019F, 0}}},
    {"PMingLiU", kTraditionalChinese},
    {"Segoe UI", {{0xE00002FF, 0xC000205B, 0x00000009, 0}, {0x0000019F, 0}}},
    {"SimHei", kSimplifiedChinese},
    {"Simplified Arabic", kArabic},
    {"SimSun", kSimplifiedChinese},
    {"Symbol", kSymbolFace},
    {"Tahoma", {{0xE1002EFF, 0xC000605B, 0x00000029, 0}, {0x000101FF, 0xBFFF0000}}},
    {"Times New Roman", kWesternPlus},
    {"Traditional Arabic", kArabic},
    {"Trebuchet MS", {{0x00000287, 0x00000003, 0, 0}, {0x0000009F, 0}}},
    {"Verdana", {{0xA10006FF, 0x4000205B, 0x00000010, 0}, {0x2000019F, 0}}},
    {"Webdings", kSymbolFace},
    {"Wingdings", kSymbolFace},
    {"Wingdings 2", kSymbolFace},
    {"Wingdings 3", kSymbolFace},
};

// The face made for a face that the table does not hold: "Arial".
constexpr std::size_t kFallbackRow = 1;
// Stops the build if an inserted or removed row makes the index point at another face.
static_assert(std::string_view(kKnownFaces[kFallbackRow].face) == "Arial");

// Folds A-Z only and ignores the locale, so bytes of other letters in the ANSI code page must
// match exactly.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameFace(std::string_view a, std::string_view b) {
  // Comparing lengths first keeps a prefix from matching: "Arial" is not "Arial Black".
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

class BuiltInFonts final : public InstalledFonts {
 public:
  bool HasScreen() const override { return true; }
  // Uses only the face of the request; height, weight, charset and the rest have no effect. "ARIAL
  // BLACK" yields "Arial Black" with kWesternLatin, while an unknown or empty face yields "Arial"
  // with kWesternPlus. It always succeeds, and `out` must not be null.
  bool Realize(const FontRequest& request, RealizedFont* out) const override {
    // strnlen bounds the scan to the 32-byte array, so a face that fills it without a terminator
    // is still read within bounds.
    const std::string_view face(request.face, ::strnlen(request.face, sizeof request.face));
    const KnownFace* made = &kKnownFaces[kFallbackRow];
    for (const KnownFace& known : kKnownFaces) {
      if (SameFace(face, known.face)) {
        made = &known;
        break;
      }
    }
    *out = RealizedFont{};
    // `out` was zeroed just before and at most 63 of its 64 bytes are copied, so the face stays
    // NUL-terminated.
    std::strncpy(out->face, made->face, sizeof out->face - 1);
    out->signature = made->signature;
    return true;
  }
};

const BuiltInFonts g_built_in;
// Null stands for the built-in source, which is why storing null restores it. The pointer does not
// own what it points to.
std::atomic<const InstalledFonts*> g_current{nullptr};

struct CharsetCodePage {
  unsigned charset;
  unsigned code_page;
};

constexpr CharsetCodePage kCharsetCodePages[] = {
    {0, 1252},   {2, 42},     {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950}, {161, 1253},
    {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
};

}  // namespace

const InstalledFonts& BuiltInInstalledFonts() { return g_built_in; }

const InstalledFonts& CurrentInstalledFonts() {
  // Acquire pairs with the release store in SetInstalledFonts, so a thread that sees a new source
  // also sees everything written to it before it was set. A reference returned earlier still
  // refers to the old source after a switch, so that one must stay alive until its users are done.
  const InstalledFonts* fonts = g_current.load(std::memory_order_acquire);
  return fonts != nullptr ? *fonts : g_built_in;
}

void SetInstalledFonts(const InstalledFonts* fonts) { g_current.store(fonts, std::memory_order_release); }

// Looks the number up row by row, so 204 gives 1251. Without a match, as for 1, `code_page` is
// left untouched, and callers must test the result before using it.
bool CodePageOfCharset(unsigned charset, unsigned* code_page) {
  for (const CharsetCodePage& row : kCharsetCodePages) {
    if (row.charset == charset) {
      *code_page = row.code_page;
      return true;
    }
  }
  return false;
}

}  // namespace platform

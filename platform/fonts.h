// Installed fonts and character sets: what the font probe of the import asks
// the system. There is no system font list to ask on Linux, and the Windows
// build asks none either, so that both give the same blocks: the installed
// fonts come from a replaceable source; the built-in one knows a fixed table
// of common faces with the signatures of their usual versions.
#pragma once

#include <cstdint>

namespace platform {

// The Unicode subset bits (usb) and code-page bits (csb) of a font.
struct FontSignature {
  std::uint32_t usb[4] = {};
  std::uint32_t csb[2] = {};
};

// A logical font: the fields of the request with 16-bit height, width,
// escapement, orientation and weight, and the face in the ANSI code page.
struct FontRequest {
  std::int16_t height = 0;
  std::int16_t width = 0;
  std::int16_t escapement = 0;
  std::int16_t orientation = 0;
  std::int16_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strike_out = 0;
  std::uint8_t charset = 0;
  std::uint8_t out_precision = 0;
  std::uint8_t clip_precision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitch_and_family = 0;
  char face[32] = {};  // NUL-terminated
};

// The font that the system made of a request: the face it reports (in the
// ANSI code page, NUL-terminated) and the font's signature.
struct RealizedFont {
  char face[64] = {};
  FontSignature signature;
};

// A source of installed fonts.
class InstalledFonts {
 public:
  virtual ~InstalledFonts() = default;
  // False when there is no screen to make fonts for.
  virtual bool HasScreen() const = 0;
  // Makes the font that best fits `request` and reports it in `out`; false
  // when no font can be made. The reported face is the face of the font
  // made, which need not be the one asked for.
  virtual bool Realize(const FontRequest& request, RealizedFont* out) const = 0;
};

// The built-in source: a face of its table (compared without regard to the
// case of A-Z) is made as itself, with the table's spelling and signature;
// any other face as "Arial".
const InstalledFonts& BuiltInInstalledFonts();

// The source in use: the built-in one unless SetInstalledFonts chose another.
const InstalledFonts& CurrentInstalledFonts();
// Makes `fonts` the source in use (null: the built-in one again). The source
// must outlive its use; for tests.
void SetInstalledFonts(const InstalledFonts* fonts);

// The code page of a Windows character set number (0 ANSI 1252, 238 1250,
// 204 1251, 161 1253, 162 1254, 177 1255, 178 1256, 186 1257, 163 1258,
// 222 874, 128 932, 134 936, 129 949, 136 950, 130 1361, 2 symbol 42);
// false for a character set without one.
bool CodePageOfCharset(unsigned charset, unsigned* code_page);

}  // namespace platform

// The probe of installed fonts: the signature of a font-table entry's face,
// when the system has a font of exactly that face.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "import/reader/font_table.h"
#include "platform/codepage.h"
#include "platform/fonts.h"

namespace {

// The face in the ANSI code page takes at most this many bytes.
constexpr int kAnsiFaceBytes = 64;

}  // namespace

// The system may answer a request with a substitute font, so the signature is copied only after
// the returned name has been compared with the requested one. Each early return leaves the entry
// as it was, with its signature still marked as the caller left it.
void ProbeInstalledFont(FONT_TABLE_ENTRY& font) {
  const FONT_FACE face = FaceOf(font.entry);
  if (face.size == 0) return;
  const platform::InstalledFonts& installed = platform::CurrentInstalledFonts();
  if (!installed.HasScreen()) return;

  char ansi[kAnsiFaceBytes] = {};
  // One byte less than the buffer is offered, so the zeroed array keeps a terminator. A failed
  // conversion gives an empty name.
  const int converted = platform::WideCharToMultiByte(platform::CP_ACP, 0, face.units, static_cast<int>(face.size),
                                                      ansi, kAnsiFaceBytes - 1, nullptr, nullptr);
  const std::string_view requested(ansi, converted > 0 ? static_cast<std::size_t>(converted) : 0);

  const HOST_CHAR_FORMAT<const std::uint8_t> format = std::as_const(font.entry).Format();
  platform::FontRequest request;
  request.height = format.Height();
  request.width = format.Width();
  request.escapement = format.Escapement();
  request.orientation = format.Orientation();
  request.weight = format.Weight();
  request.italic = format.Italic();
  request.underline = format.Underline();
  request.strike_out = format.StrikeOut();
  request.charset = format.CharSet();
  request.out_precision = format.OutPrecision();
  request.clip_precision = format.ClipPrecision();
  request.quality = format.Quality();
  request.pitch_and_family = format.PitchAndFamily();
  std::memcpy(request.face, requested.data(), std::min(requested.size(), sizeof request.face - 1));

  platform::RealizedFont made;
  if (!installed.Realize(request, &made)) return;
  // The view built next stops at the first zero, so one is forced into the last place to keep it
  // inside the array.
  made.face[sizeof made.face - 1] = 0;
  // The comparison is byte for byte: a name that differs only in case does not match.
  if (std::string_view(made.face) != requested) return;

  std::memcpy(font.signature.usb, made.signature.usb, sizeof font.signature.usb);
  std::memcpy(font.signature.csb, made.signature.csb, sizeof font.signature.csb);
  // A copied signature without any usb bit or without any csb bit still counts as not known.
  font.signature_known = IsSignatureKnown(font.signature);
}

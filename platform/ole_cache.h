// What an embedded object's storage says about itself without the object's
// own server: the ProgID recorded in its "\1CompObj" stream, and the
// presentations cached in its "\2OlePres000", "\2OlePres001", ... streams
// (a metafile, a device-independent bitmap or another format, each for an
// aspect). This is the read side of an object's presentation cache; the
// streams are parsed as untrusted data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compound_file.h"

namespace platform {

// Presentation streams: "\2OlePres000" to "\2OlePres999".
constexpr std::u16string_view kPresentationPrefix = u"\u0002OlePres";
constexpr int kPresentationNumbers = 1000;

// Standard clipboard formats and the content aspect.
constexpr std::uint32_t kClipboardMetafilePict = 3;
constexpr std::uint32_t kClipboardDib = 8;
constexpr std::uint32_t kAspectContent = 1;

// The ProgID of the object: the one its "\1CompObj" stream records. False
// (and `prog_id` empty) when the stream is missing, damaged or records no
// usable ProgID (1 to 39 printable ASCII characters).
bool ReadCompObjProgId(const CompoundFile& storage, std::u16string& prog_id);

// One cached presentation.
struct OlePresentation {
  std::uint32_t format = 0;  // standard clipboard format; 0 for a registered one
  std::uint32_t aspect = 0;
  std::uint32_t stream = CompoundFile::kNoEntry;
};

// The cached presentations in stream-number order, at most `limit`; a
// stream whose head cannot be read is passed over.
std::vector<OlePresentation> ListPresentations(const CompoundFile& storage, std::size_t limit);

// The clipboard format and aspect of the presentation stream `stream`;
// false when its head cannot be read or its data do not fit it.
bool ReadPresentationKind(const std::vector<std::uint8_t>& stream, std::uint32_t& format, std::uint32_t& aspect);

// The number of a presentation stream's name ("\2OlePres000" to
// "\2OlePres999"), -1 for another name.
int PresentationNumber(std::u16string_view name);

// The data of a presentation (the metafile bits, the bitmap with its
// header); false when its stream cannot be read or holds no data.
bool ReadPresentationData(const CompoundFile& storage, const OlePresentation& entry, std::vector<std::uint8_t>& data);

}  // namespace platform

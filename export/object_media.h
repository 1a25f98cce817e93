// The binary content that the collected objects put into the package
// besides their own bytes: the placeholder metafile of a picture or OLE
// object without a presentation, and an OLE object's bitmap presentation
// drawn into a metafile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/util/byte_buffer.h"
#include "platform/compound_file.h"

// A part name: `stem` + `number` in decimal + "." + `extension`
// ("/word/media/image" + 3 + "png" gives "/word/media/image3.png").
std::u16string NumberedPartName(std::u16string_view stem, std::uint32_t number, std::u16string_view extension);

// Twips to hundredths of a millimetre, as the placeholder's extents.
std::int32_t TwipsToHundredthsMm(std::int32_t twips);

// The 58-byte placeholder metafile: window origin 0, 0, window extent
// `width` x `height` and one rectangle over it (each value kept as 16 bits).
void MakePlaceholderWmf(CFByteBuffer& out, std::int32_t width, std::int32_t height);

// The first device-independent bitmap among the first 20 presentations
// cached in `storage`, drawn into a metafile (window origin 0, 0, window
// extent the bitmap's size, colour-on-colour stretching, one stretched
// copy of the whole bitmap) in `out`. Returns the metafile's byte count, 0
// when there is no such bitmap or it cannot be drawn.
std::uint32_t OleObjectToWmf(const platform::CompoundFile& storage, CFByteBuffer& out);

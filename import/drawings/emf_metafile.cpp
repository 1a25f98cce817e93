// Enhanced metafile to Windows metafile, through the screen's device
// context.
#include <new>
#include <vector>

#include "import/drawings/metafile_converters.h"
#include "platform/enhanced_metafile.h"

// Converts in two passes against the screen's device context: the first GetWinMetaFileBits call
// has no buffer and returns the size needed, the second fills a buffer of that size, from which
// the Windows metafile is made. Every failure after the enhanced metafile is opened still reaches
// the release calls at the end, so the caller gets null or a metafile handle and `whole` stays
// false unless a metafile was made and no record was left out.
platform::HMETAFILE EmfToWmf(const std::uint8_t* bytes, std::size_t size, const PICTURE_RECORD&, bool* whole) {
  if (whole) *whole = false;
  platform::HENHMETAFILE emf = platform::SetEnhMetaFileBits(size, bytes);
  if (!emf) return nullptr;
  platform::ENHMETAHEADER header;
  platform::GetEnhMetaFileHeader(emf, &header);
  platform::HMETAFILE wmf = nullptr;
  platform::HDC screen = platform::GetDC(nullptr);
  if (screen) {
    try {
      const std::size_t needed = platform::GetWinMetaFileBits(emf, 0, nullptr, platform::kMapModeAnisotropic, screen);
      if (needed != 0) {
        std::vector<std::uint8_t> bits(needed);
        const std::size_t got =
            platform::GetWinMetaFileBits(emf, bits.size(), bits.data(), platform::kMapModeAnisotropic, screen);
        if (got != 0) wmf = platform::SetMetaFileBitsEx(got, bits.data());
        if (whole) *whole = wmf != nullptr && platform::RecordsLeftOut(emf) == 0;
      }
    } catch (const std::bad_alloc&) {
      // What was made so far is given.
    }
    platform::ReleaseDC(nullptr, screen);
  }
  platform::DeleteEnhMetaFile(emf);
  return wmf;
}

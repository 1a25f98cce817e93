// Encodings of XML documents that the parser takes from the system. On
// Linux libxml2 converts them through the C library's iconv. The Windows
// build's libxml2 has no iconv: there the single-byte code pages that
// documents declare (windows-1250 to windows-1258, KOI8-R, KOI8-U, IBM866)
// are given to it once, converted through the filter's code pages, so that
// both builds read the same documents.
#pragma once

namespace platform {

// Registers what the parser lacks; called once, before the first parse.
void RegisterSystemXmlEncodings();

}  // namespace platform

#include "platform/xml_encodings.h"

#include <libxml/encoding.h>

#include <array>

#include "platform/codepage.h"

namespace platform {
namespace {

// The UTF-16 unit of each byte of a single-byte code page; 0xFFFF where the
// code page assigns the byte nothing. Code pages give such bytes (0x81 of
// windows-1252, say) the C1 control of the same value, or nothing at all;
// an XML document is refused at them, as iconv refuses them on Linux.
template <unsigned kCodePage>
const std::array<char16_t, 256>& ByteTable() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> units{};
    for (unsigned b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      char16_t unit = 0xFFFF;
      if (MultiByteToWideChar(kCodePage, 0, &byte, 1, &unit, 1) != 1 || unit == 0xFFFD) unit = 0xFFFF;
      if (b >= 0x80 && unit >= 0x80 && unit <= 0x9F) unit = 0xFFFF;
      units[b] = unit;
    }
    return units;
  }();
  return table;
}

// libxml2's input conversion: as many whole bytes of `in` as fit into `out`
// as UTF-8. Returns the bytes written with *inlen and *outlen set to what
// was consumed and produced; -2 at a byte that the code page does not map.
template <unsigned kCodePage>
int Decode(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  const std::array<char16_t, 256>& table = ByteTable<kCodePage>();
  int read = 0;
  int written = 0;
  int result = 0;
  for (; read < *inlen; ++read) {
    const char16_t c = table[in[read]];
    if (c == 0xFFFF) {
      result = -2;
      break;
    }
    const int size = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (written + size > *outlen) break;
    if (size == 1) {
      out[written++] = static_cast<unsigned char>(c);
    } else if (size == 2) {
      out[written++] = static_cast<unsigned char>(0xC0 | (c >> 6));
      out[written++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
      out[written++] = static_cast<unsigned char>(0xE0 | (c >> 12));
      out[written++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      out[written++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
  }
  *inlen = read;
  *outlen = written;
  return result < 0 ? result : written;
}

struct Encoding {
  const char* name;
  const char* alias;  // or null
  xmlCharEncodingInputFunc decode;
};

constexpr Encoding kEncodings[] = {
    {"WINDOWS-1250", "CP1250", Decode<1250>}, {"WINDOWS-1251", "CP1251", Decode<1251>},
    {"WINDOWS-1252", "CP1252", Decode<1252>}, {"WINDOWS-1253", "CP1253", Decode<1253>},
    {"WINDOWS-1254", "CP1254", Decode<1254>}, {"WINDOWS-1255", "CP1255", Decode<1255>},
    {"WINDOWS-1256", "CP1256", Decode<1256>}, {"WINDOWS-1257", "CP1257", Decode<1257>},
    {"WINDOWS-1258", "CP1258", Decode<1258>}, {"KOI8-R", nullptr, Decode<20866>},
    {"KOI8-U", nullptr, Decode<21866>},       {"IBM866", "CP866", Decode<866>},
};

}  // namespace

void RegisterSystemXmlEncodings() {
  for (const Encoding& e : kEncodings) {
    // The handler joins the parser's own list, which owns it.
    if (xmlNewCharEncodingHandler(e.name, e.decode, nullptr) != nullptr && e.alias != nullptr)
      xmlAddEncodingAlias(e.name, e.alias);
  }
}

}  // namespace platform

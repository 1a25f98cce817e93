// The records behind XmlDocument, shared by the model and its serializer.
#pragma once

#include <cstdint>

#include "platform/xml_dom.h"

namespace platform {

// An interned string: an element or attribute name, a namespace prefix, or a
// namespace URI. Each distinct one exists once per document, so that records
// compare by address.
struct XmlSymbol {
  const char16_t* text;
  const std::uint8_t* utf8;  // names: cleaned of forbidden characters;
                             // URIs: escaped as an attribute value
  std::uint32_t length;      // units of text
  std::uint32_t utf8_length;
  std::uint32_t hash;
  std::uint32_t prefix_slot;         // names: the slot of their prefix (0: none); prefixes: their own
  std::uint32_t prefix_utf8_length;  // names: bytes of utf8 before the colon
  std::int32_t declares;             // names "xmlns" / "xmlns:p": the slot they bind; otherwise -1
  std::uint8_t kind;
};

// An element's qualified name with its namespace URI (null for none),
// interned per document as a pair so that an element holds one pointer.
struct XmlElementName {
  const XmlSymbol* name;
  const XmlSymbol* uri;
};

enum class XmlValueKind : std::uint8_t { kString, kInt, kFloat, kNamespace };

struct XmlAttribute {
  XmlAttribute* next;
  const XmlSymbol* name;
  union {
    const char16_t* text;    // kString
    const XmlSymbol* uri;    // kNamespace (xmlns attributes); null for ""
    std::int32_t int_value;  // kInt
    float float_value;       // kFloat
  };
  std::uint32_t length;  // kString: units of text
  XmlValueKind kind;
};

}  // namespace platform

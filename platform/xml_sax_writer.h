// The event-driven XML writer and an attribute list to feed it: the writer
// receives the events of a document (or of a subtree) and returns their
// markup as text, which SaxReader::ParseText reads back to the same events.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"
#include "platform/xml_sax_events.h"

namespace platform {

// An attribute list built by hand. Views it returns stay valid until the list
// is next changed (addAttribute or clear).
class SaxAttributeList final : public SaxAttributes {
 public:
  // Empties the list; its storage is kept for reuse.
  void clear();

  // Appends an attribute. `type` is accepted for the interface's sake and not
  // kept: the writer writes no types. The views may point into this list.
  void addAttribute(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname,
                    std::u16string_view type, std::u16string_view value);

  int getLength() const override { return static_cast<int>(entries_.size()); }
  std::u16string_view getURI(int index) const override { return Field(index, 0); }
  std::u16string_view getLocalName(int index) const override { return Field(index, 1); }
  std::u16string_view getQName(int index) const override { return Field(index, 2); }
  std::u16string_view getValue(int index) const override { return Field(index, 3); }

 private:
  static constexpr int kFields = 4;  // URI, local name, qualified name, value
  struct Entry {
    std::size_t start[kFields];
    std::size_t size[kFields];
  };
  std::u16string_view Field(int index, int field) const;

  std::u16string text_;  // every field of every entry, one after another
  std::vector<Entry> entries_;
};

// Writes the events it receives as markup, without an XML declaration:
// elements under their qualified names (the local name when the qualified
// name is empty) with their attributes in the given order, an element without
// content as an empty-element tag. No namespace declaration is added or
// checked: declarations are written where they arrive as attributes.
//
// Text escapes '&', '<' and '>' and writes CR as "&#13;"; attribute values
// escape '&', '<' and '"' and write TAB, LF and CR as character references.
// Characters that XML does not allow (C0 controls other than TAB, LF and CR,
// U+FFFE and U+FFFF) are left out, and an unpaired surrogate is written as
// U+FFFD, so the output always parses back to what it was given. Names are
// written as given.
class SaxXmlWriter final : public SaxContentHandler {
 public:
  // Empties the output and forgets any open start tag.
  void Reset();

  // The markup of the events received since the last Reset or TakeOutput.
  std::u16string_view output() const { return output_; }
  // Hands the markup over and resets the writer.
  std::u16string TakeOutput();

  HRESULT startDocument() override;
  HRESULT endDocument() override;
  HRESULT startElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname,
                       const SaxAttributes& attributes) override;
  HRESULT endElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname) override;
  HRESULT characters(std::u16string_view text) override;

 private:
  void CloseStartTag();

  std::u16string output_;
  bool start_tag_open_ = false;  // "<name attributes" written, '>' still owed
};

}  // namespace platform

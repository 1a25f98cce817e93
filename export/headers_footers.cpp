// The header and footer parts: each section's header and footer texts
// become "/word/headerN.xml", "/word/footerN.xml" and their first-page
// forms, each with its relationship from the main document, whose id the
// section keeps for the references in its w:sectPr. They are written
// before the main document, so that the ids are known there.
#include <string_view>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"

namespace {

// How each header and footer kind is written (SectionStory order).
struct HeaderFooterPart {
  std::u16string_view stem;    // "header" or "footer"
  std::u16string_view suffix;  // after the section number
  CONTENT_TYPE type;
  ELEMENT_ID root;
};
constexpr HeaderFooterPart kHeaderFooterParts[kSectionStoryCount] = {
    {u"header", u"", CT_header, EL_hdr},
    {u"footer", u"", CT_footer, EL_ftr},
    {u"header", u"_first", CT_header, EL_hdr},
    {u"footer", u"_first", CT_footer, EL_ftr},
};

}  // namespace

void CFExport::WriteHeadersFooters() {
  if (!package_) ThrowFilterError(FILTER_INTERNAL);
  // A document without page formats has no header or footer texts (its
  // one section is made without any): there is nothing to write, and its
  // export goes on.
  if (page_formats_.empty()) return;

  story_marker_ = kMarkerHeaderFooter;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    EXPORT_SECTION& section = sections_[s];
    page_format_ = PageFormatAt(section.page_format);
    const auto number = static_cast<std::int32_t>(s + 1);
    for (unsigned kind = 0; kind < kSectionStoryCount; ++kind) {
      const std::span<const std::uint8_t> story = section.stories[kind];
      if (story.empty()) continue;
      const HeaderFooterPart& part = kHeaderFooterParts[kind];

      ResetFormatter(u'0');
      formatter_.Append(u"/word/").Append(part.stem).AppendUnsigned(s + 1).Append(part.suffix).Append(u".xml");
      CFRelationship* relationship = nullptr;
      CFDocumentWriter* document = CreatePart(formatter_.View(), part.type, &relationship);
      if (!document || !relationship) ThrowFilterError(FILTER_INTERNAL);
      section.relationships[kind] = relationship->IdNumber();

      CFElementWriter* root = document->CreateRoot(part.root, NS_w, {NS_r, NS_wp, NS_v, NS_o, NS_w10});
      ResetListCounters();
      // The text is one text block, and the story ends with it.
      StartStory(story.data(), story.data() + story.size(), 1);
      WriteStory(root, kStoryHeaderFooter, number, kSectionSlotOf[kind]);
      root->Finish();
      // A long document has many of these: each goes into the package now.
      document->OwnerPart()->StoreDocument();
    }
  }
  story_marker_ = kMarkerMain;
}

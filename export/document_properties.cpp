// The three small parts that complete every exported package: the core
// properties (the document title), the extended properties (the filter as
// the writing application, the hyperlink base) and the settings (page-border
// switches, default tab stop, one compatibility option). The properties are
// written right after the document has been read; the settings come last,
// because the section writer sets the page-border flags they report.
#include "export/export_filter.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"
#include "platform/resources.h"

namespace {

constexpr char16_t kW[] = u"w";

constexpr std::u16string_view kCorePropertiesName = u"/docProps/core.xml";
constexpr std::u16string_view kAppPropertiesName = u"/docProps/app.xml";
constexpr std::u16string_view kSettingsName = u"/word/settings.xml";

// The application name when the filter's name resource cannot be loaded.
constexpr std::u16string_view kFallbackApplication = u"QM_VEL";
// The buffer the name resource is loaded into, terminator included.
constexpr int kApplicationBufferBytes = 32;

// The tab width of a document that needs no settings part (with neither
// page-border flag set).
constexpr std::uint32_t kPlainTabWidth = 720;

}  // namespace

void CFExport::WriteCoreProperties() {
  CFDocumentWriter* document = CreatePart(kCorePropertiesName, CT_coreProperties, nullptr);
  if (!document) return;
  CFElementWriter* root = document->CreateRoot(EL_coreProperties, NS_cp, {NS_dc, NS_dcterms, NS_dcmitype, NS_xsi});
  root->AddChild(EL_title, NS_dc)->SetText(title_);
  root->Finish();
}

void CFExport::WriteAppProperties() {
  CFDocumentWriter* document = CreatePart(kAppPropertiesName, CT_extendedProperties, nullptr);
  if (!document) return;
  CFElementWriter* root = document->CreateRoot(EL_Properties, NS_extendedProperties, {NS_vt});

  char name[kApplicationBufferBytes];
  const int length = platform::LoadStringA(platform::kFilterNameResource, name, kApplicationBufferBytes);
  char16_t wide[kApplicationBufferBytes];
  std::u16string_view application = kFallbackApplication;
  if (length > 0) {
    // One byte to one unit.
    for (int i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(name[i]);
    application = std::u16string_view(wide, static_cast<std::size_t>(length));
  }
  root->AddChild(EL_Application)->SetText(application);
  if (!hyperlink_base_.empty()) root->AddChild(EL_HyperlinkBase)->SetText(hyperlink_base_);
  root->Finish();
}

void CFExport::WriteSettings() {
  const bool not_header = (flags_ & kBordersNotHeader) != 0;
  const bool not_footer = (flags_ & kBordersNotFooter) != 0;
  // Readers show the document's background (w:background) only when the
  // settings ask them to.
  const bool background = background_ != kNoPageBackground;
  if (default_tab_width_ == kPlainTabWidth && !not_header && !not_footer && !background) return;
  CFDocumentWriter* document = CreatePart(kSettingsName, CT_settings, nullptr);
  if (!document) return;
  CFElementWriter* root = document->CreateRoot(EL_settings, NS_w);
  if (background) root->AddChild(EL_displayBackgroundShape, NS_w);
  if (not_header) root->AddChild(EL_bordersDoNotSurroundHeader, NS_w);
  if (not_footer) root->AddChild(EL_bordersDoNotSurroundFooter, NS_w);
  root->AddChild(EL_defaultTabStop, NS_w)->SetAttrInt(AT_val, kW, static_cast<std::int32_t>(default_tab_width_));
  root->AddChild(EL_compat, NS_w)->AddChild(EL_noExtraLineSpacing, NS_w);
  root->Finish();
}

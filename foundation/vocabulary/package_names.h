// The package vocabulary: content types (followed by the names of the
// standard parts that the export writes) and relationship types.
#pragma once

#include <string_view>

#include "foundation/vocabulary/vocabulary_types.h"

// CONTENT_TYPE 0 to 46 are searched; rows 47 to 52 are part names.
inline constexpr int kContentTypeCount = 47;
inline constexpr int kContentTypeTableRows = 53;
extern const char16_t* const kContentTypes[kContentTypeTableRows];

enum ContentTypeIds : CONTENT_TYPE {
  CT_html = 0,
  CT_rtf = 1,
  CT_txt = 2,
  CT_activeX = 3,
  CT_activeXXml = 4,
  CT_macroEnabledTemplateMain = 5,
  CT_customProperties = 6,
  CT_customXmlProperties = 7,
  CT_chart = 8,
  CT_diagramColors = 9,
  CT_diagramData = 10,
  CT_diagramLayout = 11,
  CT_diagramStyle = 12,
  CT_extendedProperties = 13,
  CT_oleObject = 14,
  CT_theme = 15,
  CT_comments = 16,
  CT_glossary = 17,
  CT_documentMain = 18,
  CT_endnotes = 19,
  CT_fontTable = 20,
  CT_footer = 21,
  CT_footnotes = 22,
  CT_header = 23,
  CT_wordprocessingMain = 24,
  CT_numbering = 25,
  CT_settings = 26,
  CT_styles = 27,
  CT_templateMain = 28,
  CT_webSettings = 29,
  CT_coreProperties = 30,
  CT_signatureCertificate = 31,
  CT_signatureOrigin = 32,
  CT_signatureXml = 33,
  CT_relationships = 34,
  CT_xml = 35,
  CT_bmp = 36,
  CT_gif = 37,
  CT_jpeg = 38,
  CT_pict = 39,
  CT_png = 40,
  CT_tiff = 41,
  CT_unknownImage = 42,
  CT_xBmp = 43,
  CT_xEmf = 44,
  CT_xMsBmp = 45,
  CT_xWmf = 46,
  CT_partDocPropsApp = 47,
  CT_partDocPropsCore = 48,
  CT_partFontTable = 49,
  CT_partNumbering = 50,
  CT_partSettings = 51,
  CT_partStyles = 52,
};

// The full type URI of a relationship is kRelationshipTypeBase followed by
// the row's suffix.
inline constexpr std::u16string_view kRelationshipTypeBase = u"http://schemas.openxmlformats.org/";
inline constexpr int kRelationshipTypeCount = 85;
extern const char16_t* const kRelationshipTypes[kRelationshipTypeCount];

// Rows under "officeDocument/2006/relationships/" are named by what follows it;
// the others by their path without "2006/relationships".
enum RelationshipTypeIds : RELATIONSHIP_TYPE {
  RT_aFChunk = 0,
  RT_attachedTemplate = 1,
  RT_audio = 2,
  RT_calcChain = 3,
  RT_chart = 4,
  RT_chartUserShapes = 5,
  RT_chartsheet = 6,
  RT_commentAuthors = 7,
  RT_comments = 8,
  RT_connections = 9,
  RT_control = 10,
  RT_custom_properties = 11,
  RT_customProperty = 12,
  RT_customXml = 13,
  RT_customXmlProps = 14,
  RT_diagramColors = 15,
  RT_diagramData = 16,
  RT_diagramLayout = 17,
  RT_diagramQuickStyle = 18,
  RT_dialogsheet = 19,
  RT_drawing = 20,
  RT_endnotes = 21,
  RT_extended_properties = 22,
  RT_externalLink = 23,
  RT_externalLinkPath = 24,
  RT_font = 25,
  RT_fontTable = 26,
  RT_footer = 27,
  RT_footnotes = 28,
  RT_frame = 29,
  RT_glossaryDocument = 30,
  RT_handoutMaster = 31,
  RT_header = 32,
  RT_htmlPubSaveAs = 33,
  RT_hyperlink = 34,
  RT_image = 35,
  RT_mailMergeHeaderSource = 36,
  RT_mailMergeSource = 37,
  RT_metadata_core_properties = 38,
  RT_notesMaster = 39,
  RT_notesSlide = 40,
  RT_numbering = 41,
  RT_officeDocument = 42,
  RT_oleObject = 43,
  RT_package = 44,
  RT_pivotCacheDefinition = 45,
  RT_pivotCacheRecords = 46,
  RT_pivotTable = 47,
  RT_presProps = 48,
  RT_printerSettings = 49,
  RT_queryTable = 50,
  RT_recipientData = 51,
  RT_revisionHeaders = 52,
  RT_revisionLog = 53,
  RT_settings = 54,
  RT_sharedStrings = 55,
  RT_sheetMetadata = 56,
  RT_slide = 57,
  RT_slideLayout = 58,
  RT_slideMaster = 59,
  RT_slideUpdateInfo = 60,
  RT_slideUpdateUrl = 61,
  RT_styles = 62,
  RT_subDocument = 63,
  RT_table = 64,
  RT_tableSingleCells = 65,
  RT_tableStyles = 66,
  RT_tags = 67,
  RT_theme = 68,
  RT_themeOverride = 69,
  RT_transform = 70,
  RT_usernames = 71,
  RT_video = 72,
  RT_viewProps = 73,
  RT_vmlDrawing = 74,
  RT_volatileDependencies = 75,
  RT_webSettings = 76,
  RT_worksheet = 77,
  RT_xmlMaps = 78,
  RT_officedocument_metadata_core_properties = 79,
  RT_package_digital_signature_certificate = 80,
  RT_package_digital_signature_origin = 81,
  RT_package_digital_signature_signature = 82,
  RT_package_metadata_core_properties = 83,
  RT_package_metadata_thumbnail = 84,
};

CONTENT_TYPE FindContentType(std::u16string_view content_type);

// Parts of these types are stored as bytes, without an XML writer.
constexpr bool IsBinaryContentType(CONTENT_TYPE type) {
  return type == CT_oleObject || (type >= CT_bmp && type <= CT_xWmf && type != CT_unknownImage);
}

// RELATIONSHIP_TYPE of a full type URI, or -1: the URI must begin with
// kRelationshipTypeBase and go on; the rest must equal a row's suffix exactly.
RELATIONSHIP_TYPE MapRelationshipType(std::u16string_view type);

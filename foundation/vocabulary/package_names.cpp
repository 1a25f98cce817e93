// The content-type and relationship-type tables.
#include "foundation/vocabulary/package_names.h"

#include "foundation/util/sorted_search.h"
#include "foundation/vocabulary/table_order.h"

// Gives content types and relationship types fixed numbers: a name's row in its table is its
// number, and the CT_ and RT_ constants in the header repeat those rows. Both lookups run a sorted
// search, so the searched rows must stay in strict code-unit order, which the static_asserts check
// at compile time. A content type is searched as it stands; a relationship URI first loses its
// common base. The part names in rows 47 to 52 share the first table only for storage and are
// reached by index. A new row shifts the rows below it, so the enum and the counts must change
// with it.
constexpr const char16_t* const kContentTypes[kContentTypeTableRows] = {
    u"application/html",  // 0
    u"application/rtf",  // 1
    u"application/txt",  // 2
    u"application/vnd.ms-office.activeX",  // 3
    u"application/vnd.ms-office.activeX+xml",  // 4
    u"application/vnd.ms-word.template.macroEnabledTemplate.main+xml",  // 5
    u"application/vnd.openxmlformats-officedocument.custom-properties+xml",  // 6
    u"application/vnd.openxmlformats-officedocument.customXmlProperties+xml",  // 7
    u"application/vnd.openxmlformats-officedocument.drawingml.chart+xml",  // 8
    u"application/vnd.openxmlformats-officedocument.drawingml.diagramColors+xml",  // 9
    u"application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml",  // 10
    u"application/vnd.openxmlformats-officedocument.drawingml.diagramLayout+xml",  // 11
    u"application/vnd.openxmlformats-officedocument.drawingml.diagramStyle+xml",  // 12
    u"application/vnd.openxmlformats-officedocument.extended-properties+xml",  // 13
    u"application/vnd.openxmlformats-officedocument.oleObject",  // 14
    u"application/vnd.openxmlformats-officedocument.theme+xml",  // 15
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml",  // 16
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml",  // 17
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",  // 18
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml",  // 19
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml",  // 20
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml",  // 21
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml",  // 22
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml",  // 23
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.main+xml",  // 24
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml",  // 25
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml",  // 26
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml",  // 27
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",  // 28
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml",  // 29
    u"application/vnd.openxmlformats-package.core-properties+xml",  // 30
    u"application/vnd.openxmlformats-package.digital-signature-certificate",  // 31
    u"application/vnd.openxmlformats-package.digital-signature-origin",  // 32
    u"application/vnd.openxmlformats-package.digital-signature-xmlsignature+xml",  // 33
    u"application/vnd.openxmlformats-package.relationships+xml",  // 34
    u"application/xml",  // 35
    u"image/bmp",  // 36
    u"image/gif",  // 37
    u"image/jpeg",  // 38
    u"image/pict",  // 39
    u"image/png",  // 40
    u"image/tiff",  // 41
    u"image/unknown",  // 42
    u"image/x-bmp",  // 43
    u"image/x-emf",  // 44
    u"image/x-ms-bmp",  // 45
    u"image/x-wmf",  // 46
    u"/docProps/app.xml",  // 47
    u"/docProps/core.xml",  // 48
    u"/word/fontTable.xml",  // 49
    u"/word/numbering.xml",  // 50
    u"/word/settings.xml",  // 51
    u"/word/styles.xml",  // 52
};

// Only the part after kRelationshipTypeBase is stored. Capitals sort before lower-case letters,
// which is why "chartUserShapes" (5) stands ahead of "chartsheet" (6) and why the spelling
// "officedocument" comes after the last "officeDocument" row. Rows 38, 79 and 83 are three
// different spellings of the core-properties type with three different numbers, so code that looks
// for that part has to accept all three. The extern declaration in the header gives this constexpr
// array external linkage; without it the array would be local to this translation unit.
constexpr const char16_t* const kRelationshipTypes[kRelationshipTypeCount] = {
    u"officeDocument/2006/relationships/aFChunk",  // 0
    u"officeDocument/2006/relationships/attachedTemplate",  // 1
    u"officeDocument/2006/relationships/audio",  // 2
    u"officeDocument/2006/relationships/calcChain",  // 3
    u"officeDocument/2006/relationships/chart",  // 4
    u"officeDocument/2006/relationships/chartUserShapes",  // 5
    u"officeDocument/2006/relationships/chartsheet",  // 6
    u"officeDocument/2006/relationships/commentAuthors",  // 7
    u"officeDocument/2006/relationships/comments",  // 8
    u"officeDocument/2006/relationships/connections",  // 9
    u"officeDocument/2006/relationships/control",  // 10
    u"officeDocument/2006/relationships/custom-properties",  // 11
    u"officeDocument/2006/relationships/customProperty",  // 12
    u"officeDocument/2006/relationships/customXml",  // 13
    u"officeDocument/2006/relationships/customXmlProps",  // 14
    u"officeDocument/2006/relationships/diagramColors",  // 15
    u"officeDocument/2006/relationships/diagramData",  // 16
    u"officeDocument/2006/relationships/diagramLayout",  // 17
    u"officeDocument/2006/relationships/diagramQuickStyle",  // 18
    u"officeDocument/2006/relationships/dialogsheet",  // 19
    u"officeDocument/2006/relationships/drawing",  // 20
    u"officeDocument/2006/relationships/endnotes",  // 21
    u"officeDocument/2006/relationships/extended-properties",  // 22
    u"officeDocument/2006/relationships/externalLink",  // 23
    u"officeDocument/2006/relationships/externalLinkPath",  // 24
    u"officeDocument/2006/relationships/font",  // 25
    u"officeDocument/2006/relationships/fontTable",  // 26
    u"officeDocument/2006/relationships/footer",  // 27
    u"officeDocument/2006/relationships/footnotes",  // 28
    u"officeDocument/2006/relationships/frame",  // 29
    u"officeDocument/2006/relationships/glossaryDocument",  // 30
    u"officeDocument/2006/relationships/handoutMaster",  // 31
    u"officeDocument/2006/relationships/header",  // 32
    u"officeDocument/2006/relationships/htmlPubSaveAs",  // 33
    u"officeDocument/2006/relationships/hyperlink",  // 34
    u"officeDocument/2006/relationships/image",  // 35
    u"officeDocument/2006/relationships/mailMergeHeaderSource",  // 36
    u"officeDocument/2006/relationships/mailMergeSource",  // 37
    u"officeDocument/2006/relationships/metadata/core-properties",  // 38
    u"officeDocument/2006/relationships/notesMaster",  // 39
    u"officeDocument/2006/relationships/notesSlide",  // 40
    u"officeDocument/2006/relationships/numbering",  // 41
    u"officeDocument/2006/relationships/officeDocument",  // 42
    u"officeDocument/2006/relationships/oleObject",  // 43
    u"officeDocument/2006/relationships/package",  // 44
    u"officeDocument/2006/relationships/pivotCacheDefinition",  // 45
    u"officeDocument/2006/relationships/pivotCacheRecords",  // 46
    u"officeDocument/2006/relationships/pivotTable",  // 47
    u"officeDocument/2006/relationships/presProps",  // 48
    u"officeDocument/2006/relationships/printerSettings",  // 49
    u"officeDocument/2006/relationships/queryTable",  // 50
    u"officeDocument/2006/relationships/recipientData",  // 51
    u"officeDocument/2006/relationships/revisionHeaders",  // 52
    u"officeDocument/2006/relationships/revisionLog",  // 53
    u"officeDocument/2006/relationships/settings",  // 54
    u"officeDocument/2006/relationships/sharedStrings",  // 55
    u"officeDocument/2006/relationships/sheetMetadata",  // 56
    u"officeDocument/2006/relationships/slide",  // 57
    u"officeDocument/2006/relationships/slideLayout",  // 58
    u"officeDocument/2006/relationships/slideMaster",  // 59
    u"officeDocument/2006/relationships/slideUpdateInfo",  // 60
    u"officeDocument/2006/relationships/slideUpdateUrl",  // 61
    u"officeDocument/2006/relationships/styles",  // 62
    u"officeDocument/2006/relationships/subDocument",  // 63
    u"officeDocument/2006/relationships/table",  // 64
    u"officeDocument/2006/relationships/tableSingleCells",  // 65
    u"officeDocument/2006/relationships/tableStyles",  // 66
    u"officeDocument/2006/relationships/tags",  // 67
    u"officeDocument/2006/relationships/theme",  // 68
    u"officeDocument/2006/relationships/themeOverride",  // 69
    u"officeDocument/2006/relationships/transform",  // 70
    u"officeDocument/2006/relationships/usernames",  // 71
    u"officeDocument/2006/relationships/video",  // 72
    u"officeDocument/2006/relationships/viewProps",  // 73
    u"officeDocument/2006/relationships/vmlDrawing",  // 74
    u"officeDocument/2006/relationships/volatileDependencies",  // 75
    u"officeDocument/2006/relationships/webSettings",  // 76
    u"officeDocument/2006/relationships/worksheet",  // 77
    u"officeDocument/2006/relationships/xmlMaps",  // 78
    u"officedocument/2006/relationships/metadata/core-properties",  // 79
    u"package/2006/relationships/digital-signature/certificate",  // 80
    u"package/2006/relationships/digital-signature/origin",  // 81
    u"package/2006/relationships/digital-signature/signature",  // 82
    u"package/2006/relationships/metadata/core-properties",  // 83
    u"package/2006/relationships/metadata/thumbnail",  // 84
};

// The count is passed explicitly because only the first 47 rows are in order: row 47 begins with
// "/" (0x2F), which sorts below the "i" of row 46, so a check of the whole array would fail to
// compile. A searched row left null would also fail here, but the part names after it are not
// checked at all.
static_assert(vocabulary_order::IsStrictlyAscending(kContentTypes, kContentTypeCount, vocabulary_order::Itself));
// Here the array overload takes the length from the type and checks all 85 rows. If the list had
// fewer strings than kRelationshipTypeCount, the last rows would be null and the build would stop.
// The step from row 78 to row 79 passes because "D" (0x44) is less than "d" (0x64).
static_assert(vocabulary_order::IsStrictlyAscending(kRelationshipTypes));

// The row found is the CONTENT_TYPE itself, with no mapping in between: "image/png" gives 40,
// which is CT_png. IsBinaryContentType tests the range CT_bmp to CT_xWmf, so the image types must
// stay together in rows 36 to 46 when rows are added.
CONTENT_TYPE FindContentType(std::u16string_view content_type) {
  // The limit is kContentTypeCount, not kContentTypeTableRows. With the larger count the search
  // would run into the part names, which break the sort order, and could miss types that are
  // present.
  return FindSortedString(content_type, kContentTypes, kContentTypeCount);
}

// Works in two steps: check and cut off the base, then look up the rest. The base followed by
// "officeDocument/2006/relationships/styles" leaves that suffix, which is row 62, RT_styles. The
// base is compared unit by unit, so a different scheme or letter case in it gives -1.
RELATIONSHIP_TYPE MapRelationshipType(std::u16string_view type) {
  const std::size_t base = kRelationshipTypeBase.size();
  // The length test comes first and uses <=, so a URI that is just the base, with an empty suffix,
  // is turned away as well as a shorter one. Past this line the URI is longer than the base, so
  // substr(base) below cannot throw out_of_range.
  if (type.size() <= base || type.substr(0, base) != kRelationshipTypeBase) return -1;
  // The suffix is a view into the caller's characters, so nothing is copied. Unlike the content
  // types, the whole table is searched.
  return FindSortedString(type.substr(base), kRelationshipTypes, kRelationshipTypeCount);
}

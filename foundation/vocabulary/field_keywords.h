// Field keywords by the host's field type number, and the names that field
// switches accept for number formats, letter case and general formats.
#pragma once

#include <string_view>

#include "foundation/vocabulary/vocabulary_types.h"

inline constexpr int kFieldTypeCount = 98;
inline constexpr int kFieldKeywordCount = 94;
// The keyword of each field type; types without a keyword hold "".
extern const char16_t* const kFieldKeywords[kFieldTypeCount];
// The field types that have a keyword, in code-unit order of their keywords.
extern const int kFieldKeywordOrder[kFieldKeywordCount];

// Field types that have a keyword are named by it; "=" is FT_FORMULA.
enum FieldTypeIds : int {
  FT_NONE = 0,
  FT_REF = 3,
  FT_XE = 4,
  FT_FTNREF = 5,
  FT_SET = 6,
  FT_IF = 7,
  FT_INDEX = 8,
  FT_TC = 9,
  FT_STYLEREF = 10,
  FT_RD = 11,
  FT_SEQ = 12,
  FT_TOC = 13,
  FT_INFO = 14,
  FT_TITLE = 15,
  FT_SUBJECT = 16,
  FT_AUTHOR = 17,
  FT_KEYWORDS = 18,
  FT_COMMENTS = 19,
  FT_LASTSAVEDBY = 20,
  FT_CREATEDATE = 21,
  FT_SAVEDATE = 22,
  FT_PRINTDATE = 23,
  FT_REVNUM = 24,
  FT_EDITTIME = 25,
  FT_NUMPAGES = 26,
  FT_NUMWORDS = 27,
  FT_NUMCHARS = 28,
  FT_FILENAME = 29,
  FT_TEMPLATE = 30,
  FT_DATE = 31,
  FT_TIME = 32,
  FT_PAGE = 33,
  FT_FORMULA = 34,
  FT_QUOTE = 35,
  FT_INCLUDE = 36,
  FT_PAGEREF = 37,
  FT_ASK = 38,
  FT_FILLIN = 39,
  FT_DATA = 40,
  FT_NEXT = 41,
  FT_NEXTIF = 42,
  FT_SKIPIF = 43,
  FT_MERGEREC = 44,
  FT_DDE = 45,
  FT_DDEAUTO = 46,
  FT_GLOSSARY = 47,
  FT_PRINT = 48,
  FT_EQ = 49,
  FT_GOTOBUTTON = 50,
  FT_MACROBUTTON = 51,
  FT_AUTONUMOUT = 52,
  FT_AUTONUMLGL = 53,
  FT_AUTONUM = 54,
  FT_IMPORT = 55,
  FT_LINK = 56,
  FT_SYMBOL = 57,
  FT_EMBED = 58,
  FT_MERGEFIELD = 59,
  FT_USERNAME = 60,
  FT_USERINITIALS = 61,
  FT_USERADDRESS = 62,
  FT_BARCODE = 63,
  FT_DOCVARIABLE = 64,
  FT_SECTION = 65,
  FT_SECTIONPAGES = 66,
  FT_INCLUDEPICTURE = 67,
  FT_INCLUDETEXT = 68,
  FT_FILESIZE = 69,
  FT_FORMTEXT = 70,
  FT_FORMCHECKBOX = 71,
  FT_NOTEREF = 72,
  FT_TOA = 73,
  FT_TA = 74,
  FT_MERGESEQ = 75,
  FT_PRIVATE = 77,
  FT_DATABASE = 78,
  FT_AUTOTEXT = 79,
  FT_COMPARE = 80,
  FT_ADDIN = 81,
  FT_SUBSCRIBER = 82,
  FT_FORMDROPDOWN = 83,
  FT_ADVANCE = 84,
  FT_DOCPROPERTY = 85,
  FT_DISPLAYNFC = 86,
  FT_CONTROL = 87,
  FT_HYPERLINK = 88,
  FT_AUTOTEXTLIST = 89,
  FT_LISTNUM = 90,
  FT_HTMLCONTROL = 91,
  FT_BIDIOUTLINE = 92,
  FT_ADDRESSBLOCK = 93,
  FT_GREETINGLINE = 94,
  FT_SHAPE = 95,
  FT_CITATION = 96,
  FT_BIBLIOGRAPHY = 97,
};

// The field type of a keyword, FT_NONE when it is not one. Case-sensitive:
// callers upper-case first where they need to.
int GetFieldType(std::u16string_view keyword);

// Field-switch names, sorted by name and searched case-sensitively.
inline constexpr int kNumberFormatSwitchCount = 15;
inline constexpr int kCaseFormatSwitchCount = 8;
inline constexpr int kGeneralFormatSwitchCount = 31;
// Number formats: 0 arabic, 1 upper-case roman, 2 lower-case roman,
// 3 upper-case letters, 4 lower-case letters.
extern const NAMED_VALUE kNumberFormatSwitches[kNumberFormatSwitchCount];
extern const NAMED_VALUE kCaseFormatSwitches[kCaseFormatSwitchCount];
// Localised general-format switch names; the value is the host switch number.
extern const NAMED_VALUE kGeneralFormatSwitches[kGeneralFormatSwitchCount];

// The host's general field-switch keywords (the argument of \*), in the
// order whose row numbers kGeneralFormatSwitches gives. The order is neither
// code-unit nor case-folded order, so lookups go through a sorted index.
inline constexpr int kGeneralSwitchKeywordCount = 54;
extern const char16_t* const kGeneralSwitchKeywords[kGeneralSwitchKeywordCount];
// The row of a general switch keyword (case-sensitive), -1 when it is not one.
int FindGeneralSwitchKeyword(std::u16string_view keyword);

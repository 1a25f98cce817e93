// The field keyword table and the field-switch name tables.
#include "foundation/vocabulary/field_keywords.h"

#include <algorithm>
#include <array>

#include "foundation/util/sorted_search.h"
#include "foundation/vocabulary/table_order.h"

// Maps field keywords and format-switch names to numbers by binary search over constant tables.
// Here the position of a name is the field type itself, so the rows must stay in type order, and
// kFieldKeywordOrder supplies the name order that the search needs. The general switch keywords
// work the same way, except that their order list is computed by the compiler. The {name, number}
// tables are kept in name order themselves. Assertions stop the build when an order is broken,
// since a search over unsorted names would silently miss rows.
constexpr const char16_t* const kFieldKeywords[kFieldTypeCount] = {
    u"",  // 0
    u"",  // 1
    u"",  // 2
    u"REF",  // 3
    u"XE",  // 4
    u"FTNREF",  // 5
    u"SET",  // 6
    u"IF",  // 7
    u"INDEX",  // 8
    u"TC",  // 9
    u"STYLEREF",  // 10
    u"RD",  // 11
    u"SEQ",  // 12
    u"TOC",  // 13
    u"INFO",  // 14
    u"TITLE",  // 15
    u"SUBJECT",  // 16
    u"AUTHOR",  // 17
    u"KEYWORDS",  // 18
    u"COMMENTS",  // 19
    u"LASTSAVEDBY",  // 20
    u"CREATEDATE",  // 21
    u"SAVEDATE",  // 22
    u"PRINTDATE",  // 23
    u"REVNUM",  // 24
    u"EDITTIME",  // 25
    u"NUMPAGES",  // 26
    u"NUMWORDS",  // 27
    u"NUMCHARS",  // 28
    u"FILENAME",  // 29
    u"TEMPLATE",  // 30
    u"DATE",  // 31
    u"TIME",  // 32
    u"PAGE",  // 33
    u"=",  // 34
    u"QUOTE",  // 35
    u"INCLUDE",  // 36
    u"PAGEREF",  // 37
    u"ASK",  // 38
    u"FILLIN",  // 39
    u"DATA",  // 40
    u"NEXT",  // 41
    u"NEXTIF",  // 42
    u"SKIPIF",  // 43
    u"MERGEREC",  // 44
    u"DDE",  // 45
    u"DDEAUTO",  // 46
    u"GLOSSARY",  // 47
    u"PRINT",  // 48
    u"EQ",  // 49
    u"GOTOBUTTON",  // 50
    u"MACROBUTTON",  // 51
    u"AUTONUMOUT",  // 52
    u"AUTONUMLGL",  // 53
    u"AUTONUM",  // 54
    u"IMPORT",  // 55
    u"LINK",  // 56
    u"SYMBOL",  // 57
    u"EMBED",  // 58
    u"MERGEFIELD",  // 59
    u"USERNAME",  // 60
    u"USERINITIALS",  // 61
    u"USERADDRESS",  // 62
    u"BARCODE",  // 63
    u"DOCVARIABLE",  // 64
    u"SECTION",  // 65
    u"SECTIONPAGES",  // 66
    u"INCLUDEPICTURE",  // 67
    u"INCLUDETEXT",  // 68
    u"FILESIZE",  // 69
    u"FORMTEXT",  // 70
    u"FORMCHECKBOX",  // 71
    u"NOTEREF",  // 72
    u"TOA",  // 73
    u"TA",  // 74
    u"MERGESEQ",  // 75
    u"",  // 76
    u"PRIVATE",  // 77
    u"DATABASE",  // 78
    u"AUTOTEXT",  // 79
    u"COMPARE",  // 80
    u"ADDIN",  // 81
    u"SUBSCRIBER",  // 82
    u"FORMDROPDOWN",  // 83
    u"ADVANCE",  // 84
    u"DOCPROPERTY",  // 85
    u"DISPLAYNFC",  // 86
    u"CONTROL",  // 87
    u"HYPERLINK",  // 88
    u"AUTOTEXTLIST",  // 89
    u"LISTNUM",  // 90
    u"HTMLCONTROL",  // 91
    u"BIDIOUTLINE",  // 92
    u"ADDRESSBLOCK",  // 93
    u"GREETINGLINE",  // 94
    u"SHAPE",  // 95
    u"CITATION",  // 96
    u"BIBLIOGRAPHY",  // 97
};

// Holds field types, not names, in code-unit order of their keywords: "=" (34) sorts before the
// letters and "XE" (4) comes last. Types 0, 1, 2 and 76 have an empty keyword and are left out, so
// empty text matches no type. A new keyword needs its type inserted here at its sorted place as
// well as its row above.
constexpr int kFieldKeywordOrder[kFieldKeywordCount] = {
    34, 81, 93, 84, 38, 17, 54, 53, 52, 79, 89, 63,
    97, 92, 96, 19, 80, 87, 21, 40, 78, 31, 45, 46,
    86, 85, 64, 25, 58, 49, 29, 69, 39, 71, 83, 70,
    5, 47, 50, 94, 91, 88, 7, 55, 36, 67, 68, 8,
    14, 18, 20, 56, 90, 51, 59, 44, 75, 41, 42, 72,
    28, 26, 27, 33, 37, 48, 23, 77, 35, 11, 3, 24,
    22, 65, 66, 12, 6, 95, 43, 10, 16, 82, 57, 74,
    9, 30, 32, 15, 73, 13, 62, 61, 60, 4,
};

// The case of the first letter decides the number: "ROMAN" and "Roman" give 1, "roman" and
// "rÖMISCH" give 2. A search that folds case could not tell these rows apart. Units outside ASCII
// sort after all ASCII letters, which is why "RÖMISCH" follows "Roman".
constexpr NAMED_VALUE kNumberFormatSwitches[kNumberFormatSwitchCount] = {
    {u"ALPHABETIC", 3},
    {u"ALPHABETISCH", 3},
    {u"ARABIC", 0},
    {u"ARABISCH", 0},
    {u"Alphabetic", 3},
    {u"Arabic", 0},
    {u"ROMAN", 1},
    {u"Roman", 1},
    {u"RÖMISCH", 1},
    {u"aLPHABETISCH", 4},
    {u"alphabetic", 4},
    {u"alphabetisch", 4},
    {u"roman", 2},
    {u"rÖMISCH", 2},
    {u"römisch", 2},
};

// English and German names for one format share a number, as "Uppercase" and "Grossbuchstaben" do
// with 3. Spaces are part of the names.
constexpr NAMED_VALUE kCaseFormatSwitches[kCaseFormatSwitchCount] = {
    {u"Erster Buchstabe gross", 0},
    {u"First capital", 0},
    {u"Grossbuchstaben", 3},
    {u"Kleinbuchstaben", 1},
    {u"Lowercase", 1},
    {u"Satzanfang gross", 2},
    {u"Title case", 2},
    {u"Uppercase", 3},
};

// Each number is the row of the equivalent keyword in kGeneralSwitchKeywords: "ZEICHENFORMAT"
// gives 9, the row of "CHARFORMAT", and "FUSIONFORMAT" gives 39, that of "MERGEFORMAT". Moving
// rows in that table therefore means renumbering this one; the assertions on name order do not
// notice a wrong number.
constexpr NAMED_VALUE kGeneralFormatSwitches[kGeneralFormatSwitchCount] = {
    {u"ALLEINITIAL", 7},
    {u"ALPHABETISCH", 1},
    {u"ARABE", 4},
    {u"ARABIC", 4},
    {u"ARABICDASH", 5},
    {u"ARABISCH", 4},
    {u"CAPS", 7},
    {u"CARDTEXT", 8},
    {u"COMFORMATO", 39},
    {u"DOLLARTEXT", 20},
    {u"FIRSTCAP", 21},
    {u"FORMATVERBINDEN", 39},
    {u"FUSIONFORMAT", 39},
    {u"GROSSBUCHSTABEN", 47},
    {u"GROßSCHRIFT", 47},
    {u"GRUNDTEXT", 8},
    {u"HEX", 29},
    {u"INITIAL", 7},
    {u"KLEINBUCHSTABEN", 38},
    {u"KLEINSCHRIFT", 38},
    {u"LOWER", 38},
    {u"MINÚS", 38},
    {u"ORDINAL", 41},
    {u"ORDNUNGSZAHL", 41},
    {u"ORDTEXT", 40},
    {u"ROMAN", 42},
    {u"RÖMISCH", 42},
    {u"SATZANFANGGROSS", 21},
    {u"UPPER", 47},
    {u"WÄHRUNGSTEXT", 20},
    {u"ZEICHENFORMAT", 9},
};

// An order list with too few entries fails here too: the missing ones are filled with 0, whose
// empty name cannot follow "XE".
static_assert(vocabulary_order::IsStrictlyAscending(kFieldKeywordOrder,
                                                    [](int type) { return kFieldKeywords[type]; }));
// These tables are searched without an order list, so the rows themselves must ascend. Strict
// order also rules out one spelling with two numbers.
static_assert(vocabulary_order::IsStrictlyAscendingByName(kNumberFormatSwitches));
static_assert(vocabulary_order::IsStrictlyAscendingByName(kCaseFormatSwitches));
static_assert(vocabulary_order::IsStrictlyAscendingByName(kGeneralFormatSwitches));

// The search already returns the type rather than a position in the order list, so only a miss
// needs translating. Units are compared exactly: "PAGE" gives 33, "page" gives FT_NONE.
int GetFieldType(std::u16string_view keyword) {
  const int type = FindSortedStringByIndex(keyword, kFieldKeywords, kFieldKeywordOrder, kFieldKeywordCount);
  return type < 0 ? FT_NONE : type;
}

// The row number is the result of a lookup, so new keywords belong at the end, where they shift no
// existing number. The rows are not in code-unit order: "Caps" stands before "CHARFORMAT",
// although "H" sorts before "a". "ALPHABETIC" (1) and "alphabetic" (52) are separate rows.
constexpr const char16_t* const kGeneralSwitchKeywords[kGeneralSwitchKeywordCount] = {
    u"AIUEO",        u"ALPHABETIC",    u"ARABICABJAD",  u"ARABICALPHA",  u"Arabic",      u"ArabicDash",
    u"BAHTTEXT",     u"Caps",          u"CardText",     u"CHARFORMAT",   u"CHINESENUM1", u"CHINESENUM2",
    u"CHINESENUM3",  u"CHOSUNG",       u"CIRCLENUM",    u"DBCHAR",       u"DBNUM1",      u"DBNUM2",
    u"DBNUM3",       u"DBNUM4",        u"DollarText",   u"FirstCap",     u"GANADA",      u"GB1",
    u"GB2",          u"GB3",           u"GB4",          u"HEBREW1",      u"HEBREW2",     u"Hex",
    u"HINDIARABIC",  u"HINDICARDTEXT", u"HINDILETTER1", u"HINDILETTER2", u"IROHA",       u"KANJINUM1",
    u"KANJINUM2",    u"KANJINUM3",     u"Lower",        u"MERGEFORMAT",  u"OrdText",     u"Ordinal",
    u"Roman",        u"SBCHAR",        u"THAIARABIC",   u"THAICARDTEXT", u"THAILETTER",  u"Upper",
    u"VIETCARDTEXT", u"ZODIAC1",       u"ZODIAC2",      u"ZODIAC3",      u"alphabetic",  u"roman"};

namespace {

// The rows of kGeneralSwitchKeywords in code-unit order of their names,
// sorted when the filter is compiled.
constexpr std::array<int, kGeneralSwitchKeywordCount> SortedGeneralSwitchRows() {
  std::array<int, kGeneralSwitchKeywordCount> rows{};
  // Starting from every row number once, the sort only rearranges them, so no row can be lost or
  // listed twice.
  for (int i = 0; i < kGeneralSwitchKeywordCount; ++i) rows[static_cast<std::size_t>(i)] = i;
  // Compares the names behind the row numbers, so row 9 ("CHARFORMAT") moves ahead of row 7
  // ("Caps").
  std::sort(rows.begin(), rows.end(), [](int a, int b) {
    return vocabulary_order::UnitsLess(kGeneralSwitchKeywords[a], kGeneralSwitchKeywords[b]);
  });
  return rows;
}

constexpr std::array<int, kGeneralSwitchKeywordCount> kGeneralSwitchOrder = SortedGeneralSwitchRows();
// Sorting leaves two equal spellings side by side, so this fails when a keyword is entered twice.
static_assert(vocabulary_order::IsStrictlyAscending(kGeneralSwitchOrder.data(), kGeneralSwitchOrder.size(),
                                                    [](int row) { return kGeneralSwitchKeywords[row]; }));

}  // namespace

// Gives the row, or -1 for an unknown keyword. Case counts: "Hex" gives 29, but "HEX" is found
// only in kGeneralFormatSwitches.
int FindGeneralSwitchKeyword(std::u16string_view keyword) {
  return FindSortedStringByIndex(keyword, kGeneralSwitchKeywords, kGeneralSwitchOrder.data(),
                                 kGeneralSwitchKeywordCount);
}

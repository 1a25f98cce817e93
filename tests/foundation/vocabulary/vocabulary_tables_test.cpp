#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/util/sorted_search.h"
#include "foundation/vocabulary/builtin_styles.h"
#include "foundation/vocabulary/field_keywords.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"

namespace {

using namespace std::literals;

// A table as its users search it: `name(i)` is the name at position i in key
// order, `row(i)` the value the search must give for it.
struct TableCase {
  const char* label;
  int size;
  int expected_size;
  std::function<const char16_t*(int)> name;
  std::function<int(std::u16string_view)> find;
  std::function<int(int)> row = [](int i) { return i; };
};

const char16_t* NamedValueName(const NAMED_VALUE* rows, int i) { return rows[i].name; }

std::vector<TableCase> Tables() {
  return {
      {"elements", kElementCount, 348, [](int i) { return kElementNames[i]; }, FindElementId},
      {"attributes", kAttributeCount, 260, [](int i) { return kAttributeNames[i]; }, FindAttributeId},
      {"namespaces", kNamespaceCount, 26, [](int i) { return kNamespaces[i].uri; }, FindNamespaceId},
      {"content types", kContentTypeCount, 47, [](int i) { return kContentTypes[i]; }, FindContentType},
      {"relationship types", kRelationshipTypeCount, 85, [](int i) { return kRelationshipTypes[i]; },
       [](std::u16string_view s) { return MapRelationshipType(std::u16string(kRelationshipTypeBase).append(s)); }},
      {"built-in styles", kBuiltInStyleCount, 247, [](int i) { return kBuiltInStyles[i].name; },
       [](std::u16string_view s) { return FindNamedValueRow(s, kBuiltInStyles); }},
      {"field keywords", kFieldKeywordCount, 94, [](int i) { return kFieldKeywords[kFieldKeywordOrder[i]]; },
       GetFieldType, [](int i) { return kFieldKeywordOrder[i]; }},
      {"number-format switches", kNumberFormatSwitchCount, 15,
       [](int i) { return NamedValueName(kNumberFormatSwitches, i); },
       [](std::u16string_view s) { return FindNamedValueRow(s, kNumberFormatSwitches); }},
      {"case-format switches", kCaseFormatSwitchCount, 8, [](int i) { return NamedValueName(kCaseFormatSwitches, i); },
       [](std::u16string_view s) { return FindNamedValueRow(s, kCaseFormatSwitches); }},
      {"general-format switches", kGeneralFormatSwitchCount, 31,
       [](int i) { return NamedValueName(kGeneralFormatSwitches, i); },
       [](std::u16string_view s) { return FindNamedValueRow(s, kGeneralFormatSwitches); }},
      {"character entities", kCharacterEntityCount, 6, [](int i) { return kCharacterEntities[i].name; },
       [](std::u16string_view s) {
         return FindSortedRow(s, kCharacterEntities, sizeof(CHARACTER_ENTITY), kCharacterEntityCount);
       }},
  };
}

TEST(VocabularyTables, AscendingAndEveryRowFoundByItsName) {
  for (const TableCase& t : Tables()) {
    SCOPED_TRACE(t.label);
    ASSERT_EQ(t.size, t.expected_size);
    for (int i = 0; i < t.size; ++i) {
      const std::u16string_view name = t.name(i);
      ASSERT_FALSE(name.empty()) << i;
      if (i > 0) {
        EXPECT_LT(std::u16string_view(t.name(i - 1)), name) << i;
      }
      EXPECT_EQ(t.find(name), t.row(i)) << i;
    }
    // Keys outside the table, around its first and last rows and between rows.
    const std::u16string first(t.name(0));
    const std::u16string last(t.name(t.size - 1));
    for (const std::u16string& key : {first.substr(0, first.size() - 1), first + u'\x01', last + u'!', u"\uFFFF"s}) {
      EXPECT_EQ(t.find(key), t.label == "field keywords"sv ? FT_NONE : -1);
    }
  }
}

TEST(VocabularyTables, KeysAndIds) {
  EXPECT_EQ(ElementKey(NS_w, EL_p), 0x1100D7u);
  EXPECT_EQ(ElementKey(NS_mc, EL_Choice), 0x60002u);
  EXPECT_EQ(FindElementId(u"p"), 215);
  EXPECT_EQ(FindElementId(u"xfrm"), EL_xfrm);
  EXPECT_EQ(EL_xfrm, 347);
  EXPECT_EQ(AT_xmlns, 257);
  EXPECT_EQ(AT_zOrder, 259);
  EXPECT_EQ(NS_w, 17);
  EXPECT_EQ(NS_v, 25);
  EXPECT_EQ(RT_styles, 62);
  EXPECT_EQ(CT_xWmf, 46);
  EXPECT_EQ(std::u16string_view(kElementNames[EL_tbl]), u"tbl");
  EXPECT_EQ(std::u16string_view(kAttributeNames[AT_val]), u"val");
  EXPECT_EQ(std::u16string_view(kNamespaces[NS_r].prefix), u"r");
}

TEST(VocabularyTables, ElementSearchIsCountedAndCaseSensitive) {
  EXPECT_EQ(FindSortedStringN(u"pPr", 1, kElementNames, kElementCount), EL_p);
  EXPECT_EQ(FindSortedStringN(u"pPr", 3, kElementNames, kElementCount), EL_pPr);
  EXPECT_EQ(FindElementId(u"P"), -1);
  EXPECT_EQ(FindElementId(u""), -1);
  EXPECT_EQ(FindAttributeId(u"xmlns:w"), -1);
}

TEST(VocabularyTables, NamespacesWithoutPrefix) {
  std::set<int> without;
  for (int i = 0; i < kNamespaceCount; ++i) {
    if (kNamespaces[i].prefix == nullptr) without.insert(i);
  }
  EXPECT_EQ(without, (std::set<int>{6, 8, 9, 12, 13, 15, 16, 18, 21, 23}));
  EXPECT_EQ(FindNamespaceId(u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"), NS_w);
  EXPECT_EQ(FindNamespaceId(u"http://schemas.openxmlformats.org/wordprocessingml/2006/main/"), -1);
  EXPECT_EQ(FindNamespaceId(u""), -1);
}

TEST(VocabularyTables, ContentTypesAndPartNames) {
  EXPECT_EQ(FindContentType(u"image/png"), CT_png);
  EXPECT_EQ(FindContentType(u"IMAGE/PNG"), -1);
  EXPECT_EQ(std::u16string_view(kContentTypes[CT_partDocPropsApp]), u"/docProps/app.xml");
  EXPECT_EQ(std::u16string_view(kContentTypes[CT_partStyles]), u"/word/styles.xml");
  EXPECT_EQ(FindContentType(u"/word/styles.xml"), -1);  // part names are not content types
  std::set<int> binary;
  for (int t = -3; t < kContentTypeTableRows; ++t) {
    if (IsBinaryContentType(t)) binary.insert(t);
  }
  EXPECT_EQ(binary, (std::set<int>{14, 36, 37, 38, 39, 40, 41, 43, 44, 45, 46}));
}

TEST(VocabularyTables, MapRelationshipType) {
  const std::u16string styles = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
  EXPECT_EQ(MapRelationshipType(styles), RT_styles);
  EXPECT_EQ(MapRelationshipType(u"https://schemas.openxmlformats.org/officeDocument/2006/relationships/styles"), -1);
  EXPECT_EQ(MapRelationshipType(styles + u"/"), -1);
  EXPECT_EQ(MapRelationshipType(std::u16string_view(styles).substr(0, styles.size() - 1)), -1);
  EXPECT_EQ(MapRelationshipType(kRelationshipTypeBase), -1);
  EXPECT_EQ(MapRelationshipType(kRelationshipTypeBase.substr(0, 20)), -1);
  EXPECT_EQ(MapRelationshipType(u""), -1);
  // Only the exact letter case of a row matches it.
  const auto core = [](std::u16string_view office) {
    return std::u16string(kRelationshipTypeBase).append(office).append(u"/2006/relationships/metadata/core-properties");
  };
  EXPECT_EQ(MapRelationshipType(core(u"officeDocument")), RT_metadata_core_properties);
  EXPECT_EQ(MapRelationshipType(core(u"officedocument")), RT_officedocument_metadata_core_properties);
  EXPECT_EQ(MapRelationshipType(core(u"OfficeDocument")), -1);
  EXPECT_EQ(RT_metadata_core_properties, 38);
  EXPECT_EQ(RT_officedocument_metadata_core_properties, 79);
  EXPECT_EQ(RT_package_metadata_core_properties, 83);
}

TEST(VocabularyTables, FieldKeywords) {
  EXPECT_EQ(GetFieldType(u"PAGE"), 33);
  EXPECT_EQ(GetFieldType(u"page"), 0);
  EXPECT_EQ(GetFieldType(u"="), 34);
  EXPECT_EQ(GetFieldType(u""), 0);
  EXPECT_EQ(FT_FORMULA, 34);
  EXPECT_EQ(FT_BIBLIOGRAPHY, 97);
  int empty = 0;
  for (int type = 0; type < kFieldTypeCount; ++type) {
    if (kFieldKeywords[type][0] == 0) {
      ++empty;
    } else {
      EXPECT_EQ(GetFieldType(kFieldKeywords[type]), type);
    }
  }
  EXPECT_EQ(empty, 4);
  for (int type : {0, 1, 2, 76}) EXPECT_EQ(kFieldKeywords[type][0], 0) << type;
}

TEST(VocabularyTables, BuiltInStyles) {
  EXPECT_EQ(LookupBuiltInStyle(u"Normal"), 0);
  EXPECT_EQ(LookupBuiltInStyle(u"TableGrid"), 154);
  EXPECT_EQ(LookupBuiltInStyle(u"TableGrid1"), 126);
  EXPECT_EQ(LookupBuiltInStyle(u"111111"), 109);
  EXPECT_EQ(LookupBuiltInStyle(u"z-TopofForm"), 92);
  EXPECT_LT(LookupBuiltInStyle(u"normal"), 0);
  EXPECT_LT(LookupBuiltInStyle(u""), 0);
  // Each number names one id, and back.
  for (const NAMED_VALUE& row : kBuiltInStyles) EXPECT_EQ(BuiltInStyleId(row.value), row.name) << row.value;
  EXPECT_TRUE(BuiltInStyleId(267).empty());
  EXPECT_TRUE(BuiltInStyleId(0xFFFF).empty());
}

TEST(VocabularyTables, SwitchNamesAndEntities) {
  const auto code = [](std::u16string_view key, const auto& table) {
    const int row = FindNamedValueRow(key, table);
    return row < 0 ? -1 : static_cast<int>(table[row].value);
  };
  EXPECT_EQ(code(u"R\u00D6MISCH", kNumberFormatSwitches), 1);
  EXPECT_EQ(code(u"r\u00F6misch", kNumberFormatSwitches), 2);
  EXPECT_EQ(code(u"aLPHABETISCH", kNumberFormatSwitches), 4);
  EXPECT_EQ(code(u"GRO\u00DFSCHRIFT", kGeneralFormatSwitches), 47);
  EXPECT_EQ(code(u"hex", kGeneralFormatSwitches), -1);
  // The case-format names rise in the same order with A-Z folded, so a
  // case-insensitive search finds their mixed-case rows.
  EXPECT_EQ(FindSortedRowNoCase(u"UPPERCASE", kCaseFormatSwitches, sizeof(NAMED_VALUE), kCaseFormatSwitchCount), 7);
  EXPECT_EQ(FindSortedRowNoCase(u"TITLE CASE", kCaseFormatSwitches, sizeof(NAMED_VALUE), kCaseFormatSwitchCount), 6);
  EXPECT_EQ(LookupCharacterEntity(u"amp"), u'&');
  EXPECT_EQ(LookupCharacterEntity(u"nbsp"), u'\u00A0');
  EXPECT_EQ(LookupCharacterEntity(u"quot"), u'"');
  EXPECT_EQ(LookupCharacterEntity(u"AMP"), 0);
  EXPECT_EQ(LookupCharacterEntity(u""), 0);
}

}  // namespace

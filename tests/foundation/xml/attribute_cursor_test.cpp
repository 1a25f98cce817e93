#include "foundation/xml/attribute_cursor.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "dispatch_fixture.h"
#include "platform/unicode.h"
#include "platform/xml_sax_writer.h"

namespace {

using dispatchtest::Action;
using dispatchtest::TestDispatch;
using dispatchtest::U8;
using dispatchtest::WordDocument;

const std::u16string kWUri = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::u16string kMcUri = u"http://schemas.openxmlformats.org/markup-compatibility/2006";

// "name=value" for each attribute NextAttribute returns (the table name, or
// "?" for a name not in it).
std::vector<std::string> Walk(CFAttributeIterator& cursor) {
  std::vector<std::string> seen;
  while (cursor.NextAttribute()) {
    const std::string name = cursor.id() >= 0 ? U8(kAttributeNames[cursor.id()]) : "?";
    seen.push_back(name + "=" + U8(cursor.value()));
  }
  return seen;
}

std::vector<std::string> Declarations(const ELEMENT_RECORD& record) {
  std::vector<std::string> seen;
  for (const CFDeclarationMap::Entry& entry : record.declarations) seen.push_back(U8(entry.name) + "=" + U8(entry.uri));
  return seen;
}

ELEMENT_RECORD WordRecord() {
  ELEMENT_RECORD record;
  record.element_id = EL_p;
  record.namespace_id = NS_w;
  return record;
}

TEST(AttributeCursor, ScansSpecialAttributesOnceAndRewinds) {
  // Declarations and mc: attributes in the middle, as another reader might
  // report them.
  platform::SaxAttributeList list;
  list.addAttribute(kMcUri, u"Ignorable", u"mc:Ignorable", u"", u"w14");
  list.addAttribute(kWUri, u"val", u"w:val", u"", u"1");
  list.addAttribute(u"", u"", u"xmlns:r", u"", u"urn:r");
  list.addAttribute(u"urn:unknown", u"val", u"x:val", u"", u"hidden");
  list.addAttribute(u"", u"sz", u"sz", u"", u"24");
  list.addAttribute(u"", u"", u"xmlns", u"", u"urn:default");
  list.addAttribute(u"", u"", u"xmlns:r", u"", u"urn:r2");  // a repeated name takes the later value
  list.addAttribute(kWUri, u"notAName", u"w:notAName", u"", u"unread");
  list.addAttribute(kMcUri, u"ProcessContent", u"mc:ProcessContent", u"", u"w:p");
  ELEMENT_RECORD record = WordRecord();
  CFAttributeIterator cursor;
  cursor.Bind(&record, &list);
  EXPECT_EQ(Walk(cursor), (std::vector<std::string>{"val=1", "sz=24", "?="}));
  EXPECT_EQ(Declarations(record), (std::vector<std::string>{"xmlns:r=urn:r2", "xmlns=urn:default"}));

  // An unprefixed attribute takes the element's namespace; one in an unknown
  // namespace keeps its URI for Next.
  cursor.Bind(&record, &list);
  ASSERT_TRUE(cursor.FindAttribute(AT_sz));
  EXPECT_EQ(cursor.namespace_id(), NS_w);
  EXPECT_EQ(cursor.Key(), ElementKey(NS_w, AT_sz));
  cursor.Bind(&record, &list);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(cursor.Next());
  EXPECT_EQ(cursor.namespace_id(), kUnknownNamespace);
  EXPECT_EQ(U8(cursor.uri()), "urn:unknown");
}

TEST(AttributeCursor, OnlySpecialAttributesEndTheIteration) {
  platform::SaxAttributeList list;
  list.addAttribute(kMcUri, u"Ignorable", u"mc:Ignorable", u"", u"w14");
  list.addAttribute(u"", u"", u"xmlns:w14", u"", u"urn:w14");
  ELEMENT_RECORD record = WordRecord();
  CFAttributeIterator cursor;
  cursor.Bind(&record, &list);
  EXPECT_FALSE(cursor.NextAttribute());
  EXPECT_FALSE(cursor.NextAttribute());
  EXPECT_EQ(Declarations(record), (std::vector<std::string>{"xmlns:w14=urn:w14"}));
  cursor.Bind(&record, nullptr);
  EXPECT_EQ(cursor.count(), 0);
  EXPECT_FALSE(cursor.NextAttribute());
}

// An attribute list whose reading fails at a chosen index.
class FailingAttributes final : public platform::SaxAttributes {
 public:
  FailingAttributes(int fail_at, bool out_of_memory) : fail_at_(fail_at), out_of_memory_(out_of_memory) {}
  int getLength() const override { return 3; }
  std::u16string_view getURI(int index) const override {
    if (index == fail_at_) {
      if (out_of_memory_) throw std::bad_alloc();
      throw std::runtime_error("unreadable");
    }
    return {};
  }
  std::u16string_view getLocalName(int) const override { return u"val"; }
  std::u16string_view getQName(int) const override { return u"val"; }
  std::u16string_view getValue(int) const override { return u"v"; }

 private:
  int fail_at_;
  bool out_of_memory_;
};

TEST(AttributeCursor, AReadingFailureEndsTheIterationButMemoryFailuresPassOut) {
  ELEMENT_RECORD record = WordRecord();
  CFAttributeIterator cursor;
  FailingAttributes failing(1, false);
  cursor.Bind(&record, &failing);
  EXPECT_TRUE(cursor.NextAttribute());
  EXPECT_FALSE(cursor.NextAttribute());
  EXPECT_FALSE(cursor.NextAttribute());
  EXPECT_EQ(cursor.index(), cursor.count());

  FailingAttributes out_of_memory(0, true);
  cursor.Bind(&record, &out_of_memory);
  EXPECT_THROW(cursor.NextAttribute(), std::bad_alloc);
}

// An attribute list with name tokens chosen by the test.
class TokenAttributes final : public platform::SaxAttributes {
 public:
  struct Attribute {
    std::u16string uri, local_name, qname, value;
    std::uint32_t token;
  };
  TokenAttributes(std::uint64_t space, std::uint32_t element_token, std::vector<Attribute> attributes)
      : attributes_(std::move(attributes)) {
    for (const Attribute& attribute : attributes_) tokens_.push_back(attribute.token);
    SetNameTokens(space, element_token, tokens_.data(), static_cast<std::uint32_t>(tokens_.size()));
  }
  int getLength() const override { return static_cast<int>(attributes_.size()); }
  std::u16string_view getURI(int index) const override { return At(index).uri; }
  std::u16string_view getLocalName(int index) const override { return At(index).local_name; }
  std::u16string_view getQName(int index) const override { return At(index).qname; }
  std::u16string_view getValue(int index) const override { return At(index).value; }

 private:
  const Attribute& At(int index) const { return attributes_.at(static_cast<std::size_t>(index)); }
  std::vector<Attribute> attributes_;
  std::vector<std::uint32_t> tokens_;
};

// The cursor knows names again by their tokens, but only within their
// space: another parse may give the same tokens to other names. A name
// without a URI takes the namespace of the element it stands on, whatever
// the element it was first met on; tokens beyond what is held still read.
TEST(AttributeCursor, NameTokensCountOnlyWithinTheirSpace) {
  const std::u16string kRUri = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  CFAttributeIterator cursor;
  const auto identify = [&cursor](const TokenAttributes& attributes, std::u16string_view uri,
                                  std::u16string_view local_name) {
    ELEMENT_ID id = -5;
    NAMESPACE_ID namespace_id = -5;
    cursor.IdentifyElement(attributes, uri, local_name, &id, &namespace_id);
    return ElementKey(namespace_id, id);
  };
  const auto walk = [&cursor](const TokenAttributes& attributes, NAMESPACE_ID element_namespace) {
    ELEMENT_RECORD record;
    record.element_id = EL_p;
    record.namespace_id = element_namespace;
    cursor.Bind(&record, &attributes);
    std::vector<std::string> seen;
    while (cursor.NextAttribute()) {
      const std::string name = cursor.id() >= 0 ? U8(kAttributeNames[cursor.id()]) : "?";
      seen.push_back(std::to_string(cursor.namespace_id()) + ":" + name + "=" + U8(cursor.value()));
    }
    cursor.Unbind();
    return seen;
  };
  const std::string w = std::to_string(NS_w) + ":";
  const std::string r = std::to_string(NS_r) + ":";
  for (int round = 0; round < 2; ++round) {  // the second round finds every token held
    const TokenAttributes first(7, 0, {{kWUri, u"val", u"w:val", u"1", 1},
                                       {u"", u"color", u"color", u"2", 2},
                                       {u"urn:unknown", u"val", u"u:val", u"3", 3},
                                       {kWUri, u"id", u"w:id", u"4", 5000}});
    EXPECT_EQ(identify(first, kWUri, u"p"), ElementKey(NS_w, EL_p));
    EXPECT_EQ(walk(first, NS_w), (std::vector<std::string>{w + "val=1", w + "color=2", w + "id=4"}));
    // The same tokens in another space: other names.
    const TokenAttributes second(8, 0, {{kRUri, u"id", u"r:id", u"5", 1},
                                        {kWUri, u"val", u"w:val", u"6", 2},
                                        {kWUri, u"color", u"w:color", u"7", 5000}});
    EXPECT_EQ(identify(second, kWUri, u"t"), ElementKey(NS_w, EL_t));
    EXPECT_EQ(walk(second, NS_w), (std::vector<std::string>{r + "id=5", w + "val=6", w + "color=7"}));
    // The first space again, the name without a URI on an element of
    // another namespace.
    const TokenAttributes again(7, 0, {{u"", u"color", u"color", u"8", 2}, {kWUri, u"val", u"w:val", u"9", 1}});
    EXPECT_EQ(identify(again, kWUri, u"p"), ElementKey(NS_w, EL_p));
    EXPECT_EQ(walk(again, NS_r), (std::vector<std::string>{r + "color=8", w + "val=9"}));
  }
}

TEST(AttributeCursor, ReaderDeclarationsReachTheRecordsDefaultNamespaceIncluded) {
  TestDispatch d;
  std::vector<std::vector<std::string>> maps;
  std::vector<std::vector<std::string>> attributes;
  d.actions = {{EL_body, Action::kPassThrough}};
  d.inspect = [&](TestDispatch& t) {
    attributes.push_back(Walk(t.Attributes()));
    maps.push_back(Declarations(t.CurrentRecord()));
  };
  // The WordprocessingML namespace as the default one, with mc:Ignorable.
  d.Parse(
      "<document xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"w14\" val=\"on\">"
      "<body><p xmlns:r=\"urn:r\" sz=\"2\"/><p/></body></document>");
  EXPECT_EQ(d.log, (std::vector<std::string>{"A:document", "B:body", "B:p", "B:p"}));
  EXPECT_EQ(maps[0], (std::vector<std::string>{"xmlns=http://schemas.openxmlformats.org/wordprocessingml/2006/main",
                                               "xmlns:mc=http://schemas.openxmlformats.org/markup-compatibility/2006"}));
  EXPECT_TRUE(maps[1].empty());
  EXPECT_EQ(maps[2], (std::vector<std::string>{"xmlns:r=urn:r"}));
  EXPECT_TRUE(maps[3].empty());  // the record's map is emptied for the next element
  EXPECT_EQ(attributes[0], (std::vector<std::string>{"val=on"}));
  EXPECT_EQ(attributes[2], (std::vector<std::string>{"sz=2"}));
}

// The typed readers of `val`, each on its own element.
// Small maps are searched in order, large ones through their index: both
// keep the first-met order, let a repeated name take the later URI, and
// forget everything at Clear.
TEST(DeclarationMap, SmallAndLargeMapsBehaveAlike) {
  const auto name = [](std::size_t i) { return u"xmlns:p" + platform::ToUtf16(std::to_string(i)); };
  CFDeclarationMap map;
  for (const std::size_t n : {std::size_t{3}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{5000}}) {
    map.Clear();
    for (std::size_t i = 0; i < n; ++i) map.Set(name(i), u"urn:first");
    for (std::size_t i = 0; i < n; i += 3) map.Set(name(i), u"urn:again");
    ASSERT_EQ(map.size(), n);
    std::size_t i = 0;
    for (const CFDeclarationMap::Entry& entry : map) {
      ASSERT_EQ(entry.name, name(i)) << n;
      ASSERT_EQ(entry.uri, i % 3 == 0 ? u"urn:again" : u"urn:first") << n << " " << i;
      const std::u16string* found = map.Find(entry.name);
      ASSERT_TRUE(found != nullptr && *found == entry.uri) << n << " " << i;
      ++i;
    }
    EXPECT_EQ(map.Find(name(n)), nullptr) << n;
  }
  // A large map cleared and filled with a few entries finds only those.
  map.Clear();
  map.Set(u"xmlns:p4000", u"urn:small");
  ASSERT_NE(map.Find(u"xmlns:p4000"), nullptr);
  EXPECT_EQ(*map.Find(u"xmlns:p4000"), u"urn:small");
  EXPECT_EQ(map.Find(u"xmlns:p1"), nullptr);
  EXPECT_EQ(map.size(), 1u);
}

TEST(TypedReaders, ValOnOffColorIntAndTableLook) {
  struct Case {
    const char* element;
    int on_off;          // ReadValOnOff
    long long color;     // ReadValColor, -1 false
    long long integer;   // ReadValInt, -1 false ("integer" found)
    long long look;      // ReadTblLook
  };
  const Case cases[] = {
      {"<w:b/>", 1, -1, -1, 0},
      {"<w:b w:val=\"0\"/>", 0, -1, 0, 0},
      {"<w:b w:val=\"off\"/>", 0, -1, 0, 0},
      {"<w:b w:val=\"xyz\"/>", 1, -1, 0, 0},
      {"<w:b w:val=\"FF0000\"/>", 1, 0x000000FF, 0, 0xFF00},
      {"<w:b w:val=\"auto\"/>", 1, -1, 0, 0},
      {"<w:b w:val=\"-12pt\"/>", 1, -1, -12, 0},
      {"<w:b w:val=\"99999999999\"/>", 1, 0x00999999, 2147483647, 0x9999},
      {"<w:b w:firstRow=\"0\" w:lastRow=\"1\" w:val=\"04A0\" w:noVBand=\"1\"/>", 1, -1, 4, 0x04A0},
      {"<w:b w:firstRow=\"1\" w:lastRow=\"0\" w:noVBand=\"x\" w:firstColumn=\"true\"/>", 1, -1, -1, 0x20 | 0x400 | 0x80},
      {"<w:b w:noHBand=\"on\" w:val=\"0g00\"/>", 1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    for (int reader = 0; reader < 4; ++reader) {
      TestDispatch d;
      long long result = -2;
      d.actions = {{EL_body, Action::kPassThrough}};
      d.inspect = [&](TestDispatch& t) {
        if (t.CurrentRecord().element_id != EL_b) return;
        COLORREF color = 0;
        switch (reader) {
          case 0:
            result = t.ReadValOnOff();
            break;
          case 1:
            result = t.ReadValColor(&color) ? static_cast<long long>(color) : -1;
            break;
          case 2:
            result = t.ReadValInt() ? t.CurrentValue() : -1;
            break;
          case 3:
            result = t.ReadTblLook();
            break;
        }
      };
      d.Parse(WordDocument(std::string("<w:body>") + c.element + "</w:body>"));
      const long long expected[] = {c.on_off, c.color, c.integer, c.look};
      EXPECT_EQ(result, expected[reader]) << c.element << " reader " << reader;
    }
  }
}

}  // namespace

TEST(NameIdCache, GivesWhatTheTableGivesForEveryName) {
  CFNameIdCache elements([](std::u16string_view name) { return FindElementId(name); });
  CFNameIdCache attributes([](std::u16string_view name) { return FindAttributeId(name); });
  // Every name of both tables, names that are in neither, an empty name and
  // one too long to be remembered, three times over (the later rounds come
  // from the cache, where slots are shared and replaced).
  std::vector<std::u16string> names;
  for (int i = 0; i < kElementCount; ++i) names.emplace_back(kElementNames[i]);
  for (int i = 0; i < kAttributeCount; ++i) names.emplace_back(kAttributeNames[i]);
  names.insert(names.end(), {u"", u"notAName", u"p ", u"P", std::u16string(40, u'p')});
  for (int round = 0; round < 3; ++round) {
    for (const std::u16string& name : names) {
      EXPECT_EQ(elements.Find(name), FindElementId(name)) << platform::ToUtf8(name);
      EXPECT_EQ(attributes.Find(name), FindAttributeId(name)) << platform::ToUtf8(name);
    }
  }
}

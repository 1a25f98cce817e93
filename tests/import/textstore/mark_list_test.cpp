#include "import/textstore/mark_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_code.h"

namespace {

MARK_DESCRIPTOR Named(std::int32_t id, std::int32_t kind, const std::u16string& name) {
  MARK_DESCRIPTOR m;
  m.id = id;
  m.kind = kind;
  m.data_length = static_cast<std::uint32_t>(2 * name.size() + 2);
  m.copy_bytes = static_cast<std::uint32_t>(2 * name.size());  // the NUL comes from the zero fill
  m.data = name.data();
  return m;
}

std::vector<std::uint16_t> Ids(const CFMarkList& list) {
  std::vector<std::uint16_t> ids;
  for (MARK_ENTRY<const std::uint8_t> e : list.Entries()) ids.push_back(e.Id());
  return ids;
}

TEST(MarkList, EntriesAreWrittenBackToBack) {
  CFMarkList list;
  list.Add(Named(1, kMarkBookmark, u"Intro"));
  MARK_DESCRIPTOR page;
  page.id = 0x10002;  // compared and stored as 16 bits
  page.kind = kMarkPageNumber;
  page.value = 0x00030001;
  list.Add(page);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Bytes(), 26u + 14u);

  const std::uint8_t* p = list.Data();
  EXPECT_EQ(le::U16(p, 0), 1);
  EXPECT_EQ(p[2], kMarkBookmark);
  EXPECT_EQ(p[3] | p[4] | p[5], 0);
  EXPECT_EQ(le::U32(p, 6), 0u);
  EXPECT_EQ(le::U32(p, 10), 12u);
  EXPECT_EQ(ReadMarkStrings(MARK_ENTRY(p)), std::vector<std::u16string>{u"Intro"});
  EXPECT_EQ(le::U16(p, 26), 2);
  EXPECT_EQ(le::U32(p, 26 + 6), 0x00030001u);
  EXPECT_EQ(le::U32(p, 26 + 10), 0u);
}

TEST(MarkList, ASecondEntryWithTheSameIdChangesNothing) {
  CFMarkList list;
  list.Add(Named(3, kMarkBookmark, u"a"));
  const MARK_ENTRY<std::uint8_t> again = list.Add(Named(3, kMarkHyperlink, u"something else"));
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(again.Kind(), kMarkBookmark);
  EXPECT_EQ(list.Bytes(), 18u);
}

TEST(MarkList, RemoveIdTakesEveryEntryOfTheId) {
  CFMarkList list;
  for (int id : {1, 2, 3}) list.Add(Named(id, kMarkBookmark, std::u16string(static_cast<std::size_t>(id), u'n')));
  EXPECT_TRUE(list.RemoveId(2));
  EXPECT_FALSE(list.RemoveId(2));
  EXPECT_EQ(Ids(list), (std::vector<std::uint16_t>{1, 3}));
  EXPECT_EQ(list.Bytes(), 18u + 22u);
  EXPECT_EQ(ReadMarkStrings(list.Find(3)), std::vector<std::u16string>{u"nnn"});

  // A copy shares the buffer; removing from one leaves the other as it was.
  CFMarkList copy = list;
  EXPECT_TRUE(copy.RemoveId(1));
  EXPECT_EQ(Ids(copy), std::vector<std::uint16_t>{3});
  EXPECT_EQ(Ids(list), (std::vector<std::uint16_t>{1, 3}));

  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Bytes(), 0u);
  EXPECT_FALSE(list.Find(1));
}

TEST(MarkList, MoreBytesToCopyThanDataFail) {
  CFMarkList list;
  MARK_DESCRIPTOR m = Named(1, kMarkBookmark, u"ab");
  m.copy_bytes = m.data_length + 1;
  EXPECT_EQ(testsupport::CodeOf([&] { list.Add(m); }), FILTER_INTERNAL);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace

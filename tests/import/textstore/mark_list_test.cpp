/*
 * Exercises a list of marks, each with an id, a kind, a value and optional string data. Named
 * builds descriptors, Add takes them in, and the checks read back the ids in order, the byte count
 * and the written block. Ids are 32 bits wide in the list but 16 in a block, so a larger id has to
 * be renumbered before WriteEntries.
 */
#include "import/textstore/mark_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_code.h"

namespace {

// The descriptor only points at the characters of name, so the string has to live until Add has
// copied them.
MARK_DESCRIPTOR Named(std::uint32_t id, std::int32_t kind, const std::u16string& name) {
  MARK_DESCRIPTOR m;
  m.id = id;
  m.kind = kind;
  // Counted in bytes, with two for the NUL: "Intro" gives 12, of which 10 are copied.
  m.data_length = static_cast<std::uint32_t>(2 * name.size() + 2);
  m.copy_bytes = static_cast<std::uint32_t>(2 * name.size());  // the NUL comes from the zero fill
  m.data = name.data();
  return m;
}

// The whole ids, in list order.
std::vector<std::uint32_t> Ids(const CFMarkList& list) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < list.Count(); ++i) ids.push_back(list.IdAt(i));
  return ids;
}

// The bytes a block receives.
std::vector<std::uint8_t> Written(const CFMarkList& list) {
  // The buffer is exactly Bytes() long, so the size the list reports and what WriteEntries puts
  // out have to agree.
  std::vector<std::uint8_t> bytes(list.Bytes());
  CFByteWriter out(bytes.data(), bytes.size());
  list.WriteEntries(out);
  out.Finish();
  return bytes;
}

// Start and length keep their defaults, so a sort can take its order only from the runs' places in
// the vector.
CHARACTER_RUN MarkedRun(std::uint32_t id) {
  CHARACTER_RUN run;
  run.format.mark_id = id;
  return run;
}

TEST(MarkList, EntriesAreWrittenBackToBack) {
  CFMarkList list;
  list.Add(Named(1, kMarkBookmark, u"Intro"));
  MARK_DESCRIPTOR page;
  page.id = 2;
  page.kind = kMarkPageNumber;
  page.value = 0x00030001;
  list.Add(page);
  EXPECT_EQ(list.Count(), 2u);
  // A 14-byte header precedes the data: 14 + 12 for the bookmark, 14 alone for the page number,
  // which has no data.
  EXPECT_EQ(list.Bytes(), 26u + 14u);

  const std::vector<std::uint8_t> bytes = Written(list);
  const std::uint8_t* p = bytes.data();
  // The id is at 0, the kind at 2, three zero bytes follow, then the value at 6, the data length
  // at 10 and the data from 14.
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
  // Add hands back the entry already there, so the caller sees the first kind and not the one it
  // passed.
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
  EXPECT_EQ(Ids(list), (std::vector<std::uint32_t>{1, 3}));
  // The names have as many units as the id, so the entries differ in size: 14 + 4 for id 1 and 14
  // + 8 for id 3.
  EXPECT_EQ(list.Bytes(), 18u + 22u);
  EXPECT_EQ(ReadMarkStrings(list.Find(3)), std::vector<std::u16string>{u"nnn"});

  // A copy shares the buffer; removing from one leaves the other as it was.
  CFMarkList copy = list;
  EXPECT_TRUE(copy.RemoveId(1));
  EXPECT_EQ(Ids(copy), std::vector<std::uint32_t>{3});
  EXPECT_EQ(Ids(list), (std::vector<std::uint32_t>{1, 3}));

  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Bytes(), 0u);
  EXPECT_FALSE(list.Find(1));
}

TEST(MarkList, MoreBytesToCopyThanDataFail) {
  CFMarkList list;
  MARK_DESCRIPTOR m = Named(1, kMarkBookmark, u"ab");
  // Seven bytes to copy against a data length of six; the list must stay empty after the failure.
  m.copy_bytes = m.data_length + 1;
  EXPECT_EQ(testsupport::CodeOf([&] { list.Add(m); }), FILTER_INTERNAL);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(MarkList, IdsAreWholeInsideAndSixteenBitsOnlyInABlock) {
  // 0x10001 and 1 share their low 16 bits but are different marks.
  CFMarkList list;
  list.Add(Named(1, kMarkBookmark, u"a"));
  list.Add(Named(0x10001, kMarkBookmark, u"b"));
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(ReadMarkStrings(list.Find(0x10001)), std::vector<std::u16string>{u"b"});
  EXPECT_TRUE(list.RemoveId(1));
  EXPECT_EQ(Ids(list), std::vector<std::uint32_t>{0x10001});
  // Such an id cannot be written; renumbered, it can.
  EXPECT_EQ(testsupport::CodeOf([&] { Written(list); }), FILTER_INTERNAL);
  list.SetIdAt(0, 7);
  EXPECT_EQ(le::U16(Written(list).data(), 0), 7);
}

TEST(MarkList, CopyByIdAndTakeFrom) {
  CFMarkList source;
  for (std::uint32_t id : {4u, 5u, 6u}) source.Add(Named(id, kMarkBookmark, u"x"));
  CFMarkList target;
  target.Add(Named(9, kMarkBookmark, u"old"));

  // The target is replaced, not added to: the old entry 9 goes, and an id the source lacks leaves
  // the target empty.
  CFMarkList::CopyById(&target, source, 5);
  EXPECT_EQ(Ids(target), std::vector<std::uint32_t>{5});
  CFMarkList::CopyById(&target, source, 0);  // all of it
  EXPECT_EQ(Ids(target), (std::vector<std::uint32_t>{4, 5, 6}));
  EXPECT_EQ(Written(target), Written(source));
  CFMarkList::CopyById(&target, source, 8);  // none
  EXPECT_EQ(target.Count(), 0u);

  // The same list: reduced to the id, or left alone for id 0.
  CFMarkList::CopyById(&source, source, 0);
  EXPECT_EQ(source.Count(), 3u);
  CFMarkList::CopyById(&source, source, 6);
  EXPECT_EQ(Ids(source), std::vector<std::uint32_t>{6});

  target.Add(Named(1, kMarkBookmark, u"y"));
  // Taking replaces the receiver's entries and empties the argument; with itself as the argument,
  // the list must keep what it has.
  source.TakeFrom(&target);
  EXPECT_EQ(Ids(source), std::vector<std::uint32_t>{1});
  EXPECT_EQ(target.Count(), 0u);
  EXPECT_EQ(target.Bytes(), 0u);
  source.TakeFrom(&source);
  EXPECT_EQ(Ids(source), std::vector<std::uint32_t>{1});
}

TEST(MarkList, SortByRunsFollowsTheMarksFirstRunsAndDropsTheRest) {
  CFMarkList list;
  for (std::uint32_t id : {3u, 1u, 7u, 2u}) list.Add(Named(id, kMarkBookmark, std::u16string(id, u'n')));
  CFMarkList shared = list;  // sorting one leaves the other as it was
  // Runs: 2, 2, none, 1, 3, 1 (mark 1 comes back), 0x10002 (no entry); 7 has no run.
  const std::vector<CHARACTER_RUN> runs = {MarkedRun(2), MarkedRun(2), MarkedRun(0), MarkedRun(1),
                                           MarkedRun(3), MarkedRun(1), MarkedRun(0x10002)};
  list.SortByRuns(runs);
  // Mark 1's second run adds nothing, and 0x10002 yields no entry although its low 16 bits equal
  // those of mark 2.
  EXPECT_EQ(Ids(list), (std::vector<std::uint32_t>{2, 1, 3}));
  EXPECT_EQ(ReadMarkStrings(list.Find(3)), std::vector<std::u16string>{u"nnn"});
  EXPECT_EQ(list.Bytes(), 20u + 18u + 22u);
  EXPECT_EQ(Ids(shared), (std::vector<std::uint32_t>{3, 1, 7, 2}));
  list.SortByRuns({});
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace

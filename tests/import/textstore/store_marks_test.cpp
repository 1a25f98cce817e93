// The marks of a text store: removing a mark from its runs, bookmarks by
// name, renumbering and the division of marks between the pieces of a split.
#include <gtest/gtest.h>

#include <vector>

#include "import/textstore/text_store.h"
#include "store_fixture.h"

namespace {

using storetest::CharRun;
using storetest::Look;

class StoreMarksTest : public storetest::StoreTest {
 protected:
  StoreMarksTest() {
    a = Font("A");
    b = Font("B");
  }

  // {length, mark id} of every run.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Runs() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    std::uint32_t start = 1;
    for (const CHARACTER_RUN& r : store.CharacterRuns()) {
      EXPECT_EQ(r.start, start);
      start += r.length;
      out.emplace_back(r.length, r.format.mark_id);
    }
    return out;
  }
  static std::vector<std::uint32_t> Ids(const CFMarkList& list) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < list.Count(); ++i) ids.push_back(list.IdAt(i));
    return ids;
  }

  std::uint16_t a = 0;
  std::uint16_t b = 0;
};

using RunList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

TEST_F(StoreMarksTest, RemovingAMarkMergesItsRunsWithTheirNeighbours) {
  Text(u"ab", Look(a));
  Text(u"cd", Look(a, 4));
  Text(u"e", Look(b, 4));
  Text(u"fg", Look(b));
  AddMark(4);
  store.RemoveMark(4);
  EXPECT_EQ(Runs(), (RunList{{4, 0}, {3, 0}}));
  EXPECT_EQ(store.SecondMarks().Count(), 0u);
  EXPECT_EQ(store.CharacterFormats().Size(), 2u);
}

TEST_F(StoreMarksTest, ABookmarksEmptyRunGoesAFieldsStays) {
  for (const std::uint8_t kind : {kMarkBookmark, kMarkHostField}) {
    SCOPED_TRACE(static_cast<int>(kind));
    store.Clear();
    a = Font("A");
    b = Font("B");
    const std::uint16_t c = Font("C");
    Text(u"ab", Look(a));
    RUN_FORMAT mark = Look(c, 9);
    mark.mark_kind = kind;
    store.AppendCharRun(CharRun(mark));  // empty
    Text(u"cd", Look(b));
    AddMark(9);
    store.RemoveMark(9);
    if (kind == kMarkBookmark) {
      EXPECT_EQ(Runs(), (RunList{{2, 0}, {2, 0}}));
      EXPECT_EQ(store.CharacterFormats().Size(), 2u);  // C went with its run
    } else {
      EXPECT_EQ(Runs(), (RunList{{2, 0}, {0, 0}, {2, 0}}));
    }
    EXPECT_EQ(store.SecondMarks().Count(), 0u);
  }
}

TEST_F(StoreMarksTest, AMarkWithoutRunsKeepsItsEntries) {
  Text(u"ab", Look(a));
  AddMark(3);
  store.RemoveMark(3);
  EXPECT_EQ(Ids(store.SecondMarks()), std::vector<std::uint32_t>{3});
  store.RemoveMark(0);
  EXPECT_EQ(Runs(), (RunList{{2, 0}}));
}

TEST_F(StoreMarksTest, BookmarksAreFoundByNameWithAsciiLettersFolded) {
  Text(u"ab", Look(a));
  store.AppendCharRun(CharRun(Look(a, 2)));
  AddMark(2, u"Intro");
  store.AppendCharRun(CharRun(Look(b, 3)));
  AddMark(3, u"\u00C4rger");  // an accented capital
  Text(u"cd", Look(a));
  EXPECT_EQ(store.RemoveBookmarkByName(u"\u00E4rger"), 0u);  // its lower-case form does not match
  EXPECT_EQ(store.RemoveBookmarkByName(u""), 0u);
  EXPECT_EQ(store.RemoveBookmarkByName(u"Intr"), 0u);
  EXPECT_EQ(store.RemoveBookmarkByName(u"INTRO"), 2u);
  EXPECT_EQ(Ids(store.SecondMarks()), std::vector<std::uint32_t>{3});
  EXPECT_EQ(store.RemoveBookmarkByName(u"\u00C4RGER"), 3u);
  EXPECT_EQ(store.SecondMarks().Count(), 0u);
}

// A bookmark's mark sits on one empty run made at its start.
TEST_F(StoreMarksTest, BookmarksRemovedByNameFromEitherEndAndWithinABudget) {
  auto bookmark = [&](std::uint32_t id, std::u16string_view name) {
    RUN_FORMAT look = Look(a, id);
    look.mark_kind = kMarkBookmark;
    store.AppendCharRun(CharRun(look));
    AddMark(id, name);
    Text(u"xy", Look(a));
  };
  Text(u"ab", Look(a));
  bookmark(4, u"Twice");
  bookmark(5, u"twice");
  bookmark(6, u"Once");
  // Searched from the front, the first of equal names goes; from the end
  // (a unique name) the same one is found as from the front.
  EXPECT_EQ(store.RemoveBookmarkByName(u"TWICE"), 4u);
  EXPECT_EQ(store.RemoveBookmarkByName(u"once", true), 6u);
  EXPECT_EQ(Ids(store.SecondMarks()), std::vector<std::uint32_t>{5});
  // The empty runs went and the texts around them joined.
  EXPECT_EQ(Runs(), (RunList{{4, 0}, {0, 5}, {4, 0}}));

  // Once the budget is spent, nothing more is removed by name.
  store.SetBookmarkSearchBudget(3);  // less than the searches above took
  EXPECT_EQ(store.RemoveBookmarkByName(u"twice", true), 0u);
  EXPECT_EQ(Ids(store.SecondMarks()), std::vector<std::uint32_t>{5});
}

TEST_F(StoreMarksTest, RenumberingFollowsTheRunsWhateverTheEntriesOrder) {
  // Marks 5, 9, 9, 12 on consecutive runs become 1, 2, 2, 3.
  AddMark(12);
  AddMark(70000);  // no run carries it
  AddMark(9);
  AddMark(5);
  Text(u"a", Look(a, 5));
  Text(u"b", Look(a, 9));
  Text(u"c", Look(b, 9));
  Text(u"d", Look(a, 12));
  EXPECT_EQ(store.RenumberMarks(1), 5u);
  EXPECT_EQ(Runs(), (RunList{{1, 1}, {1, 2}, {1, 2}, {1, 3}}));
  // Every entry is renumbered in place; one without runs takes an id after
  // the marks that have them.
  EXPECT_EQ(Ids(store.SecondMarks()), (std::vector<std::uint32_t>{3, 4, 2, 1}));
  EXPECT_EQ(store.FindRunByMark(2), 2u);
  EXPECT_EQ(store.FindRunByMark(7), 0u);
}

TEST_F(StoreMarksTest, AMarkWhoseRunsComeBackKeepsOneId) {
  Text(u"a", Look(a, 7));
  Text(u"b", Look(a, 8));
  Text(u"c", Look(a, 7));
  AddMark(7);
  AddMark(8);
  EXPECT_EQ(store.RenumberMarks(10), 12u);
  EXPECT_EQ(Runs(), (RunList{{1, 10}, {1, 11}, {1, 10}}));
  EXPECT_EQ(Ids(store.SecondMarks()), (std::vector<std::uint32_t>{10, 11}));
}

TEST_F(StoreMarksTest, SplitMarksGivesAMarkAcrossTheCutAnEntryInBothStores) {
  CFTextStore piece(&owner);
  const auto add = [](CFTextStore* s, std::uint32_t id) {
    MARK_DESCRIPTOR m;
    m.id = id;
    m.kind = kMarkHyperlink;
    s->AddMark(m);
  };
  // The piece carries 1 and 2, the rest 2 and 3; 4 has no run anywhere.
  piece.AppendText(u"ab");
  piece.AppendCharRun(CharRun(Look(1, 1)));
  piece.AppendText(u"c");
  piece.AppendCharRun(CharRun(Look(1, 2)));
  add(&piece, 9);  // replaced
  store.AppendText(u"d");
  store.AppendCharRun(CharRun(Look(1, 2)));
  store.AppendText(u"e");
  store.AppendCharRun(CharRun(Look(1, 3)));
  for (std::uint32_t id : {4u, 1u, 2u, 3u}) add(&store, id);
  MARK_DESCRIPTOR first_list;
  first_list.id = 1;
  store.AddMark(first_list);  // kind 0: the first list

  store.SplitMarks(&piece);
  EXPECT_EQ(Ids(piece.SecondMarks()), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(Ids(store.SecondMarks()), (std::vector<std::uint32_t>{4, 2, 3}));
  EXPECT_EQ(Ids(piece.FirstMarks()), std::vector<std::uint32_t>{1});
  EXPECT_EQ(store.FirstMarks().Count(), 0u);
}

}  // namespace

/*
 * Checks the numbers and texts of relationship ids: their format, the drawing of new ones and the
 * bounds of an owner that holds several. All packages and threads draw from one sequence, whether
 * through NextRelationshipId or by adding a relationship without a number. Because that sequence
 * outlives a single test, the expectations are relative to a first drawn number and not fixed.
 */
#include "foundation/package/relationship_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "foundation/package/package_writer.h"
#include "foundation/vocabulary/package_names.h"

namespace {

// Five digits is a minimum width: smaller numbers are padded with zeros, larger ones are written
// whole, up to the ten digits of the largest 32-bit value.
TEST(RelationshipId, IsWrittenWithAtLeastFiveDigits) {
  EXPECT_EQ(FormatRelationshipId(1).View(), u"rId00001");
  EXPECT_EQ(FormatRelationshipId(0).View(), u"rId00000");
  EXPECT_EQ(FormatRelationshipId(99999).View(), u"rId99999");
  EXPECT_EQ(FormatRelationshipId(123456).View(), u"rId123456");
  EXPECT_EQ(FormatRelationshipId(4294967295u).View(), u"rId4294967295");
}

TEST(RelationshipId, RisesByOneAcrossPackages) {
  const std::uint32_t first = NextRelationshipId();
  EXPECT_EQ(NextRelationshipId(), first + 1);
  FilterPtr<CFPackageWriter> writer = CFPackageWriter::Create();
  PART_URI target;
  InitPartUri(target, u"/word/document.xml", kUriKindPart);
  CFRelationship* drawn = writer->AddPackageRelationship(target, TARGET_MODE_INTERNAL, RT_officeDocument);
  CFRelationship* given = writer->AddPackageRelationship(target, TARGET_MODE_INTERNAL, RT_officeDocument, 7);
  FilterPtr<CFPackageWriter> next = CFPackageWriter::Create();
  CFRelationship* later = next->AddPackageRelationship(target, TARGET_MODE_INTERNAL, RT_officeDocument);
  ASSERT_TRUE(drawn && given && later);
  // The check above already took first + 1, so this relationship gets first + 2. The one from the
  // second writer gets first + 3, since the given 7 used up no number.
  EXPECT_EQ(drawn->IdNumber(), first + 2);
  EXPECT_EQ(given->IdNumber(), 7u);  // a given id draws nothing
  EXPECT_EQ(later->IdNumber(), first + 3);
  EXPECT_EQ(given->GetId().View(), u"rId00007");
}

// A count must be at least 1 and an index must lie from 0 to count - 1, for setting as well as for
// reading. An id that was not set reads as number 0.
TEST(RelationshipId, OwnersCheckCountAndIndex) {
  EXPECT_THROW(CFRIdOwner(0), CFRIdOwner::ErrBadIDCount);
  EXPECT_THROW(CFRIdOwner(-1), CFRIdOwner::ErrBadIDCount);
  CFRIdOwner one(1);
  EXPECT_EQ(one.GetId(0).View(), u"rId00000");
  EXPECT_THROW(one.GetId(1), CFRIdOwner::ErrBadIDIndex);
  EXPECT_THROW(one.GetId(-1), CFRIdOwner::ErrBadIDIndex);
  EXPECT_THROW(one.SetIdNumber(1, 5), CFRIdOwner::ErrBadIDIndex);
  CFRIdOwner two(2);
  two.SetIdNumber(1, 12);
  EXPECT_EQ(two.Count(), 2);
  EXPECT_EQ(two.GetIdNumber(0), 0u);
  EXPECT_EQ(two.GetId(1).View(), u"rId00012");
}

// Ids drawn on several threads at once, directly and through relationships of
// packages being built, never repeat.
TEST(RelationshipId, NeverRepeatsAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 20000;
  std::vector<std::vector<std::uint32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&drawn, t] {
      // The outer vector has its full size before the first thread starts and each thread fills
      // only its own element, so no lock is needed.
      std::vector<std::uint32_t>& ids = drawn[static_cast<std::size_t>(t)];
      ids.reserve(kPerThread);
      // Each thread builds its own package, which leaves the id sequence as what the threads
      // compete for.
      FilterPtr<CFPackageWriter> writer = CFPackageWriter::Create();
      PART_URI name;
      InitPartUri(name, u"/word/document.xml", kUriKindPart);
      CFPackagePart* part = writer->AddPart(name, CT_documentMain);
      PART_URI target;
      InitPartUri(target, u"/word/media/image1.png", kUriKindPart);
      for (int i = 0; i < kPerThread; ++i) {
        if (i % 2) {
          ids.push_back(NextRelationshipId());
        } else {
          ids.push_back(part->AddRelationship(target, TARGET_MODE_INTERNAL, RT_image)->IdNumber());
        }
      }
    });
  }
  // The lists may be read only after every thread has ended.
  for (std::thread& thread : threads) thread.join();
  std::vector<std::uint32_t> all;
  for (const auto& ids : drawn) {
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));  // each thread sees them rise
    all.insert(all.end(), ids.begin(), ids.end());
  }
  // Sorting brings equal numbers next to each other, so comparing neighbours finds a repeat from
  // any two threads.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  // 8 threads with 20000 ids each must give 160000, or the search for repeats covered too little.
  EXPECT_EQ(all.size(), std::size_t{kThreads} * kPerThread);
}

}  // namespace

// Normalised paths and part targets.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/package/uri.h"
#include "platform/unicode.h"

namespace {

// Input and expected output; the tables for relationship and part targets use it as well, where
// the second text is not always a normalised path.
struct PathCase {
  const char16_t* text;
  const char16_t* normalised;
};

// A ".." removes the segment before it unless that is itself ".." or there is none, so
// "/a/../../b" keeps one and gives "/../b". At the end of a path the slash before the removed
// segment stays: "/a/b/.." gives "/a/". An empty segment counts as one, which is why "a//../b"
// becomes "a/b".
TEST(NormalizeUriPath, RemovesDotSegments) {
  const PathCase cases[] = {
      {u"", u""},
      {u"/a/./b/../c", u"/a/c"},
      {u"/a/b/../c", u"/a/c"},
      {u"/././a", u"/a"},
      {u"a/./b", u"a/b"},
      {u"/a/.", u"/a/"},
      {u"/.", u"/"},
      {u"/../a", u"/../a"},  // a leading "/../" stays
      {u"/a/../../b", u"/../b"},
      {u"a/../b", u"b"},
      {u"a/b/../../c", u"c"},
      {u"a/../../b", u"../b"},
      {u"../../a", u"../../a"},
      {u"x/../..", u".."},
      {u"/a/b/..", u"/a/"},
      {u"/a/..", u"/"},
      {u"a/..", u""},
      {u"/..", u"/.."},  // shorter than 4
      {u"/../..", u"/../.."},
      {u"a//../b", u"a/b"},
      {u"/word/../word/styles.xml", u"/word/styles.xml"},
      {u"/a/.../b", u"/a/.../b"},
      {u"/a/..b/../c", u"/a/c"},
  };
  for (const PathCase& c : cases) {
    std::u16string s = c.text;
    NormalizeUriPath(s);
    EXPECT_EQ(s, c.normalised) << platform::ToUtf8(c.text);
  }
}

// The rules as the plain repeated search and replace that they describe,
// quadratic but evidently right, against which the linear passes are held.
std::u16string NormalizeByRepeatedSearch(std::u16string s) {
  // The search resumes at the same place, since the slash just written may open the next "/./", as
  // in "/././a".
  for (std::size_t at = s.find(u"/./"); at != std::u16string::npos; at = s.find(u"/./", at)) s.replace(at, 3, u"/");
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, u"/.") == 0) s.pop_back();
  // Starting at 1 leaves a leading "/../" alone; it has no segment before it to remove.
  std::size_t from = 1;
  for (std::size_t p; (p = s.find(u"/../", from)) != std::u16string::npos;) {
    const std::size_t slash = s.rfind(u'/', p - 1);
    const std::size_t begin = slash == std::u16string::npos ? 0 : slash + 1;
    // A ".." cannot cancel another "..", so this match stays and the search moves past it.
    if (s.compare(begin, p - begin, u"..") == 0) {
      from = p + 1;
      continue;
    }
    // Without an earlier slash the path is relative, so the slash behind ".." goes too: "a/../b"
    // becomes "b" and not "/b".
    if (slash == std::u16string::npos) {
      s.erase(0, p + 4);
    } else {
      // Removes from the slash before the segment up to the "..", and keeps the slash behind it.
      // In "/a/b/../c" p is 4 and slash is 2, so five characters go and "/a/c" remains.
      s.erase(slash, p + 3 - slash);
    }
    // A removal can make an earlier ".." segment or a new neighbour matter, so the search begins
    // again.
    from = 1;
  }
  // A closing "/.." has no slash behind it and escapes the loop above. The minimum of 4 leaves
  // "/.." itself alone and keeps the index size - 4 from wrapping.
  if (s.size() >= 4 && s.compare(s.size() - 3, 3, u"/..") == 0) {
    const std::size_t slash = s.rfind(u'/', s.size() - 4);
    const std::size_t begin = slash == std::u16string::npos ? 0 : slash + 1;
    if (s.compare(begin, s.size() - 3 - begin, u"..") != 0) s.resize(begin);
  }
  return s;
}

TEST(NormalizeUriPath, AgreesWithRepeatedSearchOnRandomPaths) {
  std::mt19937 random(7);
  // Slashes and dots are listed twice to make dot segments frequent among short texts.
  const char16_t alphabet[] = {u'/', u'/', u'.', u'.', u'a'};
  for (int round = 0; round < 20000; ++round) {
    std::u16string s(random() % 14, u' ');
    for (char16_t& c : s) c = alphabet[random() % 5];
    std::u16string linear = s;
    NormalizeUriPath(linear);
    ASSERT_EQ(linear, NormalizeByRepeatedSearch(s)) << platform::ToUtf8(s);
  }
}

TEST(NormalizeUriPath, LongRunsStayLinear) {
  // A hostile target of a million dot segments: the repeated search would
  // take hours.
  std::u16string s = u"/a";
  // Each round cancels itself: "/." vanishes and "/.." removes "/b", so only "/a" and the closing
  // "/c" are left.
  for (int i = 0; i < 250000; ++i) s += u"/./b/..";
  s += u"/c";
  NormalizeUriPath(s);
  EXPECT_EQ(s, u"/a/c");
}

// Exactly "NULL" and "null" stand for an empty target; mixed case or a trailing blank makes it an
// ordinary name. The old text must be replaced in either case.
TEST(RelationshipTarget, OnlyNullInOneCaseIsEmpty) {
  const PathCase cases[] = {
      {u"NULL", u""}, {u"null", u""}, {u"Null", u"Null"}, {u"nULL", u"nULL"}, {u"NULL ", u"NULL "}, {u"a.xml", u"a.xml"},
  };
  for (const PathCase& c : cases) {
    std::u16string target = u"old";
    SetRelationshipTarget(target, c.text);
    EXPECT_EQ(target, c.normalised) << platform::ToUtf8(c.text);
  }
}

// The folder is put in front and the result normalised: "../word/styles.xml" becomes
// "/word/../word/styles.xml" and then "/word/styles.xml". An empty target stays empty and does not
// turn into the folder.
TEST(ResolvePartTarget, RelativeTargetsGetTheFolder) {
  const PathCase cases[] = {
      {u"styles.xml", u"/word/styles.xml"},
      {u"../word/styles.xml", u"/word/styles.xml"},
      {u"./media/image1.png", u"/word/media/image1.png"},
      {u"/customXml/item1.xml", u"/customXml/item1.xml"},  // absolute: as it is
      {u"/word/../x.xml", u"/word/../x.xml"},              // not normalised either
      {u"", u""},
  };
  for (const PathCase& c : cases) {
    std::u16string target = c.text;
    ResolvePartTarget(target, u"/word/");
    EXPECT_EQ(target, c.normalised) << platform::ToUtf8(c.text);
  }
  // With an empty folder a relative target stays relative; no leading slash is added.
  std::u16string in_root = u"word/document.xml";
  ResolvePartTarget(in_root, u"");
  EXPECT_EQ(in_root, u"word/document.xml");
}

}  // namespace

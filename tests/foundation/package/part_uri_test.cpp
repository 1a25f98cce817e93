/*
 * Tests turn names into PART_URI values through InitPartUri and compare the derived strings with
 * literals: the full, file and folder names, the zip entry and folder names, and the text of
 * relationship targets. Most checks are table rows run by one loop, with the name at hand added to
 * a failure message. An empty string is the usual answer for a name that can't be split or a
 * target that can't be written, so many rows expect u"". The last test covers the in-place text
 * replacement by itself.
 */
#include "foundation/package/part_uri.h"

#include <gtest/gtest.h>

#include "platform/unicode.h"

namespace {

// Returns the filled value so that table rows can hold it directly. The kind is passed on as
// given, which lets a row use a number such as 2 that has no constant here.
PART_URI Uri(std::u16string_view name, int kind) {
  PART_URI uri;
  InitPartUri(uri, name, kind);
  return uri;
}

TEST(PartUri, SplitsNamesAndAddsSchemesToHostLinks) {
  struct Case {
    std::u16string_view name;
    int kind;
    std::u16string_view full, file, folder;
  } cases[] = {
      {u"/word/document.xml", kUriKindPart, u"/word/document.xml", u"document.xml", u"/word/"},
      {u"/word/media/image1.png", kUriKindNotSet, u"/word/media/image1.png", u"image1.png", u"/word/media/"},
      {u"/x.xml", kUriKindPart, u"/x.xml", u"x.xml", u"/"},
      {u"/a.b", kUriKindPart, u"/a.b", u"", u""},                // shorter than 5
      {u"/word/media", kUriKindPart, u"/word/media", u"", u""},  // no "." after the last "/"
      {u"/a.b/cdef", kUriKindPart, u"/a.b/cdef", u"", u""},
      {u"/", kUriKindLink, u"/", u"", u""},  // the package root keeps its name
      {u"C:\\pics\\a.png", kUriKindLink, u"file:///C:\\pics\\a.png", u"", u""},
      {u"C:/pics/a.png", kUriKindLink, u"file:///C:/pics/a.png", u"a.png", u"C:/pics/"},
      {u"c:/pics/a.png", kUriKindLink, u"file:///c:/pics/a.png", u"a.png", u"c:/pics/"},
      // Names without a scheme are references relative to the package.
      {u"www.example.com/a b.html", kUriKindLink, u"www.example.com/a b.html", u"a b.html", u"www.example.com/"},
      {u"pics/a.png", kUriKindLink, u"pics/a.png", u"a.png", u"pics/"},
      {u"/etc/x", kUriKindLink, u"/etc/x", u"", u""},
      {u"1:x", kUriKindLink, u"1:x", u"", u""},
      {u"https://example.com/x", kUriKindLink, u"https://example.com/x", u"", u""},
      {u"mailto:someone@example.com", kUriKindLink, u"mailto:someone@example.com", u"", u""},
      {u"\\\\server\\share\\x.doc", kUriKindLink, u"\\\\server\\share\\x.doc", u"", u""},
      {u"www.example.com/a b.html", kUriKindPart, u"www.example.com/a b.html", u"a b.html", u"www.example.com/"},
  };
  for (const Case& c : cases) {
    const PART_URI uri = Uri(c.name, c.kind);
    SCOPED_TRACE(platform::ToUtf8(c.name));
    EXPECT_EQ(uri.full_name, c.full);
    EXPECT_EQ(uri.file_name, c.file);
    EXPECT_EQ(uri.folder, c.folder);
    EXPECT_EQ(uri.kind, c.kind);
  }

  // Filling a name again leaves nothing of the old one.
  PART_URI uri = Uri(u"/word/document.xml", kUriKindPart);
  // This name has no file part, so a fill that set only what it found would leave document.xml and
  // /word/ behind.
  InitPartUri(uri, u"/word/media", kUriKindPart);
  EXPECT_EQ(uri.file_name, u"");
  EXPECT_EQ(uri.folder, u"");
  PART_URI copy;
  // The source is a temporary that is gone by the next line, so the folder read there must belong
  // to the copy.
  CopyPartUri(copy, Uri(u"/word/styles.xml", kUriKindPart));
  EXPECT_EQ(copy.folder, u"/word/");
}

TEST(PartUri, GivesZipEntryAndFolderNames) {
  EXPECT_EQ(GetZipEntryName(Uri(u"/word/document.xml", kUriKindPart)), u"word/document.xml");
  EXPECT_EQ(GetZipFolderName(Uri(u"/word/document.xml", kUriKindPart)), u"word/");
  // Without the leading slash the result is empty, not the name unchanged; a lone slash leaves
  // nothing after it is dropped.
  EXPECT_EQ(GetZipEntryName(Uri(u"word/document.xml", kUriKindPart)), u"");
  EXPECT_EQ(GetZipEntryName(Uri(u"/", kUriKindPart)), u"");
  EXPECT_EQ(GetZipEntryName(Uri(u"/x", kUriKindPart)), u"x");
  EXPECT_EQ(GetZipFolderName(Uri(u"/x.xml", kUriKindPart)), u"");
}

// An internal target is the part's name with the source's folder cut from its start:
// /word/media/image1.png seen from /word/document.xml gives media/image1.png. An external one
// keeps its whole full name. In both, a space becomes %20, while backslashes stay.
TEST(PartUri, MakesRelationshipTargets) {
  const PART_URI root = Uri(u"/", kUriKindLink);
  const PART_URI document = Uri(u"/word/document.xml", kUriKindPart);
  struct Case {
    // The row that builds its source in place relies on brace initialization of an aggregate,
    // which keeps a temporary bound to a reference member alive as long as the table.
    const PART_URI& source;
    PART_URI target;
    int mode;
    std::u16string_view text;
  } cases[] = {
      {root, Uri(u"/word/document.xml", kUriKindPart), TARGET_MODE_INTERNAL, u"word/document.xml"},
      {document, Uri(u"/word/media/image1.png", kUriKindPart), TARGET_MODE_INTERNAL, u"media/image1.png"},
      {document, Uri(u"/word/media/my image.png", kUriKindPart), TARGET_MODE_INTERNAL, u"media/my%20image.png"},
      {document, Uri(u"http://www.example.com/a b c.html", kUriKindLink), TARGET_MODE_EXTERNAL,
       u"http://www.example.com/a%20b%20c.html"},
      {document, Uri(u"pics/a b.png", kUriKindLink), TARGET_MODE_EXTERNAL, u"pics/a%20b.png"},
      {document, Uri(u"C:\\my pics\\a.png", kUriKindLink), TARGET_MODE_EXTERNAL, u"file:///C:\\my%20pics\\a.png"},
      // Nothing to write:
      {document, Uri(u"/docProps/core.xml", kUriKindPart), TARGET_MODE_INTERNAL, u""},     // outside the folder
      {document, Uri(u"/other/word/x.xml", kUriKindPart), TARGET_MODE_INTERNAL, u""},      // not at its start
      {document, Uri(u"/word/", kUriKindPart), TARGET_MODE_INTERNAL, u""},                 // the folder itself
      {document, Uri(u"/word/x.xml", kUriKindPart), TARGET_MODE_NONE, u""},
      {document, Uri(u"/word/x.xml", 2), TARGET_MODE_INTERNAL, u""},
      {Uri(u"/word/media", kUriKindPart), Uri(u"/word/x.xml", kUriKindPart), TARGET_MODE_EXTERNAL, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.target.full_name));
    EXPECT_EQ(MakeRelationshipTarget(c.source, c.target, c.mode), c.text);
  }
}

// Text just put in is not searched again. In aabb the match at index 1 becomes b, giving abb; the
// ab that now stands at the front stays. Growing a to aa would otherwise never end. An empty
// search text changes nothing.
TEST(PartUri, ReplacesWithoutRescanning) {
  struct Case {
    std::u16string_view what, with, text, result;
  } cases[] = {
      {u"a", u"aa", u"aaa", u"aaaaaa"},
      {u"ab", u"b", u"aabb", u"abb"},
      {u" ", u"%20", u" a  b ", u"%20a%20%20b%20"},
      {u"x", u"y", u"abc", u"abc"},
      {u"", u"y", u"abc", u"abc"},
  };
  for (const Case& c : cases) {
    std::u16string text(c.text);
    ReplaceAll(c.what, c.with, text);
    EXPECT_EQ(text, c.result);
  }
}

}  // namespace

// The import's link bases and the resolution of link targets against them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/package/uri.h"
#include "foundation/util/le_bytes.h"
#include "platform/unicode.h"

namespace {

// The MakeLocalPath table uses this type too, but there options is only a yes or no for
// unescaping.
struct ResolveCase {
  const char16_t* target;
  unsigned options;
  const char16_t* resolved;
};

// Bases set up from the host's strings and the document's hyperlink base.
CFLinkBases MakeBases(const char16_t* base_folder, const char16_t* hyperlink_base,
                      const char16_t* document_hyperlink_base = u"", const char16_t* document_path = u"",
                      HOST_DOC_INFO_RECORD* doc_info = nullptr) {
  // The order is base folder, hyperlink base, document path. The document's own hyperlink base is
  // not among the host's strings and is passed separately.
  HOST_LINK_PATHS host{base_folder, hyperlink_base, document_path};
  HOST_DOC_INFO_RECORD scratch;
  CFLinkBases bases;
  // SetDocumentBase also writes the document path into a record; callers that do not look at it
  // get a scratch one.
  bases.SetDocumentBase(host, document_hyperlink_base, doc_info ? *doc_info : scratch);
  return bases;
}

// ResolveTarget rewrites the target in place and returns its new length, so each case works on its
// own copy.
void ExpectResolved(const CFLinkBases& bases, const ResolveCase& c) {
  std::u16string target = c.target;
  const int length = bases.ResolveTarget(target, c.options);
  EXPECT_EQ(target, c.resolved) << platform::ToUtf8(c.target) << " options " << c.options;
  EXPECT_EQ(length, static_cast<int>(target.size()));
}

// Option 0x40 undoes escapes and 0x10 drops query and fragment. Results that are local or relative
// paths get backslashes, while web addresses keep their slashes. A target that is only "#" ends up
// empty.
TEST(ResolveTarget, WithoutBases) {
  const CFLinkBases bases = MakeBases(u"", u"");
  const ResolveCase cases[] = {
      {u"file:///C:/My%20Docs/a.doc", 0x40, u"C:\\My Docs\\a.doc"},
      {u"file:///C:/My%20Docs/a.doc", 0, u"C:\\My Docs\\a.doc"},  // local file URIs are always unescaped
      {u"file://///server/share/a%20b.doc", 0, u"\\\\server\\share\\a b.doc"},
      {u"file:///C|/x.doc", 0x10, u"C:\\x.doc"},
      {u"C:/dir/a%20b.doc", 0x40, u"C:\\dir\\a b.doc"},
      {u"C:/dir/a%20b.doc", 0, u"C:\\dir\\a%20b.doc"},
      {u"\\\\server\\share\\a.doc", 0, u"\\\\server\\share\\a.doc"},
      {u"dir/a%20b.doc", 0x40, u"dir\\a b.doc"},
      {u"dir/a%20b.doc", 0, u"dir\\a%20b.doc"},
      {u"http://host/a%20b?c#d", 0x40, u"http://host/a b?c#d"},
      {u"http://host/a?c#d", 0x10, u"http://host/a"},
      {u"http://host/caf%C3%A9", 0x40, u"http://host/caf\u00E9"},
      {u"mailto:a@b.c", 0x40, u"mailto:a@b.c"},
      {u"#", 0x40, u""},
      {u"", 0x40, u""},
  };
  for (const ResolveCase& c : cases) ExpectResolved(bases, c);
}

// A base is stored with forward slashes and a closing one, so a target can simply follow it.
// "../x/a.doc" becomes "C:/Docs/../x/a.doc", then "C:/x/a.doc", and last gets its backslashes.
TEST(ResolveTarget, RelativeTargetsMergeWithTheHyperlinkBase) {
  const CFLinkBases drive = MakeBases(u"", u"C:\\Docs");
  EXPECT_EQ(drive.HyperlinkBase(), u"C:/Docs/");
  const ResolveCase drive_cases[] = {
      {u"a.doc", 0x40, u"C:\\Docs\\a.doc"},
      {u"../x/a.doc", 0x40, u"C:\\x\\a.doc"},
      {u"sub\\.\\b.doc?q#f", 0x40, u"C:\\Docs\\sub\\b.doc?q#f"},
      {u"sub/b.doc?q#f", 0x10, u"C:\\Docs\\sub\\b.doc"},
  };
  for (const ResolveCase& c : drive_cases) ExpectResolved(drive, c);

  // The host gives no hyperlink base here, so the document's own one is used. A target such as
  // "//other.org/x" names its own host and takes only the scheme from the base.
  const CFLinkBases web = MakeBases(u"", u"", u"http://example.com/docs");
  EXPECT_EQ(web.HyperlinkBase(), u"http://example.com/docs/");
  const ResolveCase web_cases[] = {
      {u"a.htm", 0x40, u"http://example.com/docs/a.htm"},
      {u"../b.htm#top", 0x40, u"http://example.com/b.htm#top"},
      {u"a%20b.htm", 0x40, u"http://example.com/docs/a b.htm"},
      {u"a%20b.htm", 0, u"http://example.com/docs/a%20b.htm"},
      {u"//other.org/x", 0x40, u"http://other.org/x"},
  };
  for (const ResolveCase& c : web_cases) ExpectResolved(web, c);

  // A base that is a local file URI: the result is a local path, unescaped.
  const CFLinkBases file = MakeBases(u"", u"file:///C:/Base%20Dir");
  // Escapes are undone in base and target although the options do not ask for it, because the
  // merged text is a local file URI.
  ExpectResolved(file, {u"x%20y.doc", 0, u"C:\\Base Dir\\x y.doc"});
  const CFLinkBases share = MakeBases(u"", u"\\\\server\\share\\docs\\");
  ExpectResolved(share, {u"../a.doc", 0, u"\\\\server\\share\\a.doc"});
}

// Only the last segment of an absolute target survives: "C:\\in\\a.doc" becomes "D:\\Out\\a.doc".
// A target that ends in a slash has none, so the folder itself results. Opaque URIs and relative
// targets are not moved.
TEST(ResolveTarget, AbsoluteTargetsMoveIntoTheBaseFolder) {
  const CFLinkBases bases = MakeBases(u"D:\\Out", u"");
  EXPECT_EQ(bases.BaseFolder(), u"D:/Out/");
  const ResolveCase cases[] = {
      {u"C:\\in\\a.doc", 0x40, u"D:\\Out\\a.doc"},
      {u"\\\\server\\share\\b.doc", 0x40, u"D:\\Out\\b.doc"},
      {u"http://host/dir/", 0x40, u"D:\\Out\\"},
      {u"http://host/p.htm?x=1", 0x10, u"D:\\Out\\p.htm"},
      {u"file:///C:/in/c%20d.doc", 0x40, u"D:\\Out\\c d.doc"},
      {u"mailto:a@b.c", 0x40, u"mailto:a@b.c"},  // opaque: stays
      {u"rel/a.doc", 0x40, u"rel\\a.doc"},        // relative and no hyperlink base
  };
  for (const ResolveCase& c : cases) ExpectResolved(bases, c);
}

// The host's hyperlink base comes first, then the document's, then the folder of the document
// path. A relative or opaque candidate such as "relative" or "mailto:a" is passed over. If the
// document path is relative as well, base and recorded path stay empty.
TEST(SetDocumentBase, ChoosesTheFirstUsableBaseAndSetsTheDocumentPath) {
  struct BaseCase {
    const char16_t* host_hyperlink_base;
    const char16_t* document_hyperlink_base;
    const char16_t* document_path;
    const char16_t* hyperlink_base;
    // The same base in the form for the document record: drives and shares with backslashes, and a
    // file URI turned into an unescaped local path, while hyperlink_base keeps its escapes. A web
    // address is the same in both.
    const char16_t* doc_info_path;
  };
  const BaseCase cases[] = {
      {u"C:\\Links", u"http://example.com/", u"E:\\d\\r.docx", u"C:/Links/", u"C:\\Links\\"},
      {u"relative", u"http://example.com/x", u"E:\\d\\r.docx", u"http://example.com/x/", u"http://example.com/x/"},
      {u"", u"mailto:a", u"E:\\d\\r.docx", u"E:/d/", u"E:\\d\\"},
      {u"", u"", u"\\\\srv\\share\\docs\\report.docx", u"//srv/share/docs/", u"\\\\srv\\share\\docs\\"},
      {u"", u"", u"file:///C:/My%20Docs/r.docx", u"file:///C:/My%20Docs/", u"C:\\My Docs\\"},
      {u"", u"", u"r.docx", u"", u""},
  };
  for (const BaseCase& c : cases) {
    HOST_DOC_INFO_RECORD info;
    const CFLinkBases bases = MakeBases(u"", c.host_hyperlink_base, c.document_hyperlink_base, c.document_path, &info);
    EXPECT_EQ(bases.HyperlinkBase(), c.hyperlink_base) << platform::ToUtf8(c.host_hyperlink_base);
    EXPECT_EQ(info.path, c.doc_info_path) << platform::ToUtf8(c.host_hyperlink_base);
    // The parsed parts must agree with the text: kind none goes with an empty base and with no
    // other.
    EXPECT_EQ(bases.HyperlinkBaseParts().kind == kUriNone, bases.HyperlinkBase().empty());
  }
  // A base folder that is no absolute path is dropped.
  EXPECT_TRUE(MakeBases(u"folder", u"").BaseFolder().empty());
  EXPECT_EQ(MakeBases(u"folder", u"").BaseFolderParts().kind, kUriNone);
}

TEST(ReadHostLinkPaths, CopiesTheThreeStrings) {
  // Zero-filled to its full size, so the fields not set below are null and not random.
  std::vector<std::uint8_t> record(FilterParams::kSize, 0);
  const char16_t base_folder[] = u"C:\\Base";
  const char16_t document_path[] = u"C:\\Docs\\a.docx";
  le::PutPointer(record.data(), FilterParams::kBaseFolder, base_folder);
  // A null pointer must read as an empty string and still replace the old text.
  le::PutPointer(record.data(), FilterParams::kHyperlinkBase, nullptr);
  le::PutPointer(record.data(), FilterParams::kDocumentPath, document_path);
  HOST_LINK_PATHS paths{u"old", u"old", u"old"};
  ReadHostLinkPaths(FilterParams(record.data()), &paths);
  EXPECT_EQ(paths.base_folder, base_folder);
  EXPECT_TRUE(paths.hyperlink_base.empty());
  EXPECT_EQ(paths.document_path, document_path);
}

// File URIs of drives and shares are unescaped even when the flag is off; other texts only when it
// is on. A web address is never given backslashes.
TEST(MakeLocalPath, FileUrisOfDrivesAndSharesBecomeLocalPaths) {
  const ResolveCase cases[] = {
      {u"file:///C:/a%20b/c.doc", 0, u"C:\\a b\\c.doc"},
      {u"file://///srv/share/x", 0, u"\\\\srv\\share\\x"},
      {u"C:\\a%20b", 0, u"C:\\a%20b"},
      {u"C:\\a%20b", 1, u"C:\\a b"},
      {u"http://h/a%20b", 0, u"http://h/a%20b"},
      {u"http://h/a%20b", 1, u"http://h/a b"},
  };
  for (const ResolveCase& c : cases) {
    std::u16string s = c.target;
    URI_PARTS parts;
    // MakeLocalPath works from the parts, so they must come from a parse of this very string. The
    // parse turns backslashes into slashes, and the local results show them turned back.
    ParseUri(s, parts, 0);
    const std::int32_t kind = MakeLocalPath(s, parts, c.options != 0);
    EXPECT_EQ(s, c.resolved) << platform::ToUtf8(c.target);
    // For a file URI of a drive or share the result is its file kind and not the general scheme
    // kind, so a caller can tell that the text is now a local path.
    EXPECT_EQ(kind, parts.kind == kUriScheme && parts.file_kind ? parts.file_kind : parts.kind);
  }
}

}  // namespace

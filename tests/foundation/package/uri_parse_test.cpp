// Splitting paths and URIs, and undoing percent escapes.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>
#include <string>

#include "foundation/package/uri.h"
#include "platform/unicode.h"

namespace {

using Piece = std::optional<std::u16string>;
constexpr std::nullopt_t kAbsent = std::nullopt;

// One call of ParseUri with its expected outcome. The text after the call is part of it, because
// the parser rewrites its input: it turns backslashes, adds a missing separator after a drive and
// cuts off what the options drop.
struct ParseCase {
  const char16_t* text;
  unsigned options;
  const char16_t* parsed;  // the text afterwards
  std::int32_t kind;
  std::int32_t file_kind;
  std::int32_t flags;
  std::int32_t scheme_index;
  Piece authority;
  Piece path;
  Piece query;
  Piece fragment;
};

// The components as ParseUri's positions give them.
Piece Authority(const std::u16string& s, const URI_PARTS& p) {
  if (!p.authority_start) return kAbsent;
  return s.substr(p.authority_start + 1, p.authority_length);
}
Piece Path(const std::u16string& s, const URI_PARTS& p) {
  // A path may start at index 0, as in "a?b", so a zero start alone does not mean that it is
  // missing; the length must be zero too. An empty path with a start above 0, such as 3 in "C:\\",
  // counts as present.
  if (!p.path_start && !p.path_length) return kAbsent;
  return s.substr(p.path_start, p.path_length);
}
Piece Query(const std::u16string& s, const URI_PARTS& p) {
  // The start lies behind the "?", so it is at least 1 when there is a query. "a?#f" has start 2
  // and length 0: an empty query, but a present one.
  if (!p.query_start) return kAbsent;
  return s.substr(p.query_start, p.query_length);
}
Piece Fragment(const std::u16string& s, const URI_PARTS& p) {
  // The start lies behind the "#", so 0 can mean that there is no fragment.
  if (!p.fragment_start) return kAbsent;
  return s.substr(p.fragment_start, p.fragment_length);
}

// Option 1 cuts the text back to its folder, so "C:\\dir\\doc.docx" becomes "C:/dir/". Option 3
// takes the last segment for a folder as well and closes it with a slash: "C:\\dir" becomes
// "C:/dir/". Option 2 alone drops the query, and 0x10 drops query and fragment and says so in the
// flags. Where option 1 finds no folder, as in "a.doc" or "mailto:a", the kind is none and the
// text stays.
TEST(ParseUri, SplitsPathsAndUris) {
  constexpr std::int32_t kFile = kUriFileScheme;
  const ParseCase cases[] = {
      // Drive paths.
      {u"C:", 0, u"C:\\", kUriDrivePath, 0, 0, -1, kAbsent, u"", kAbsent, kAbsent},
      {u"c:dir", 0, u"c:\\dir", kUriDrivePath, 0, 0, -1, kAbsent, u"dir", kAbsent, kAbsent},
      {u"C:\\dir\\a.doc", 0, u"C:/dir/a.doc", kUriDrivePath, 0, 0, -1, kAbsent, u"dir/a.doc", kAbsent, kAbsent},
      {u"C:#f", 0, u"C:\\#f", kUriDrivePath, 0, 0, -1, kAbsent, u"", kAbsent, u"f"},
      {u"C:\\dir\\doc.docx", 1, u"C:/dir/", kUriDrivePath, 0, 0, -1, kAbsent, u"dir/", kAbsent, kAbsent},
      {u"C:\\dir", 3, u"C:/dir/", kUriDrivePath, 0, 0, -1, kAbsent, u"dir/", kAbsent, kAbsent},
      {u"C:\\a.doc", 1, u"C:/", kUriDrivePath, 0, 0, -1, kAbsent, u"", kAbsent, kAbsent},
      {u"c:dir", 1, u"c:\\", kUriDrivePath, 0, 0, -1, kAbsent, u"", kAbsent, kAbsent},
      // UNC paths.
      {u"\\\\server\\share\\a.doc", 0, u"//server/share/a.doc", kUriUncPath, 0, 0, -1, u"server", u"share/a.doc",
       kAbsent, kAbsent},
      {u"\\\\server", 0, u"//server", kUriUncPath, 0, 0, -1, u"server", kAbsent, kAbsent, kAbsent},
      {u"\\\\server\\share?x", 0, u"//server/share?x", kUriUncPath, 0, 0, -1, u"server", u"share", u"x", kAbsent},
      {u"\\\\server\\share\\a.doc", 1, u"//server/share/", kUriUncPath, 0, 0, -1, u"server", u"share/", kAbsent,
       kAbsent},
      {u"\\\\\\x", 0, u"\\\\\\x", kUriNone, 0, 0, -1, kAbsent, kAbsent, kAbsent, kAbsent},
      {u"\\\\?\\C:\\x", 0, u"\\\\?\\C:\\x", kUriNone, 0, 0, -1, kAbsent, kAbsent, kAbsent, kAbsent},
      {u"\\\\", 0, u"\\\\", kUriNone, 0, 0, -1, kAbsent, kAbsent, kAbsent, kAbsent},
      // Scheme URIs.
      {u"HTTP://user@Host:8080/p?q#f", 0, u"HTTP://user@Host:8080/p?q#f", kUriScheme, 0, 0, kSchemeHttp,
       u"user@Host:8080", u"p", u"q", u"f"},
      {u"https://host", 0, u"https://host", kUriScheme, 0, 0, kSchemeHttps, u"host", kAbsent, kAbsent, kAbsent},
      {u"http://host/dir/page.htm?x", 1, u"http://host/dir/", kUriScheme, 0, 0, kSchemeHttp, u"host", u"dir/",
       kAbsent, kAbsent},
      {u"http://host/a?b#c", 0x10, u"http://host/a", kUriScheme, 0, kUriQueryDropped, kSchemeHttp, u"host", u"a",
       kAbsent, kAbsent},
      {u"http://host/a?b", 2, u"http://host/a", kUriScheme, 0, 0, kSchemeHttp, u"host", u"a", kAbsent, kAbsent},
      {u"ftp://host/", 0, u"ftp://host/", kUriScheme, 0, 0, -1, u"host", u"", kAbsent, kAbsent},
      {u"Ab+1.-x:/y", 0, u"Ab+1.-x:/y", kUriScheme, 0, 0, -1, kAbsent, u"y", kAbsent, kAbsent},
      {u"mailto:a", 0, u"mailto:a", kUriScheme, 0, kUriOpaque, -1, kAbsent, kAbsent, kAbsent, kAbsent},
      {u"mailto:a", 1, u"mailto:a", kUriNone, 0, 0, -1, kAbsent, kAbsent, kAbsent, kAbsent},
      {u"http:", 0, u"http:", kUriScheme, 0, kUriOpaque, kSchemeHttp, kAbsent, kAbsent, kAbsent, kAbsent},
      // File URIs.
      {u"file:///C|/x.doc", 0, u"file:///C:/x.doc", kUriScheme, kUriFileDrive, kFile, kSchemeFile, u"", u"C:/x.doc",
       kAbsent, kAbsent},
      {u"FILE:///c:", 0, u"FILE:///c:\\", kUriScheme, kUriFileDrive, kFile, kSchemeFile, u"", u"c:\\", kAbsent,
       kAbsent},
      {u"file:///C:\\dir\\x.doc", 0, u"file:///C:/dir/x.doc", kUriScheme, kUriFileDrive, kFile, kSchemeFile, u"",
       u"C:/dir/x.doc", kAbsent, kAbsent},
      {u"file:/C:/x", 0, u"file:/C:/x", kUriScheme, kUriFileDrive, kFile, kSchemeFile, kAbsent, u"C:/x", kAbsent,
       kAbsent},
      {u"file://///server/share/a.doc", 0, u"file://///server/share/a.doc", kUriScheme, kUriFileShare, kFile,
       kSchemeFile, u"", u"//server/share/a.doc", kAbsent, kAbsent},
      {u"file:///\\\\server\\share", 0, u"file://///server/share", kUriScheme, kUriFileShare, kFile, kSchemeFile,
       u"", u"//server/share", kAbsent, kAbsent},
      {u"file://server/share", 0, u"file://server/share", kUriScheme, 0, kFile, kSchemeFile, u"server", u"share",
       kAbsent, kAbsent},
      // Relative references.
      {u"dir\\a.doc?x#y", 0, u"dir/a.doc?x#y", kUriRelative, 0, 0, -1, kAbsent, u"dir/a.doc", u"x", u"y"},
      {u"/dir/a.doc", 0, u"/dir/a.doc", kUriRelative, 0, 0, -1, kAbsent, u"dir/a.doc", kAbsent, kAbsent},
      {u"//host/x", 0, u"//host/x", kUriRelative, 0, 0, -1, u"host", u"x", kAbsent, kAbsent},
      {u"1abc:x", 0, u"1abc:x", kUriRelative, 0, 0, -1, kAbsent, u"1abc:x", kAbsent, kAbsent},
      {u"a.doc", 1, u"a.doc", kUriNone, 0, 0, -1, kAbsent, kAbsent, kAbsent, kAbsent},
      {u"a#", 0, u"a", kUriRelative, 0, 0, -1, kAbsent, u"a", kAbsent, kAbsent},
      {u"a?", 0, u"a", kUriRelative, 0, 0, -1, kAbsent, u"a", kAbsent, kAbsent},
      {u"a?#f", 0, u"a?#f", kUriRelative, 0, 0, -1, kAbsent, u"a", u"", u"f"},
      {u"a?b?c", 0, u"a?b?c", kUriRelative, 0, 0, -1, kAbsent, u"a", u"b?c", kAbsent},
      {u"#", 0, u"", kUriNone, 0, 0, -1, kAbsent, kAbsent, kAbsent, kAbsent},
      {u"", 0, u"", kUriNone, 0, 0, -1, kAbsent, kAbsent, kAbsent, kAbsent},
      // Flags of the text.
      {u"a b%zz%41\u00E9", 0, u"a b%zz%41\u00E9", kUriRelative, 0,
       kUriHasControl | kUriHasNonAscii | kUriHasBadEscape | kUriHasEscape, -1, kAbsent, u"a b%zz%41\u00E9", kAbsent,
       kAbsent},
      {u"x%4", 0, u"x%4", kUriRelative, 0, kUriHasBadEscape, -1, kAbsent, u"x%4", kAbsent, kAbsent},
  };
  for (const ParseCase& c : cases) {
    // The trace shows the text as given, since s is rewritten by the parse.
    SCOPED_TRACE(platform::ToUtf8(c.text) + " options " + std::to_string(c.options));
    std::u16string s = c.text;
    URI_PARTS p;
    // All positions refer to the rewritten text, so the components below are cut from s and not
    // from c.text.
    ParseUri(s, p, c.options);
    EXPECT_EQ(s, c.parsed);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.file_kind, c.file_kind);
    EXPECT_EQ(p.flags, c.flags);
    EXPECT_EQ(p.scheme_index, c.scheme_index);
    EXPECT_EQ(p.length, static_cast<std::int32_t>(s.size()));
    // For a text of no kind the component columns are not compared.
    if (c.kind == kUriNone) continue;
    EXPECT_EQ(Authority(s, p), c.authority);
    EXPECT_EQ(Path(s, p), c.path);
    EXPECT_EQ(Query(s, p), c.query);
    EXPECT_EQ(Fragment(s, p), c.fragment);
    // The path ends where the query's "?" or the fragment's "#" stands.
    const std::int32_t end = p.query_start ? p.query_start - 1 : p.fragment_start ? p.fragment_start - 1 : p.length;
    // This holds for an empty path too: in "C:\\#f" the fragment starts at 4, so the path ends at
    // 3, which is also where it starts.
    EXPECT_EQ(p.path_end, end);
  }
}

// A drive letter is reported like a scheme of length 1 with a colon, although the kind is a drive
// path; its path starts behind "D:" and the separator, at 3.
TEST(ParseUri, DriveLettersSchemesAndPorts) {
  std::u16string drive = u"D:\\x";
  URI_PARTS p;
  ParseUri(drive, p, 0);
  EXPECT_EQ(p.has_colon, 1);
  EXPECT_EQ(p.scheme_length, 1);
  EXPECT_EQ(p.path_start, 3);

  struct PortCase {
    const char16_t* text;
    std::int32_t user_info_end;
    std::int32_t port_length;
    std::int32_t port;
  };
  const PortCase cases[] = {
      {u"HTTP://user@Host:8080/p?q#f", 12, 4, 8080},
      {u"http://host/", 0, 0, 0},
      {u"http://host:/", 0, 0, 0},
      {u"https://[::1]:443/", 0, 3, 443},
      {u"https://[::1]/", 0, 0, 0},
      {u"http://a@b@c:1x/", 9, 2, 1},
      {u"http://host:99999999999/", 0, 11, INT32_MAX},
  };
  for (const PortCase& c : cases) {
    std::u16string s = c.text;
    // The same URI_PARTS serves every row, so a parse must reset what the last one set: after port
    // 8080 the next row expects 0.
    ParseUri(s, p, 0);
    EXPECT_EQ(p.scheme_length, s.find(u':')) << platform::ToUtf8(c.text);
    EXPECT_EQ(p.user_info_end, c.user_info_end) << platform::ToUtf8(c.text);
    EXPECT_EQ(p.port_length, c.port_length) << platform::ToUtf8(c.text);
    EXPECT_EQ(p.port, c.port) << platform::ToUtf8(c.text);
  }

  // With option 0x1, a URI without a path gets its path start at the
  // authority.
  std::u16string host = u"http://host?q";
  ParseUri(host, p, kUriAbsoluteFolder);
  // The query goes too, as only the part up to the folder is kept.
  EXPECT_EQ(host, u"http://host");
  EXPECT_EQ(p.path_start, p.authority_start);
  EXPECT_EQ(p.path_length, 0);
}

// One character beyond the limit is enough for kind none, and the text is neither cut nor changed
// in length.
TEST(ParseUri, OverlongTextsAreOfNoKind) {
  std::u16string s(kMaxUriLength + 1, u'a');
  URI_PARTS p;
  ParseUri(s, p, 0);
  EXPECT_EQ(p.kind, kUriNone);
  EXPECT_EQ(s.size(), kMaxUriLength + 1);
}

struct UnescapeCase {
  const char16_t* text;
  // A string and not a pointer, because "%00" decodes to a null character, at which a plain
  // literal would seem to end.
  std::u16string unescaped;
};

// Adjacent escapes form a run that is decoded as a whole. If all its bytes are valid UTF-8 it
// becomes those characters; otherwise each byte becomes one unit, even the part that was valid:
// "%C3%A4%E4" gives three units. An ordinary character ends a run, so in "%C3%A4x%E4" the first
// run still decodes as UTF-8. A "%" without two hex digits stays, and the scan goes on right
// behind it, so "%%41" gives "%A".
TEST(UnescapeUri, DecodesUtf8RunsAndSingleUnitsOtherwise) {
  using namespace std::literals;
  const UnescapeCase cases[] = {
      {u"a%20b%2", u"a b%2"},
      {u"%", u"%"},
      {u"%4", u"%4"},
      {u"100%", u"100%"},
      {u"%41%4a%4A", u"AJJ"},
      {u"%zz%41", u"%zzA"},
      {u"%%41", u"%A"},
      {u"%00", u"\0"s},
      // Runs that are UTF-8.
      {u"%C3%A4", u"\u00E4"},
      {u"caf%C3%A9%20x", u"caf\u00E9 x"},
      {u"%E2%82%AC", u"\u20AC"},
      {u"%F0%9F%98%80", u"\U0001F600"},
      {u"%C3%A4x%E4", u"\u00E4x\u00E4"},  // two runs, each on its own
      // Runs that are not: one unit per escape.
      {u"%E4", u"\u00E4"},
      {u"%C3%A4%E4", u"\u00C3\u00A4\u00E4"},
      {u"%E2%82", u"\u00E2\u0082"},
      {u"%C0%80", u"\u00C0\u0080"},              // overlong
      {u"%ED%A0%80", u"\u00ED\u00A0\u0080"},     // a surrogate
      {u"%F4%90%80%80", u"\u00F4\u0090\u0080\u0080"},  // beyond U+10FFFF
      {u"%80", u"\u0080"},
      {u"%FF%FE", u"\u00FF\u00FE"},
  };
  for (const UnescapeCase& c : cases) {
    std::u16string s = c.text;
    UnescapeUri(s);
    EXPECT_EQ(s, c.unescaped) << platform::ToUtf8(c.text);
  }
}

// Both paths come back with forward slashes because the text is parsed, and thereby rewritten,
// even if it holds no escape to undo.
TEST(UnescapeUri, OnlyWhenEscapedParsesFirst) {
  std::u16string escaped = u"C:\\My%20Docs\\a.doc";
  UnescapeUriIfEscaped(escaped);
  EXPECT_EQ(escaped, u"C:/My Docs/a.doc");
  std::u16string plain = u"C:\\My Docs";
  UnescapeUriIfEscaped(plain);
  EXPECT_EQ(plain, u"C:/My Docs");
  std::u16string bad = u"100%";
  UnescapeUriIfEscaped(bad);
  EXPECT_EQ(bad, u"100%");
}

}  // namespace

namespace {

// Every component that ParseUri reports lies within the text.
void ExpectPartsWithin(const std::u16string& s, const URI_PARTS& p) {
  // Negative values are ruled out before the casts, which would turn them into huge ones, and the
  // sum is formed in size_t so that it cannot overflow 32 bits.
  const auto within = [&](std::int32_t start, std::int32_t length) {
    return start >= 0 && length >= 0 && static_cast<std::size_t>(start) + static_cast<std::size_t>(length) <= s.size();
  };
  // A failed ASSERT leaves only this helper; the caller needs ASSERT_NO_FATAL_FAILURE to end the
  // test as well.
  ASSERT_EQ(p.length, static_cast<std::int32_t>(s.size()));
  ASSERT_TRUE(within(0, p.path_end));
  if (p.kind == kUriNone) return;
  ASSERT_TRUE(within(p.path_start, p.path_length));
  // The path must stop before the query or fragment and not merely lie within the text.
  ASSERT_LE(p.path_start + p.path_length, p.path_end);
  // The + 1 is the same step over the slash as in Authority.
  ASSERT_TRUE(!p.authority_start || within(p.authority_start + 1, p.authority_length));
  ASSERT_TRUE(!p.query_start || within(p.query_start, p.query_length));
  ASSERT_TRUE(!p.fragment_start || within(p.fragment_start, p.fragment_length));
  ASSERT_TRUE(within(0, p.scheme_length));
  ASSERT_TRUE(within(0, p.user_info_end));
}

TEST(ParseUri, RandomTextsKeepTheirPartsWithinThem) {
  // The fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 random(11);
  // Mostly characters that steer the parser: separators, drive and scheme colons, escapes,
  // brackets and one letter outside ASCII.
  const char16_t alphabet[] = u"aCf:/\\?#%4@|.[]1 \u00E9";
  const std::size_t letters = std::char_traits<char16_t>::length(alphabet);
  // Seven option sets taken by round % 7 share no factor with the 2 and 3 used for the prefixes,
  // so each set meets both prefixes and plain texts.
  const unsigned options[] = {0, 1, 2, 3, 0x10, 0x11, 0x13};
  CFLinkBases bases;
  HOST_DOC_INFO_RECORD info;
  // With a folder and a web address as bases, absolute targets take the way into the folder and
  // relative ones are merged with the address.
  bases.SetDocumentBase({u"D:\\Out", u"http://h/d", u""}, u"", info);
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 15, so empty texts occur as well.
    std::u16string s(random() % 16, u' ');
    for (char16_t& c : s) c = alphabet[random() % letters];
    if (round % 3 == 0) s.insert(0, round % 2 ? u"file:///" : u"http://");
    // Kept because ParseUri changes s, while the two later calls and the failure message need the
    // text as it was made.
    const std::u16string original = s;
    URI_PARTS p;
    ParseUri(s, p, options[round % 7]);
    ASSERT_NO_FATAL_FAILURE(ExpectPartsWithin(s, p)) << platform::ToUtf8(original);
    std::u16string target = original;
    const int length = bases.ResolveTarget(target, round % 2 ? 0x40 : 0x10);
    ASSERT_EQ(length, static_cast<int>(target.size()));
    std::u16string escaped = original;
    UnescapeUri(escaped);
    // Decoding never lengthens a text: an escape of three characters yields at most one unit, and
    // the twelve characters of "%F0%9F%98%80" yield two.
    ASSERT_LE(escaped.size(), original.size());
  }
}

}  // namespace

// The string pool, the document information builders and their reader.
#include "foundation/hostblock/doc_info.h"

#include <gtest/gtest.h>

#include "foundation/hostblock/string_pool.h"
#include "platform/global_memory.h"
#include "support/host_block_fixtures.h"

namespace {

using fixtures::CodeOf;

// Ids count from 1 in order of first insertion. Two one-letter strings, each with a terminator,
// take 2 * 2 * 2 = 8 bytes.
TEST(StringPool, InternsByCodeUnitAndCountsBlockBytes) {
  CFStringPool pool;
  EXPECT_EQ(pool.Add(u"A"), 1u);
  EXPECT_EQ(pool.Add(u"a"), 2u);
  EXPECT_EQ(pool.Add(u"A"), 1u);
  EXPECT_EQ(pool.TotalBytes(), 8u);
  // Empty and null input both give id 0 and add no entry, so the count stays 2.
  EXPECT_EQ(pool.Add(u""), 0u);
  EXPECT_EQ(pool.AddChars(nullptr, 5), 0u);
  EXPECT_EQ(pool.Count(), 2u);
  // Many strings in scrambled order, prefixes included, each found again.
  std::vector<std::u16string> words;
  // The length repeats every 7 steps and the letter every 26, so the words repeat after 182: word
  // 182 equals word 0. The 300 additions therefore cover both new strings and repeats.
  for (int i = 0; i < 300; ++i)
    words.push_back(std::u16string(static_cast<std::size_t>(i % 7 + 1), char16_t(u'a' + (i * 37) % 26)));
  for (const std::u16string& w : words) pool.Add(w);
  for (const std::u16string& w : words) EXPECT_EQ(pool.String(pool.Add(w)), w);
  const char16_t chars[] = u"ab";
  EXPECT_EQ(pool.String(pool.AddChars(chars, 2)), u"ab");

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pool.TotalBytes()));
  CFByteWriter out(bytes.data(), bytes.size());
  pool.WriteStrings(out);
  out.Finish();
  // Strings are written in id order, each followed by its terminator: "A" at 0, its zero at 2, "a"
  // at 4.
  EXPECT_EQ(le::U16(bytes.data(), 0), u'A');
  EXPECT_EQ(le::U16(bytes.data(), 2), 0);
  EXPECT_EQ(le::U16(bytes.data(), 4), u'a');
}

TEST(DocInfo, TitleAndPathKeepTheirByteCountsAndTheTotal) {
  HOST_DOC_INFO_RECORD info;
  EXPECT_EQ(info.total_size, 48u);
  SetDocInfoTitle(info, u"Sixsix");
  // Six units and a terminator make 7 * 2 = 14 bytes. An empty title takes no bytes at all, not
  // even a terminator, so the total falls back by 14.
  EXPECT_EQ(info.Header().TitleBytes(), 14);
  const std::uint32_t with_title = info.total_size;
  SetDocInfoTitle(info, u"");
  EXPECT_EQ(info.Header().TitleBytes(), 0);
  EXPECT_EQ(info.total_size, with_title - 14);
  // A title longer than its 16-bit byte count can say is cut.
  SetDocInfoPath(info, std::u16string(40000, u'p'));
  // 32766 units and a terminator take 65534 bytes; one unit more would need 65536, which does not
  // fit in 16 bits.
  EXPECT_EQ(info.path.size(), 32766u);
  EXPECT_EQ(info.Header().PathBytes(), 65534);
}

TEST(DocInfo, StylesAndStringsReplaceWhatWasThere) {
  HOST_DOC_INFO_RECORD info;
  CFByteBuffer styles;
  AppendStyleRecord(styles, u"Normal");
  SetDocInfoStyles(info, 1, styles);
  EXPECT_EQ(info.total_size, 48u + 288u);
  EXPECT_EQ(info.styles.Data(), styles.Data());  // shared, not copied
  // A count of 0 drops the style bytes from the total even though a filled buffer is passed.
  SetDocInfoStyles(info, 0, styles);
  EXPECT_EQ(info.total_size, 48u);
  EXPECT_EQ(info.Header().StyleCount(), 0);
  // Too many styles are refused with code 9, whereas too many strings, further down, are cut to
  // 65535.
  EXPECT_EQ(CodeOf([&] { SetDocInfoStyles(info, 70000, styles); }), 9);

  SetDocInfoStrings(info, {u"one", u"three"}, 100);
  EXPECT_EQ(info.Header().StringCount(), 2);
  // "one" takes 8 bytes and "three" 12, terminators included; 48 + 20 gives the total of 68.
  EXPECT_EQ(info.Header().StringBytes(), 20u);
  EXPECT_EQ(info.strings.Size(), 20u);
  EXPECT_EQ(info.total_size, 68u);
  SetDocInfoStrings(info, {});
  EXPECT_EQ(info.total_size, 48u);
  EXPECT_EQ(info.Header().StringCount(), 0);
  // No more strings than 16-bit ids can name.
  SetDocInfoStrings(info, std::vector<std::u16string>(70000, u"s"));
  EXPECT_EQ(info.Header().StringCount(), 65535);
  EXPECT_EQ(info.Header().StringBytes(), 65535u * 4);
}

TEST(DocInfo, WrittenRecordReadsBack) {
  HOST_DOC_INFO_RECORD info;
  info.Header().SetPageWidth(11906);
  info.Header().SetLeftMargin(-1);
  SetDocInfoTitle(info, u"Title");
  SetDocInfoPath(info, u"/tmp/x.docx");
  CFByteBuffer styles;
  AppendStyleRecord(styles, u"Normal").SetKind(kStyleParagraph);
  AppendStyleRecord(styles, u"Emphasis").SetKind(kStyleCharacter);
  SetDocInfoStyles(info, 2, styles);
  SetDocInfoStrings(info, {u"x", u"yz"});

  // Room for a leading word, the size word, the record and a trailing 16-bit marker. WriteDocInfo
  // writes the size word itself, but ReadDocInfo consumes both words, so the leading one has to be
  // put first.
  std::vector<std::uint8_t> bytes(8 + info.total_size + 2);
  CFByteWriter out(bytes.data(), bytes.size());
  out.PutU32(0);
  WriteDocInfo(info, out);
  out.PutU16(7);
  out.Finish();

  for (const unsigned version : {1500u, 1400u}) {
    CFByteReader in(bytes.data(), bytes.size());
    HOST_DOC_INFO_CONTENT content;
    ReadDocInfo(in, version, &content);
    EXPECT_TRUE(content.usable);
    EXPECT_EQ(content.size, info.total_size);
    EXPECT_EQ(content.header.PageWidth(), 11906u);
    EXPECT_EQ(content.header.LeftMargin(), -1);
    EXPECT_EQ(content.title, u"Title");
    EXPECT_EQ(content.path, u"/tmp/x.docx");
    EXPECT_EQ(content.style_names, (std::vector<std::u16string>{u"Normal", u"Emphasis"}));
    EXPECT_EQ(content.styles[1].Kind(), kStyleCharacter);
    // The string list is read from version 1500 on.
    const std::vector<std::u16string> strings = {u"x", u"yz"};
    EXPECT_EQ(content.strings.size(), version >= 1500 ? 2u : 0u);
    if (version >= 1500) {
      EXPECT_EQ(content.strings, strings);
    }
    // Finding the marker shows that the reader ends just behind the record in both versions, even
    // at 1400 where the string list is left unread.
    EXPECT_EQ(in.U16(), 7);
  }
}

TEST(DocInfo, RecordsOfSizeZeroOrUnusableAreSkipped) {
  HOST_DOC_INFO_RECORD empty;
  empty.total_size = 0;
  std::uint8_t bytes[8 + 48 + 2] = {};
  CFByteWriter out(bytes, 4 + 4);
  out.PutU32(0);
  WriteDocInfo(empty, out);  // only the size word
  out.Finish();
  le::PutU16(bytes, 8, 3);  // the page-format count follows at once
  CFByteReader in(bytes, 10);
  HOST_DOC_INFO_CONTENT content;
  ReadDocInfo(in, 1800, &content);
  EXPECT_EQ(content.size, 0u);
  EXPECT_FALSE(content.usable);
  // Reading 3 here shows that a zero size makes the reader skip no header bytes.
  EXPECT_EQ(in.U16(), 3);

  // A header size below 48, or title and path bytes beyond the record.
  for (const std::size_t field : {8u, 8u + 28u}) {
    std::uint8_t record[8 + 48] = {};
    le::PutU32(record, 4, 48);
    le::PutU16(record, 8, 48);
    // Either the header size drops from 48 to 40, or a byte count of 2 asks for 48 + 2 bytes in a
    // 48-byte record.
    le::PutU16(record, field, field == 8 ? 40 : 2);
    CFByteReader r(record, sizeof record);
    ReadDocInfo(r, 1800, &content);
    EXPECT_FALSE(content.usable) << field;
    // An unusable record raises no error; the reader still passes over its full stated size, so
    // whatever follows can be read.
    EXPECT_EQ(r.Remaining(), 0u);
  }
}

TEST(DocInfo, StringsAndStylesPastTheRecordGiveNine) {
  HOST_DOC_INFO_RECORD info;
  SetDocInfoTitle(info, u"T");
  SetDocInfoStrings(info, {u"abc"});
  std::vector<std::uint8_t> bytes(8 + info.total_size);
  CFByteWriter out(bytes.data(), bytes.size());
  out.PutU32(0);
  WriteDocInfo(info, out);
  // Replaces one 16-bit value in a fresh copy, so that each expected code stems from a single
  // change.
  auto code = [&](std::size_t at, std::uint16_t value) {
    std::vector<std::uint8_t> changed = bytes;
    le::PutU16(changed.data(), at, value);
    CFByteReader in(changed.data(), changed.size());
    HOST_DOC_INFO_CONTENT content;
    return CodeOf([&] { ReadDocInfo(in, 1800, &content); });
  };
  // The first word is already 0, so this is the unchanged record and shows that it reads without
  // error.
  EXPECT_EQ(code(0, 0), 0);
  EXPECT_EQ(code(8 + 36, 2), 9);             // a second string that is not there
  EXPECT_EQ(code(8 + 38, 200), 9);           // string bytes past the record
  EXPECT_EQ(code(8 + 32, 1), 9);             // a style record that is not there
  EXPECT_EQ(code(8 + 48, u'x'), 0);          // the title's first unit
  EXPECT_EQ(code(8 + 50, u'x'), 9);          // the title's terminator
  // The title "T" takes 4 bytes after the 48-byte header; "abc" then puts its terminator 6 bytes
  // further on.
  EXPECT_EQ(code(8 + 48 + 4 + 6, u'x'), 9);  // the last string's terminator
}

TEST(DocInfo, TitleToGlobal) {
  HOST_DOC_INFO_RECORD info;
  // Starts as a non-null value, so the null below shows that the call set it. Having no title
  // counts as success.
  HGLOBAL handle = reinterpret_cast<HGLOBAL>(1);
  EXPECT_TRUE(DocInfoTitleToGlobal(info, &handle));
  EXPECT_EQ(handle, nullptr);
  SetDocInfoTitle(info, u"Report");
  ASSERT_TRUE(DocInfoTitleToGlobal(info, &handle));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(platform::GlobalSize(handle), 14u);
  const auto* p = static_cast<const std::uint8_t*>(platform::GlobalLock(handle));
  EXPECT_EQ(le::U16(p, 0), u'R');
  EXPECT_EQ(le::U16(p, 12), 0);
  platform::GlobalUnlock(handle);
  // The one unlock above must bring the count to zero, which means the handle was returned
  // unlocked. The caller then frees it.
  EXPECT_EQ(platform::GlobalFlags(handle) & GMEM_LOCKCOUNT, 0u);
  platform::GlobalFree(handle);
}

}  // namespace

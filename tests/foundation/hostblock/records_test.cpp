// The record views and value types: offsets, interning by bytes, and the
// writers of mark entries, OLE data and style records.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/hostblock/char_format.h"
#include "foundation/hostblock/mark_entry.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/hostblock/para_format.h"
#include "foundation/hostblock/style_record.h"
#include "foundation/hostblock/table_records.h"
#include "support/host_block_fixtures.h"

namespace {

using fixtures::CodeOf;

TEST(Records, FieldsLandAtTheirOffsets) {
  std::uint8_t bytes[80] = {};
  HOST_RUN run(bytes);
  run.SetTextColour(0x11223344);
  run.SetMarkKind(7);
  EXPECT_EQ(le::U32(bytes, 8), 0x11223344u);
  EXPECT_EQ(bytes[15], 7);

  std::memset(bytes, 0, sizeof bytes);
  HOST_LIST_DESCRIPTOR list(bytes);
  list.SetListFlags(0x0102);  // unaligned fields
  list.SetNumber(0x0304);
  list.SetBulletHeight(-1);
  EXPECT_EQ(bytes[5], 0x02);
  EXPECT_EQ(bytes[7], 0x04);
  EXPECT_EQ(le::U16(bytes, 14), 0xFFFF);

  // A read-only view over the same bytes, and a writable view turned into one.
  const HOST_LIST_DESCRIPTOR<const std::uint8_t> reader(list);
  EXPECT_EQ(reader.Number(), 0x0304);
}

TEST(Records, PoolIdsThatDoNotFitSixteenBitsBecomeZero) {
  std::uint8_t bytes[60] = {};
  HOST_LIST_DESCRIPTOR list(bytes);
  list.SetPrefixStringId(65535);
  list.SetSuffixStringId(65536);
  EXPECT_EQ(list.PrefixString(), 65535);
  EXPECT_EQ(list.SuffixString(), 0);
  HOST_ANCHORED_OBJECT object(bytes);
  object.SetNameIdFromPool(70000);
  EXPECT_EQ(object.NameId(), 0);
}

TEST(Records, FontEntriesCompareAllTheirBytes) {
  FONT_ENTRY a = fixtures::Font("Arial", -240);
  FONT_ENTRY b = a;
  EXPECT_EQ(a, b);
  b.Extension().SetWideFace(u"Arial Narrow");
  EXPECT_NE(a, b);
  // The faces are cut to 31 characters and padded with NULs.
  a.Format().SetFace(std::string(40, 'x'));
  EXPECT_EQ(a.Format().Face(), std::string(31, 'x'));
  a.Format().SetFace("ab");
  EXPECT_EQ(a.RecordBytes()[18 + 2], 0);
  EXPECT_EQ(a.RecordBytes()[18 + 31], 0);
  // Without an extension the wide half stays zero.
  const FONT_ENTRY only = FONT_ENTRY::FromBlock(a.RecordBytes(), nullptr);
  EXPECT_EQ(only.Format().Face(), "ab");
  EXPECT_EQ(only.Extension().WideFace(), u"");
}

TEST(Records, CellFormatsAreRebuiltFromTheirTwoPieces) {
  HOST_CELL_FORMAT format = HOST_CELL_FORMAT::NewCell(1600);
  EXPECT_EQ(format.Shading(), kAutoBackground);
  EXPECT_EQ(format.RowFlags(), kRowMayBreak | kRowNotHeader);
  EXPECT_EQ(HOST_CELL_FORMAT::NewCell(1500).RowFlags(), kRowMayBreak);
  format.SetBorderColour(kSideBottom, 0x0000FF);
  EXPECT_EQ(le::U32(format.RecordBytes(), 44), 0x0000FFu);
  // Without the tail section the colours read as automatic.
  const HOST_CELL_FORMAT prefix_only = HOST_CELL_FORMAT::FromBlock(format.RecordBytes(), nullptr);
  EXPECT_EQ(prefix_only.BorderColour(kSideBottom), kAutoLineColour);
  EXPECT_EQ(HOST_CELL_FORMAT::FromBlock(format.RecordBytes(), format.RecordBytes() + 28), format);
  EXPECT_NE(prefix_only, format);
}

TEST(Records, TableRecordSizes) {
  EXPECT_EQ(HOST_TABLE<const std::uint8_t>::SizeFor(1, 3), 12u + 54u);
  EXPECT_EQ(HOST_TABLE<const std::uint8_t>::SizeFor(65535, 65535), 12u + 18ull * 65535 * 65535);
}

TEST(Records, TabStopsEndAtTheFirstFreeSlotOrAfterARightMarginStop) {
  std::uint8_t bytes[62] = {};
  HOST_PARA_FORMAT format(bytes);
  for (unsigned k = 0; k < kTabStopCount; ++k) format.SetTabStop(k, kTabLeft, kTabFree);
  EXPECT_EQ(format.TabStopsInUse(), 0u);
  format.SetTabStop(0, kTabRightMargin, kTabFree);  // kind 5 counts even at 0x7FFF
  EXPECT_EQ(format.TabStopsInUse(), 1u);
  format.SetTabStop(0, kTabLeft, 100);
  format.SetTabStop(1, kTabRightMargin, 0);
  format.SetTabStop(2, kTabLeft, 300);
  EXPECT_EQ(format.TabStopsInUse(), 2u);
}

TEST(Records, MarkEntries) {
  std::uint8_t bytes[64] = {};
  // A bookmark of five characters is 26 bytes.
  EXPECT_EQ(MarkEntrySize({u"Mark1"}), 26u);
  CFByteWriter out(bytes, 26 + 14);
  WriteMarkEntry(out, 3, kMarkBookmark, 0, {u"Mark1"});
  WriteMarkEntry(out, 4, kMarkPageNumber, 0x00030001, {});
  out.Finish();
  const MARK_ENTRY bookmark(static_cast<const std::uint8_t*>(bytes));
  EXPECT_EQ(bookmark.DataLength(), 12u);
  EXPECT_EQ(bookmark.RecordSize(), 26u);
  EXPECT_EQ(ReadMarkStrings(bookmark), std::vector<std::u16string>{u"Mark1"});
  const MARK_ENTRY page(static_cast<const std::uint8_t*>(bytes + 26));
  EXPECT_EQ(page.Value(), 0x00030001u);
  EXPECT_EQ(page.RecordSize(), 14u);

  // A field's keyword and arguments; data without the last terminator.
  std::uint8_t field[14 + 12] = {};
  CFByteWriter fw(field, sizeof field);
  WriteMarkEntry(fw, 1, kMarkHostField, 0, {u"PAGE", u""});
  const MARK_ENTRY entry(static_cast<const std::uint8_t*>(field));
  EXPECT_EQ(ReadMarkStrings(entry), (std::vector<std::u16string>{u"PAGE", u""}));
  le::PutU32(field, 10, 8);  // "PAGE" without its NUL
  EXPECT_EQ(CodeOf([&] { ReadMarkStrings(entry); }), 9);
  le::PutU32(field, 10, 11);  // an odd last byte is not read
  EXPECT_EQ(ReadMarkStrings(entry), std::vector<std::u16string>{u"PAGE"});
}

TEST(Records, OleDataAndItsRecognition) {
  const std::uint8_t storage[5] = {1, 2, 3, 4, 5};
  std::vector<std::uint8_t> data(static_cast<std::size_t>(OleDataSize(5)));
  EXPECT_EQ(data.size(), 5u + 58u);
  CFByteWriter out(data.data(), data.size());
  WriteOleData(out, 2, storage, 120, 60);
  out.Finish();
  const HOST_OLE_HEADER header(static_cast<const std::uint8_t*>(data.data()));
  EXPECT_EQ(header.Size(), 47u);
  EXPECT_EQ(le::U32(data.data(), 4), 0xFFFFu);
  EXPECT_EQ(header.ObjectNumber(), 2u);
  EXPECT_EQ(le::U32(data.data(), 20), 0x100u);
  EXPECT_EQ(le::U32(data.data(), 50 + 5), 120u);
  EXPECT_EQ(le::U32(data.data(), 54 + 5), 60u);
  const std::span<const std::uint8_t> found = OleStorageOf(data);
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[4], 5);

  // The host's own form: the word at 0 is the data size less 4.
  std::vector<std::uint8_t> host_form = data;
  le::PutU32(host_form.data(), 0, static_cast<std::uint32_t>(data.size() - 4));
  EXPECT_EQ(OleStorageOf(host_form).size(), 5u);

  // Data that are not this filter's object, or whose storage size runs past
  // the data, are not taken.
  auto with = [&](std::size_t at, std::uint32_t value) {
    std::vector<std::uint8_t> changed = data;
    le::PutU32(changed.data(), at, value);
    return OleStorageOf(changed).size();
  };
  EXPECT_EQ(with(0, 48), 0u);   // word at 0 neither form
  EXPECT_EQ(with(38, 47), 0u);  // storage not below the word at 0
  EXPECT_EQ(with(38, 4), 0u);   // the word at 0 is no longer n + 42
  std::vector<std::uint8_t> past = host_form;
  le::PutU32(past.data(), 38, 30);  // below the word at 0, but past the data
  EXPECT_EQ(OleStorageOf(past).size(), 0u);
  EXPECT_EQ(with(10, 0), 0u);  // another class name
  EXPECT_EQ(OleStorageOf(std::span(data).first(42)).size(), 0u);
}

TEST(Records, StyleRecordsCarryTheirNameAndAreCheckedWhenRead) {
  CFByteBuffer records;
  HOST_STYLE_RECORD style = AppendStyleRecord(records, u"Heading 1");
  style.SetKind(kStyleParagraph);
  style.SetBasedOn(1);
  EXPECT_EQ(style.NameBytes(), 20);
  EXPECT_EQ(style.Size(), 294u);
  AppendStyleRecord(records, u"Strong").SetStatedProperties(kStatesBold | kStatesColour);

  CFByteReader in(records.Data(), records.Size());
  std::u16string name;
  EXPECT_EQ(ReadStyleRecord(in, &name).BasedOn(), 1);
  EXPECT_EQ(name, u"Heading 1");
  EXPECT_EQ(ReadStyleRecord(in, &name).StatedProperties(), 0x84u);
  EXPECT_EQ(name, u"Strong");
  EXPECT_EQ(in.Remaining(), 0u);

  // A size below 274 + name bytes, a name without its NUL, a record past the end.
  auto read_code = [&](std::size_t at, std::uint32_t value, bool wide) {
    std::vector<std::uint8_t> bytes(records.Data(), records.Data() + 294);
    wide ? le::PutU32(bytes.data(), at, value) : le::PutU16(bytes.data(), at, static_cast<std::uint16_t>(value));
    CFByteReader r(bytes.data(), bytes.size());
    return CodeOf([&] { ReadStyleRecord(r, nullptr); });
  };
  EXPECT_EQ(read_code(0, 293, true), 9);
  EXPECT_EQ(read_code(0, 295, true), 9);
  EXPECT_EQ(read_code(292, 'x', false), 9);
  EXPECT_EQ(read_code(0, 294, true), 0);
}

}  // namespace

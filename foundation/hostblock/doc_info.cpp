/*
 * Keeps the document information of a host block in step with its byte counts, writes it out and
 * reads it back. The setters take an old part's bytes off total_size and add the new part's, so
 * the total equals header, title, path, styles and strings together. WriteDocInfo recomputes that
 * sum and refuses a record that breaks it. ReadDocInfo goes the other way, into a separate content
 * structure, and takes the parts in the order in which they are written.
 */
#include "foundation/hostblock/doc_info.h"

#include <algorithm>

#include "foundation/util/global_block.h"

namespace {

// That is 32766 units, or 65534 bytes with the terminator; one unit more would need 65536 and wrap
// to 0 in the 16-bit count.
constexpr std::size_t kMaxStringUnits = (0xFFFF - 2) / 2;  // 2 x length + 2 fits 16 bits
constexpr std::size_t kMaxListStrings = 0xFFFF;

std::uint32_t CheckedTotal(std::uint64_t total) {
  return CheckedSize32(total);
}

// Replaces one of the two strings and keeps its byte count and the total.
void SetDocInfoString(HOST_DOC_INFO_RECORD& info, std::u16string& field, std::u16string_view value,
                      std::uint16_t old_bytes, void (HOST_DOC_INFO<std::uint8_t>::*set_bytes)(std::uint16_t)) {
  value = value.substr(0, std::min(value.size(), kMaxStringUnits));
  // An empty string takes no bytes at all, not even a terminator; "abc" takes 8.
  const auto bytes = static_cast<std::uint16_t>(value.empty() ? 0 : 2 * value.size() + 2);
  if (info.total_size < old_bytes) ThrowFilterError(FILTER_INTERNAL);
  // Summed in 64 bits so that an overflow is seen. The steps that can throw come before the count
  // and total change, which keeps the record consistent on failure.
  const std::uint32_t total = CheckedTotal(static_cast<std::uint64_t>(info.total_size) - old_bytes + bytes);
  field.assign(value);
  HOST_DOC_INFO<std::uint8_t> header = info.Header();
  (header.*set_bytes)(bytes);
  info.total_size = total;
}

std::uint32_t StringBytesOf(std::u16string_view s) {
  return s.empty() ? 0 : static_cast<std::uint32_t>(2 * s.size() + 2);
}

// A NUL-terminated string within a field of `bytes` bytes; the reader moves
// past the field, or stays at its start when it is not a string.
void ReadStringField(CFByteReader& in, std::uint32_t bytes, std::u16string* out) {
  out->clear();
  if (bytes == 0) return;
  in.Require(bytes);
  // The string is read through a reader limited to the field, so the search for its terminator
  // cannot run into the next field. Bytes behind the terminator are skipped.
  CFByteReader field(in.Here(), bytes);
  field.ReadUtf16z(out);
  in.Skip(bytes);
}

}  // namespace

// A new record is the bare header, so the total starts at the header's size.
HOST_DOC_INFO_RECORD::HOST_DOC_INFO_RECORD() : total_size(HOST_DOC_INFO<std::uint8_t>::kSize) {
  Header().SetHeaderSize(HOST_DOC_INFO<std::uint8_t>::kSize);
}

void SetDocInfoTitle(HOST_DOC_INFO_RECORD& info, std::u16string_view title) {
  SetDocInfoString(info, info.title, title, info.Header().TitleBytes(), &HOST_DOC_INFO<std::uint8_t>::SetTitleBytes);
}

void SetDocInfoPath(HOST_DOC_INFO_RECORD& info, std::u16string_view path) {
  SetDocInfoString(info, info.path, path, info.Header().PathBytes(), &HOST_DOC_INFO<std::uint8_t>::SetPathBytes);
}

void SetDocInfoStyles(HOST_DOC_INFO_RECORD& info, std::uint32_t count, const CFByteBuffer& records) {
  if (count > 0xFFFF || info.total_size < info.styles.Size()) ThrowFilterError(FILTER_INTERNAL);
  // The old list goes first, along with its bytes and count. If the new total then overflows, the
  // record is left without styles but still adds up.
  info.total_size -= info.styles.Size();
  info.styles.Release();
  info.Header().SetStyleCount(0);
  if (count == 0 || records.Size() == 0) return;
  const std::uint32_t total = CheckedTotal(static_cast<std::uint64_t>(info.total_size) + records.Size());
  info.styles.Share(records);
  info.Header().SetStyleCount(static_cast<std::uint16_t>(count));
  info.total_size = total;
}

void SetDocInfoStrings(HOST_DOC_INFO_RECORD& info, const std::vector<std::u16string>& strings, std::uint32_t size) {
  // The count field has 16 bits, so strings beyond the first 65535 are dropped.
  const std::size_t count = std::min(strings.size(), kMaxListStrings);
  std::uint64_t exact = 0;
  // Unlike the title, an empty list string still costs its terminator: "ab" and "" take 6 + 2 = 8
  // bytes.
  for (std::size_t i = 0; i < count; ++i) exact += 2 * static_cast<std::uint64_t>(strings[i].size()) + 2;
  const std::uint32_t bytes = CheckedTotal(exact);
  CFByteBuffer list;
  if (bytes != 0) {
    // The caller's `size` can only enlarge this first sizing; the list kept is cut to the exact
    // byte count.
    list.Resize(std::max(size, bytes));
    list.Resize(bytes);
    CFByteWriter out(list.Data(), bytes);
    for (std::size_t i = 0; i < count; ++i) out.PutUtf16(strings[i], true);
    out.Finish();
  }
  HOST_DOC_INFO<std::uint8_t> header = info.Header();
  if (info.total_size < header.StringBytes()) ThrowFilterError(FILTER_INTERNAL);
  const std::uint32_t total = CheckedTotal(static_cast<std::uint64_t>(info.total_size) - header.StringBytes() + bytes);
  // The new list and total are ready by now, so an overflow or failed allocation above leaves the
  // old strings in place.
  info.strings.Release();
  header.SetStringCount(0);
  header.SetStringBytes(0);
  info.total_size = total;
  if (bytes == 0) return;
  header.SetStringCount(static_cast<std::uint16_t>(count));
  header.SetStringBytes(bytes);
  info.strings.MoveFrom(list);
}

void ShareDocInfoLists(HOST_DOC_INFO_RECORD& info, const HOST_DOC_INFO_RECORD& from) {
  SetDocInfoStyles(info, from.Header().StyleCount(), from.styles);
  // Storing an empty list takes the old strings out of the total first. With a total of 500 that
  // includes 100 string bytes, it drops to 400, and sharing 60 bytes makes it 460.
  SetDocInfoStrings(info, {});
  const std::uint32_t bytes = from.strings.Size();
  if (bytes == 0) return;
  info.total_size = CheckedTotal(static_cast<std::uint64_t>(info.total_size) + bytes);
  info.strings.Share(from.strings);
  info.Header().SetStringCount(from.Header().StringCount());
  info.Header().SetStringBytes(bytes);
}

void WriteDocInfo(const HOST_DOC_INFO_RECORD& info, CFByteWriter& out) {
  out.PutU32(info.total_size);
  if (info.total_size == 0) return;
  const HOST_DOC_INFO<const std::uint8_t> header = info.Header();
  const std::uint64_t expected = static_cast<std::uint64_t>(HOST_DOC_INFO<const std::uint8_t>::kSize) +
                                 header.TitleBytes() + header.PathBytes() + info.styles.Size() + info.strings.Size();
  // Each count in the header must also match the string or buffer it describes, since a reader
  // finds the parts by these counts alone.
  if (expected != info.total_size || header.TitleBytes() != StringBytesOf(info.title) ||
      header.PathBytes() != StringBytesOf(info.path) || header.StringBytes() != info.strings.Size())
    ThrowFilterError(FILTER_INTERNAL);
  out.PutBytes(info.header.RecordBytes(), HOST_DOC_INFO<const std::uint8_t>::kSize);
  if (!info.title.empty()) out.PutUtf16(info.title, true);
  if (!info.path.empty()) out.PutUtf16(info.path, true);
  out.PutBytes(info.styles.Data(), info.styles.Size());
  out.PutBytes(info.strings.Data(), info.strings.Size());
}

// A null handle with true means that there is no title; with false, that the copy failed. No
// exception leaves this function.
bool DocInfoTitleToGlobal(const HOST_DOC_INFO_RECORD& info, HGLOBAL* out) {
  *out = nullptr;
  if (info.title.empty()) return true;
  try {
    CFGlobalBlock block;
    const std::size_t bytes = 2 * info.title.size() + 2;
    block.Alloc(bytes, GHND);
    CFByteWriter writer(static_cast<std::uint8_t*>(block.Lock()), bytes);
    writer.PutUtf16(info.title, true);
    *out = block.HandOver();
    return true;
  } catch (...) {
    return false;
  }
}

void ReadDocInfo(CFByteReader& in, unsigned host_version, HOST_DOC_INFO_CONTENT* out) {
  using Header = HOST_DOC_INFO<const std::uint8_t>;
  *out = HOST_DOC_INFO_CONTENT();
  in.U32();  // reserved
  const std::size_t start = in.Offset();
  out->size = in.U32();
  in.Require(out->size);
  const std::uint8_t* info = in.Here();
  // Parsing runs on a reader of its own that ends with the declared size, so wrong counts inside
  // cannot reach the data behind it.
  CFByteReader body(info, out->size);
  if (out->size >= Header::kSize) out->header = Header(info);
  const Header header = out->header;
  // An unusable header is no error: the lists stay empty and the whole body is skipped. The sum is
  // taken in 64 bits so that a huge header size cannot wrap and pass.
  out->usable = header && header.HeaderSize() >= Header::kSize &&
                static_cast<std::uint64_t>(header.HeaderSize()) + header.TitleBytes() + header.PathBytes() <= out->size;
  try {
    if (out->usable) {
      // Goes by the stored header size, so a header longer than the known one is passed over
      // whole.
      body.Skip(header.HeaderSize());
      ReadStringField(body, header.TitleBytes(), &out->title);
      ReadStringField(body, header.PathBytes(), &out->path);
      // The count comes from the input, so the reservation is capped by the number of records the
      // remaining bytes could hold.
      const std::size_t most =
          std::min<std::size_t>(header.StyleCount(), body.Remaining() / HOST_STYLE_RECORD<const std::uint8_t>::kSize);
      out->styles.reserve(most);
      out->style_names.reserve(most);
      for (unsigned i = 0; i < header.StyleCount(); ++i) {
        // The name's slot is added first because ReadStyleRecord fills it; name i belongs to style
        // i.
        out->style_names.emplace_back();
        out->styles.push_back(ReadStyleRecord(body, &out->style_names.back()));
      }
      if (host_version >= 1500 && header.StringCount() != 0) {
        body.Require(header.StringBytes());
        CFByteReader list(body.Here(), header.StringBytes());
        // Every string needs at least its 2-byte terminator. A count of 10 in 12 bytes gives room
        // for 6 and fails, without 10 slots being allocated.
        out->strings.resize(std::min<std::size_t>(header.StringCount(), list.Size() / 2));
        if (out->strings.size() < header.StringCount()) ThrowFilterError(FILTER_INTERNAL);
        for (std::u16string& s : out->strings) list.ReadUtf16z(&s);
        body.Skip(header.StringBytes());
      }
    }
  } catch (const CFError&) {
    // Leaves the caller's reader where parsing stopped: past the 4-byte size word plus the body's
    // offset, so 100 + 4 + 40 = 144. A failure inside the string list counts as the list's start.
    in.Seek(start + 4 + body.Offset());
    throw;
  }
  // `in` has stayed at the body's start, so this lands right behind it, however much was parsed.
  in.Skip(out->size);
}

// Paths and URIs.
#include "foundation/package/uri.h"

#include <algorithm>
#include <climits>

#include "foundation/util/sorted_search.h"
#include "foundation/util/string_helpers.h"
#include "platform/unicode.h"

namespace {

constexpr std::size_t kNone = std::u16string::npos;

constexpr const char16_t* kSchemes[] = {u"file", u"http", u"https"};
constexpr std::size_t kLongestScheme = 5;

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSchemeChar(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.'; }
bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The byte of the escape at `at`, -1 when there is no "%" with two hex
// digits there.
int EscapeAt(std::u16string_view s, std::size_t at) {
  if (at + 2 >= s.size() || s[at] != u'%') return -1;
  const int high = HexValue(s[at + 1]);
  const int low = HexValue(s[at + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

void ReplaceBackslashes(std::u16string& s, std::size_t end) { std::replace(s.begin(), s.begin() + end, u'\\', u'/'); }

// The index of the scheme s[0, length) in the scheme table, compared in
// lower case.
std::int32_t SchemeIndex(std::u16string_view s, std::size_t length) {
  if (length > kLongestScheme) return -1;
  char16_t lower[kLongestScheme];
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = s[i];
    lower[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
  }
  return FindSortedStringN(lower, length, kSchemes, 3);
}

// Positions of a parse in progress, as size_t; 0 is "none" for the starts.
struct UriScan {
  std::size_t path_end = 0;
  std::size_t fragment = 0;
  std::size_t query = 0;
  std::size_t query_length = 0;
  std::size_t authority = 0;
  std::size_t authority_length = 0;
  std::size_t path = 0;
  std::size_t path_length = 0;

  // Inserts `c` at `at` (at or before the end of the path) and moves what
  // lies after it.
  void Insert(std::u16string& s, std::size_t at, char16_t c) {
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), c);
    ++path_end;
    if (fragment) ++fragment;
    if (query) ++query;
  }
};

// Step by step as ParseUri describes; false when the text is of kind none,
// with the parts filled as far as they got.
bool SplitUri(std::u16string& s, URI_PARTS& p, UriScan& u, unsigned options) {
  // The fragment.
  const std::size_t hash = s.find(u'#');
  u.path_end = s.size();
  if (hash != kNone) {
    if (hash + 1 == s.size()) {
      s.pop_back();
    } else {
      u.fragment = hash + 1;
    }
    u.path_end = hash;
  }
  if (s.empty()) return false;

  // Drive and UNC paths.
  if (u.path_end >= 2 && IsAsciiLetter(s[0]) && s[1] == u':') {
    p.kind = kUriDrivePath;
    p.has_colon = 1;
    p.scheme_length = 1;
    u.path = 3;
  } else if (u.path_end >= 2 && s[0] == u'\\' && s[1] == u'\\') {
    if (u.path_end < 3 || s[2] == u'\\' || s[2] == u'?') return false;
    p.kind = kUriUncPath;
    u.authority = 1;
  } else if (IsAsciiLetter(s[0])) {
    // A scheme: letters, digits, "+", "-" and "." up to a colon.
    std::size_t colon = 1;
    while (colon < s.size() && IsSchemeChar(s[colon])) ++colon;
    if (colon < s.size() && s[colon] == u':') {
      p.has_colon = 1;
      p.scheme_length = static_cast<std::int32_t>(colon);
      p.scheme_index = SchemeIndex(s, colon);
      if (p.scheme_index == kSchemeFile) p.flags |= kUriFileScheme;
      if (colon + 1 >= s.size() || s[colon + 1] != u'/') {
        if (options & kUriAbsoluteFolder) return false;
        p.flags |= kUriOpaque;
      }
      p.kind = kUriScheme;
    }
  }
  if (p.kind == kUriNone) {
    if (options & kUriAbsoluteFolder) return false;
    p.kind = kUriRelative;
  }

  // The query: after the first "?" before the fragment.
  const std::size_t question = s.find(u'?');
  if (question < u.path_end) {
    if (question + 1 == s.size()) {
      s.pop_back();
    } else {
      u.query = question + 1;
      u.query_length = (u.fragment ? u.fragment - 1 : s.size()) - u.query;
    }
    u.path_end = question;
  }
  if (p.kind != kUriScheme) ReplaceBackslashes(s, u.path_end);
  // A drive letter without a separator gets one; only those that were there
  // before have become "/".
  if (p.kind == kUriDrivePath && (u.path_end == 2 || !IsSeparator(s[2]))) u.Insert(s, 2, u'\\');

  // The authority and the start of the path.
  if (p.kind == kUriScheme || p.kind == kUriRelative) {
    const std::size_t at = p.kind == kUriScheme ? static_cast<std::size_t>(p.scheme_length) + 1 : 0;
    if (at + 1 < u.path_end && s[at] == u'/' && s[at + 1] == u'/') {
      u.authority = at + 1;
    } else if (at < u.path_end && s[at] == u'/') {
      u.path = at + 1;
    }
  }
  if (u.authority) {
    const std::size_t slash = s.find(u'/', u.authority + 1);
    if (slash < u.path_end) u.path = slash + 1;
  }
  if (u.path) {
    u.path_length = u.path_end - u.path;
    if (u.authority) u.authority_length = u.path - u.authority - 2;
  } else if (u.authority) {
    u.authority_length = u.path_end - u.authority - 1;
  } else if (p.kind == kUriRelative) {
    u.path_length = u.path_end;
  }
  return true;
}

// A file: URI's path: the drive or share it names.
void ReadFilePath(std::u16string& s, URI_PARTS& p, UriScan& u) {
  const std::size_t at = u.path;
  if (at && u.path_length >= 2) {
    if ((s[at] == u'/' && s[at + 1] == u'/') || (s[at] == u'\\' && s[at + 1] == u'\\')) {
      p.file_kind = kUriFileShare;
    } else if (IsAsciiLetter(s[at]) && (s[at + 1] == u':' || s[at + 1] == u'|')) {
      p.file_kind = kUriFileDrive;
      s[at + 1] = u':';
    }
  }
  ReplaceBackslashes(s, u.path_end);
  // As for a drive path, the separator added after the colon stays "\".
  if (p.file_kind == kUriFileDrive && (u.path_length == 2 || !IsSeparator(s[at + 2]))) {
    u.Insert(s, at + 2, u'\\');
    ++u.path_length;
  }
}

// Splits a scheme URI's authority into user information and port.
void SplitAuthority(std::u16string_view s, URI_PARTS& p, const UriScan& u) {
  const std::size_t begin = u.authority + 1;
  const std::size_t end = begin + u.authority_length;
  const std::size_t at = s.find(u'@', begin);
  std::size_t host = begin;
  if (at < end) {
    p.user_info_end = static_cast<std::int32_t>(at + 1);
    host = at + 1;
  }
  // An IPv6 literal's colons are not the port's.
  if (host < end && s[host] == u'[') {
    const std::size_t close = s.find(u']', host);
    host = close < end ? close : end;
  }
  const std::size_t colon = s.find(u':', host);
  if (colon >= end) return;
  p.port_length = static_cast<std::int32_t>(end - colon - 1);
  std::int64_t port = 0;
  for (std::size_t i = colon + 1; i < end && IsAsciiDigit(s[i]); ++i) {
    port = std::min<std::int64_t>(port * 10 + (s[i] - u'0'), INT32_MAX);
  }
  p.port = static_cast<std::int32_t>(port);
}

// Options 0x1, 0x2 and 0x10: the query and fragment dropped, the path made
// a folder.
void ApplyFolderOptions(std::u16string& s, URI_PARTS& p, UriScan& u, unsigned options) {
  if (!(options & (kUriAbsoluteFolder | kUriFolderByAppending | kUriDropQuery))) return;
  if (u.query || u.fragment) {
    s.resize(u.path_end);
    u.query = u.query_length = u.fragment = 0;
  }
  if (options & kUriDropQuery) p.flags |= kUriQueryDropped;
  if (!(options & kUriAbsoluteFolder)) return;
  if (u.path_length > 0 && s[u.path_end - 1] != u'/') {
    if (options & kUriFolderByAppending) {
      s.push_back(u'/');
    } else {
      // Up to the last "/"; the separator right before the path is one
      // also when it is the "\" added after a drive letter.
      const std::size_t slash = s.rfind(u'/', u.path_end - 1);
      s.resize(slash != kNone && slash + 1 > u.path ? slash + 1 : u.path);
    }
    u.path_end = s.size();
    u.path_length = u.path_end - u.path;
  } else if (u.authority && !u.path) {
    u.path = u.authority;
  }
}

void SetTextFlags(std::u16string_view s, URI_PARTS& p) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c <= u' ') p.flags |= kUriHasControl;
    if (c >= 0x7F) p.flags |= kUriHasNonAscii;
    if (c == u'%') p.flags |= EscapeAt(s, i) < 0 ? kUriHasBadEscape : kUriHasEscape;
  }
}

// True when the escapes in s[begin, end) (each 3 units) hold valid UTF-8:
// shortest forms only, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8Run(std::u16string_view s, std::size_t begin, std::size_t end) {
  std::size_t at = begin;
  auto next = [&]() { const int b = EscapeAt(s, at); at += 3; return b; };
  while (at < end) {
    const int b = next();
    int more;
    int low = 0x80;
    int high = 0xBF;
    if (b < 0x80) {
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      more = 3;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(more) * 3 > end - at) return false;
    for (int i = 0; i < more; ++i) {
      const int c = next();
      if (c < low || c > high) return false;
      low = 0x80;
      high = 0xBF;
    }
  }
  return true;
}


bool IsParentSegment(std::u16string_view segment) { return segment == u".."; }

// Steps 1 and 2 of NormalizeUriPath. Each "/./" found is replaced by "/"
// and the search goes on from that "/", so runs such as "/././" collapse
// to one "/".
void RemoveCurrentSegments(std::u16string& s) {
  const std::size_t n = s.size();
  std::size_t w = 0;
  for (std::size_t r = 0; r < n;) {
    if (s[r] == u'/' && r + 2 < n && s[r + 1] == u'.' && s[r + 2] == u'/') {
      r += 2;  // the "/" at r + 2 is looked at again
      continue;
    }
    s[w++] = s[r++];
  }
  s.resize(w);
  if (w >= 2 && s[w - 2] == u'/' && s[w - 1] == u'.') s.pop_back();
}

// Step 3 of NormalizeUriPath. Seen as segments between the "/", a ".." that
// is not the last segment cancels the segment before it unless that one is
// ".." too or is the empty first segment of a rooted path. Cancelling the
// leftmost pair first, again and again, gives what one pass with a stack
// gives; the stack is the text already written, [0, w), with `depth`
// segments. Every unit is written at most once and looked at again at most
// once when its segment is cancelled.
void RemoveParentSegments(std::u16string& s) {
  const std::size_t n = s.size();
  std::size_t w = 0;
  std::size_t depth = 0;
  std::size_t r = 0;
  for (;;) {
    std::size_t e = s.find(u'/', r);
    const bool last = e == kNone;
    if (last) e = n;
    if (!last && depth > 0 && IsParentSegment(std::u16string_view(s).substr(r, e - r))) {
      // The segment on top of the stack: after the last "/" written.
      const std::size_t top = depth == 1 ? 0 : s.rfind(u'/', w - 1) + 1;
      const std::u16string_view before = std::u16string_view(s).substr(top, w - top);
      if (!IsParentSegment(before) && !(depth == 1 && before.empty())) {
        w = depth == 1 ? 0 : top - 1;
        --depth;
        r = e + 1;
        continue;
      }
    }
    if (depth > 0) s[w++] = u'/';
    for (std::size_t i = r; i < e; ++i) s[w++] = s[i];
    ++depth;
    if (last) break;
    r = e + 1;
  }
  s.resize(w);
}

// Step 4 of NormalizeUriPath.
void RemoveTrailingParent(std::u16string& s) {
  const std::size_t n = s.size();
  if (n < 4 || s.compare(n - 3, 3, u"/..") != 0) return;
  const std::size_t slash = s.rfind(u'/', n - 4);
  const std::size_t begin = slash == kNone ? 0 : slash + 1;
  if (IsParentSegment(std::u16string_view(s).substr(begin, n - 3 - begin))) return;
  s.resize(begin);
}

}  // namespace

void NormalizeUriPath(std::u16string& path) {
  RemoveCurrentSegments(path);
  RemoveParentSegments(path);
  RemoveTrailingParent(path);
}

void SetRelationshipTarget(std::u16string& target, std::u16string_view text) {
  if (text == u"NULL" || text == u"null") {
    target.clear();
  } else {
    target.assign(text);
  }
}

void ResolvePartTarget(std::u16string& target, std::u16string_view folder) {
  if (target.empty() || target[0] == u'/') return;
  target.insert(0, folder);
  NormalizeUriPath(target);
}

void ParseUri(std::u16string& text, URI_PARTS& parts, unsigned options) {
  parts = URI_PARTS{};
  if (text.size() > kMaxUriLength) return;
  UriScan scan;
  if (SplitUri(text, parts, scan, options)) {
    if (parts.kind == kUriScheme && (parts.flags & kUriFileScheme) && !(parts.flags & kUriOpaque)) {
      ReadFilePath(text, parts, scan);
    }
    if (parts.kind == kUriScheme && scan.authority) SplitAuthority(text, parts, scan);
    ApplyFolderOptions(text, parts, scan, options);
  } else {
    parts.kind = kUriNone;
  }
  parts.length = static_cast<std::int32_t>(text.size());
  parts.path_end = static_cast<std::int32_t>(scan.path_end);
  parts.authority_start = static_cast<std::int32_t>(scan.authority);
  parts.path_start = static_cast<std::int32_t>(scan.path);
  parts.query_start = static_cast<std::int32_t>(scan.query);
  parts.fragment_start = static_cast<std::int32_t>(scan.fragment);
  parts.authority_length = static_cast<std::int32_t>(scan.authority_length);
  parts.path_length = static_cast<std::int32_t>(scan.path_length);
  parts.query_length = static_cast<std::int32_t>(scan.query_length);
  parts.fragment_length = scan.fragment ? static_cast<std::int32_t>(text.size() - scan.fragment) : 0;
  SetTextFlags(text, parts);
}

void UnescapeUri(std::u16string& text) {
  const std::size_t n = text.size();
  std::string bytes;  // one run of escapes
  std::size_t w = 0;
  std::size_t r = 0;
  while (r < n) {
    if (EscapeAt(text, r) < 0) {
      text[w++] = text[r++];
      continue;
    }
    std::size_t end = r;
    bytes.clear();
    for (int b; (b = EscapeAt(text, end)) >= 0; end += 3) bytes.push_back(static_cast<char>(b));
    // The run's units are read before any is overwritten: w <= r, and
    // UTF-16 never needs more units than UTF-8 has bytes.
    if (IsUtf8Run(text, r, end)) {
      w += platform::Utf8ToUtf16(bytes, text.data() + w);
    } else {
      for (const char b : bytes) text[w++] = static_cast<unsigned char>(b);
    }
    r = end;
  }
  text.resize(w);
}

void UnescapeUriIfEscaped(std::u16string& text) {
  URI_PARTS parts;
  ParseUri(text, parts, 0);
  if (parts.flags & kUriHasEscape) UnescapeUri(text);
}

std::int32_t MakeLocalPath(std::u16string& text, const URI_PARTS& parts, bool unescape_other) {
  std::int32_t kind = parts.kind;
  if (kind == kUriScheme && (parts.file_kind == kUriFileDrive || parts.file_kind == kUriFileShare)) {
    text.erase(0, std::min<std::size_t>(8, text.size()));
    UnescapeUri(text);
    kind = parts.file_kind == kUriFileDrive ? kUriDrivePath : kUriUncPath;
  } else if (unescape_other) {
    UnescapeUri(text);
  }
  if (kind == kUriDrivePath || kind == kUriUncPath) ReplaceChar(text, u'/', u'\\');
  return kind;
}

void ReadHostLinkPaths(const FilterParams& params, HOST_LINK_PATHS* paths) {
  ReadHostWideString(params.BaseFolder(), &paths->base_folder);
  ReadHostWideString(params.HyperlinkBase(), &paths->hyperlink_base);
  ReadHostWideString(params.DocumentPath(), &paths->document_path);
}

namespace {

// `base` parsed with `options`; emptied when it is of kind none.
bool ParseBase(std::u16string& base, URI_PARTS& parts, unsigned options) {
  ParseUri(base, parts, options);
  if (parts.kind != kUriNone) return true;
  base.clear();
  return false;
}

}  // namespace

void CFLinkBases::SetDocumentBase(const HOST_LINK_PATHS& host, std::u16string_view document_hyperlink_base,
                                  HOST_DOC_INFO_RECORD& doc_info) {
  constexpr unsigned kFolder = kUriAbsoluteFolder | kUriFolderByAppending;
  base_folder_ = host.base_folder;
  ParseBase(base_folder_, base_folder_parts_, kFolder);

  hyperlink_base_ = host.hyperlink_base;
  if (!ParseBase(hyperlink_base_, hyperlink_base_parts_, kFolder)) {
    hyperlink_base_ = document_hyperlink_base;
    if (!ParseBase(hyperlink_base_, hyperlink_base_parts_, kFolder)) {
      hyperlink_base_ = host.document_path;
      ParseBase(hyperlink_base_, hyperlink_base_parts_, kUriAbsoluteFolder);
    }
  }
  if (hyperlink_base_.empty()) return;
  std::u16string path = hyperlink_base_;
  MakeLocalPath(path, hyperlink_base_parts_);
  SetDocInfoPath(doc_info, path);
}

int CFLinkBases::ResolveTarget(std::u16string& target, unsigned options) const {
  URI_PARTS parts;
  ParseUri(target, parts, options);
  if (parts.kind == kUriNone) {
    target.clear();
    return 0;
  }
  if (parts.kind == kUriRelative) {
    if (hyperlink_base_.empty()) {
      ReplaceChar(target, u'/', u'\\');
    } else {
      MergeWithHyperlinkBase(target, parts);
    }
  } else if (!(parts.flags & kUriOpaque) && !base_folder_.empty()) {
    MoveIntoBaseFolder(target, parts);
  }
  MakeLocalPath(target, parts, (options & kUriUnescape) != 0);
  return static_cast<int>(target.size());
}

void CFLinkBases::MergeWithHyperlinkBase(std::u16string& target, URI_PARTS& parts) const {
  const std::u16string_view base = hyperlink_base_;
  const URI_PARTS& b = hyperlink_base_parts_;
  const std::u16string_view t = target;
  auto piece = [](std::u16string_view s, std::int32_t start, std::int32_t length) {
    return s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
  };
  std::u16string merged;
  merged.reserve(base.size() + t.size() + 4);
  if (b.has_colon) {
    merged.append(piece(base, 0, b.scheme_length));
    merged.push_back(u':');
  }
  if (parts.authority_start) {
    // The target's own authority and path, as they stand.
    merged.append(u"//");
    merged.append(piece(t, parts.authority_start + 1, parts.path_end - parts.authority_start - 1));
  } else {
    if (b.authority_start) {
      merged.append(u"//");
      merged.append(piece(base, b.authority_start + 1, b.authority_length));
    }
    std::u16string path = u"/";
    path.append(piece(base, b.path_start, b.path_length));
    if (!path.ends_with(u'/')) path.push_back(u'/');
    path.append(piece(t, parts.path_start, parts.path_length));
    NormalizeUriPath(path);
    merged.append(path);
  }
  if (parts.query_start) {
    merged.push_back(u'?');
    merged.append(piece(t, parts.query_start, parts.query_length));
  }
  if (parts.fragment_start) {
    merged.push_back(u'#');
    merged.append(piece(t, parts.fragment_start, parts.fragment_length));
  }
  target = std::move(merged);
  parts.kind = b.kind;
  parts.file_kind = b.file_kind;
}

void CFLinkBases::MoveIntoBaseFolder(std::u16string& target, URI_PARTS& parts) const {
  const std::size_t path_end = static_cast<std::size_t>(parts.path_end);
  std::u16string moved = base_folder_;
  if (path_end == 0 || target[path_end - 1] != u'/') {
    // The last segment with what follows it.
    const std::size_t slash = target.rfind(u'/', path_end == 0 ? 0 : path_end - 1);
    moved.append(target, slash == kNone ? 0 : slash + 1);
  }
  target = std::move(moved);
  parts.kind = base_folder_parts_.kind;
  parts.file_kind = base_folder_parts_.file_kind;
}

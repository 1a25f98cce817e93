/*
 * Splits part names and link targets into full name, file name and folder, and derives zip entry
 * names and relationship Target texts from them. InitPartUri clears a PART_URI and sets its kind
 * before NormalizePartUri fills it, since the kind decides whether a scheme is added.
 * MakeRelationshipTarget then relies on the source's folder from that split.
 */
#include "foundation/package/part_uri.h"

#include <utility>

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

constexpr std::u16string_view kRoot = u"/";
constexpr std::u16string_view kFileScheme = u"file:///";
constexpr std::size_t kShortestSplitName = 5;

// The scheme a link target taken from the host gets in front, if any: a
// drive path becomes a file URI. Any other name stays as it is: a URI keeps
// its scheme, and a name without one is a reference relative to the
// package (a file next to it, or a rooted path).
std::u16string_view SchemeFor(std::u16string_view name) {
  if (name.size() >= 2 && name[1] == u':' && IsAsciiLetter(name[0])) return kFileScheme;
  return {};
}

std::u16string WithoutLeadingSlash(const std::u16string& name) {
  if (name.size() < 2 || name[0] != u'/') return {};
  return name.substr(1);
}

}  // namespace

void InitPartUri(PART_URI& uri, std::u16string_view name, int kind) {
  // Cleared first because NormalizePartUri leaves file name and folder untouched when a longer
  // name cannot be split.
  uri.full_name.clear();
  uri.file_name.clear();
  uri.folder.clear();
  uri.kind = kind;
  NormalizePartUri(uri, name);
}

void CopyPartUri(PART_URI& to, const PART_URI& from) { to = from; }

void NormalizePartUri(PART_URI& uri, std::u16string_view name) {
  const std::u16string_view scheme = uri.kind == kUriKindLink ? SchemeFor(name) : std::u16string_view();
  std::u16string full;
  full.reserve(scheme.size() + name.size());
  full.append(scheme).append(name);
  // `name` is still read below, so it must not view this uri's own strings.
  uri.full_name = std::move(full);

  if (uri.full_name == kRoot || name.size() < kShortestSplitName) {
    uri.file_name.clear();
    uri.folder.clear();
    return;
  }
  const std::size_t slash = name.rfind(u'/');
  const std::size_t dot = name.rfind(u'.');
  // "/word/document.xml" gives "/word/" and "document.xml"; in "/a.b/cd" the last dot precedes the
  // last slash, so nothing is split.
  if (slash != std::u16string_view::npos && dot != std::u16string_view::npos && slash < dot) {
    uri.folder.assign(name.substr(0, slash + 1));
    uri.file_name.assign(name.substr(slash + 1));
  }
}

std::u16string GetZipEntryName(const PART_URI& uri) { return WithoutLeadingSlash(uri.full_name); }

std::u16string GetZipFolderName(const PART_URI& uri) { return WithoutLeadingSlash(uri.folder); }

std::u16string MakeRelationshipTarget(const PART_URI& source, const PART_URI& target, int mode) {
  // The root's own folder is empty after normalizing, so "/" stands in for it.
  const std::u16string_view base = source.full_name == kRoot ? kRoot : std::u16string_view(source.folder);
  if (base.empty() || target.kind > kUriKindLink) return {};
  std::u16string text;
  const std::u16string_view full = target.full_name;
  if (mode == TARGET_MODE_EXTERNAL) {
    text.assign(full);
  } else if (mode == TARGET_MODE_INTERNAL && full.size() > base.size() && full.substr(0, base.size()) == base) {
    // From folder "/word/", "/word/media/a.png" becomes "media/a.png".
    text.assign(full.substr(base.size()));
  }
  // Only spaces are escaped; a "%20" already present passes unchanged.
  ReplaceAll(u" ", u"%20", text);
  return text;
}

void ReplaceAll(std::u16string_view what, std::u16string_view with, std::u16string& text) {
  if (what.empty()) return;
  std::size_t at = text.find(what);
  if (at == std::u16string::npos) return;
  std::u16string result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (; at != std::u16string::npos; at = text.find(what, from)) {
    result.append(text, from, at - from).append(with);
    // The search resumes in the unmodified source after the match, so matches never overlap: "aa"
    // is found once in "aaa".
    from = at + what.size();
  }
  result.append(text, from, std::u16string::npos);
  text = std::move(result);
}

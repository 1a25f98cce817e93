// Paths and URIs: normalisation and part targets.
#include "foundation/package/uri.h"

namespace {

constexpr std::size_t kNone = std::u16string::npos;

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

// Paths and URIs of relationship targets, hyperlinks, linked pictures and the
// host's path strings: drive paths, UNC paths, scheme URIs and relative
// references split into their components (ParseUri), paths normalised,
// percent escapes undone, part targets made absolute, and link targets
// resolved against the import's two bases, with file URIs of local drives
// and shares turned back into local paths.
//
// Every operation works in place on a UTF-16 string; positions are 0-based
// indexes into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/entry/host_params.h"
#include "foundation/hostblock/doc_info.h"

// URI_PARTS::kind.
enum UriKind : std::int32_t {
  kUriNone = 0,      // nothing usable
  kUriDrivePath = 1,  // "C:\dir\a.doc"
  kUriUncPath = 2,   // "\\server\share\a.doc"
  kUriScheme = 3,    // "http://host/a", "mailto:a"
  kUriRelative = 4,  // "dir/a.doc", "/dir/a.doc", "//host/a"
};

// URI_PARTS::file_kind, for a file: URI.
enum UriFileKind : std::int32_t {
  kUriFileNone = 0,
  kUriFileDrive = 1,  // "file:///C:/a.doc"
  kUriFileShare = 2,  // "file://///server/share/a.doc"
};

// URI_PARTS::flags.
inline constexpr std::int32_t kUriOpaque = 0x1;         // a scheme without "/" after its colon ("mailto:a")
inline constexpr std::int32_t kUriQueryDropped = 0x2;   // parsed with kUriDropQuery
inline constexpr std::int32_t kUriFileScheme = 0x4;     // the scheme is "file"
inline constexpr std::int32_t kUriHasControl = 0x8;     // a unit at or below U+0020
inline constexpr std::int32_t kUriHasNonAscii = 0x10;   // a unit at or above U+007F
inline constexpr std::int32_t kUriHasBadEscape = 0x20;  // a "%" not followed by two hex digits
inline constexpr std::int32_t kUriHasEscape = 0x40;     // a "%" followed by two hex digits

// ParseUri options.
inline constexpr unsigned kUriAbsoluteFolder = 0x1;     // absolute only, and make the path a folder
inline constexpr unsigned kUriFolderByAppending = 0x2;  // with 0x1: by adding "/", not by dropping the last segment
inline constexpr unsigned kUriDropQuery = 0x10;         // drop the query and the fragment
// ResolveTarget option: undo percent escapes.
inline constexpr unsigned kUriUnescape = 0x40;

// Index of a scheme in the scheme table ("file", "http", "https").
inline constexpr std::int32_t kSchemeFile = 0;
inline constexpr std::int32_t kSchemeHttp = 1;
inline constexpr std::int32_t kSchemeHttps = 2;

// The longest text ParseUri takes apart (16 Mi units, far beyond any real
// path or URI); a longer one is of kind none and its parts stay empty. It
// keeps every position, and the sum of a few of them, well within 32 bits.
inline constexpr std::size_t kMaxUriLength = std::size_t{1} << 24;

// The components of a path or URI, as ParseUri finds them. A position of 0
// means "none" for the starts after a separator (which cannot be 0).
struct URI_PARTS {
  std::int32_t kind = kUriNone;
  std::int32_t file_kind = kUriFileNone;
  std::int32_t flags = 0;
  std::int32_t length = 0;           // total length
  std::int32_t path_end = 0;         // length up to the query or fragment
  std::int32_t scheme_index = -1;    // kSchemeFile.., -1 for another scheme or none
  std::int32_t has_colon = 0;        // 1 when a scheme colon or a drive colon was found
  std::int32_t authority_start = 0;  // the second "/" of "//" (1 for a UNC path); the authority follows it
  std::int32_t path_start = 0;       // after the separator that begins the path (3 for a drive path)
  std::int32_t query_start = 0;      // after "?"
  std::int32_t fragment_start = 0;   // after "#"
  std::int32_t scheme_length = 0;    // the position of the colon (1 for a drive letter)
  std::int32_t authority_length = 0;
  std::int32_t path_length = 0;
  std::int32_t query_length = 0;
  std::int32_t fragment_length = 0;
  std::int32_t user_info_end = 0;  // after the "@" within the authority
  std::int32_t port_length = 0;
  std::int32_t port = 0;  // the port's leading decimal digits, at most INT32_MAX
};

// Splits `text` into `parts`, changing the text as it goes:
// - A "#" that is the last unit, and likewise a "?" (at the end of the part
//   before the fragment), is removed.
// - In drive paths, UNC paths, relative references and file: URIs every "\"
//   before the query or fragment becomes "/".
// - Then a drive path gets "\" after its colon when no separator follows
//   ("C:" becomes "C:\", "c:dir" "c:\dir"); a file: URI's "C|" becomes
//   "C:" and gets "\" after it in the same way.
// - Options kUriAbsoluteFolder, kUriFolderByAppending and kUriDropQuery drop
//   the query and the fragment; kUriAbsoluteFolder also makes the path a
//   folder (see the options above) and turns relative references and opaque
//   URIs into kind none.
// Flags 0x8 to 0x40 describe the text as it stands at the end.
void ParseUri(std::u16string& text, URI_PARTS& parts, unsigned options);

// Removes the dot segments of a path, in this order:
// 1. every "/./" becomes "/";
// 2. a trailing "/." loses its ".";
// 3. every "/../" after the first character removes itself with the segment
//    before it ("/a/b/../c" becomes "/a/c"), unless that segment is ".." or
//    the path's leading empty one (a leading "/../" stays);
// 4. a text of 4 or more units that ends in "/.." loses that and the segment
//    before it, up to and keeping its "/", unless that segment is "..".
// Linear in the length of the text.
void NormalizeUriPath(std::u16string& path);

// Undoes percent escapes, left to right. A run of escapes ("%" and two hex
// digits of either case, back to back) whose bytes form valid UTF-8 becomes
// the UTF-16 form of that UTF-8; any other run becomes one unit per escape,
// of the escape's value. A "%" without two hex digits after it stays.
void UnescapeUri(std::u16string& text);
// ParseUri with no options, then UnescapeUri when the text holds an escape.
void UnescapeUriIfEscaped(std::u16string& text);

// Brings a parsed path or URI into the host's local form and returns the
// kind it has then: a file: URI of a drive or a share loses "file:///" (its
// first 8 units, all of a shorter text), is unescaped and counts as a drive
// or UNC path; any other text is unescaped only with `unescape_other`. A
// drive or UNC path (also one made so) then has every "/" turned into "\".
std::int32_t MakeLocalPath(std::u16string& text, const URI_PARTS& parts, bool unescape_other = false);

// Stores a relationship's Target attribute in `target`: exactly "NULL" or
// "null" is stored empty, any other text as it is.
void SetRelationshipTarget(std::u16string& target, std::u16string_view text);

// Makes a part target absolute: a target that is not empty and does not
// begin with "/" gets `folder` (the current part's folder, up to and
// including its last "/") in front and is normalised (NormalizeUriPath).
// Empty and absolute targets are left as they are.
void ResolvePartTarget(std::u16string& target, std::u16string_view folder);

// The host's three path strings from FILTER_PARAMS.
struct HOST_LINK_PATHS {
  std::u16string base_folder;     // absolute targets are moved into it
  std::u16string hyperlink_base;  // first choice of the hyperlink base
  std::u16string document_path;   // its folder is the last choice
};

// Copies the three strings through the safe host-string read; a null,
// empty or unreadable one stays empty.
void ReadHostLinkPaths(const FilterParams& params, HOST_LINK_PATHS* paths);

// The import's two bases of link targets, each with its parts.
class CFLinkBases {
 public:
  // Sets up both bases: the host's base folder (a folder already); the
  // hyperlink base from the host's hyperlink base, else the document's own
  // (`document_hyperlink_base`, from the extended properties), else the
  // folder of the host's document path; a base that is no absolute path or
  // URI stays empty. A non-empty hyperlink base, brought into local form
  // (MakeLocalPath), becomes the document path of `doc_info`.
  void SetDocumentBase(const HOST_LINK_PATHS& host, std::u16string_view document_hyperlink_base,
                       HOST_DOC_INFO_RECORD& doc_info);

  // Resolves a link target in place and returns its length; a target that
  // does not parse (with `options`, see ParseUri) is emptied and gives 0.
  // - A relative reference is merged with the hyperlink base: its scheme,
  //   the target's authority and path or else the base's authority and the
  //   normalised join of both paths, then the target's query and fragment.
  //   Without a hyperlink base it only has its "/" turned into "\".
  // - An absolute target, unless opaque or without a base folder, is moved
  //   into the base folder: the base folder itself for a target that ends
  //   with "/", else the base folder and the target's last segment.
  // - The result is brought into local form (MakeLocalPath), unescaped also
  //   when it is no local file URI when `options` has kUriUnescape.
  int ResolveTarget(std::u16string& target, unsigned options) const;

  const std::u16string& BaseFolder() const { return base_folder_; }
  const URI_PARTS& BaseFolderParts() const { return base_folder_parts_; }
  const std::u16string& HyperlinkBase() const { return hyperlink_base_; }
  const URI_PARTS& HyperlinkBaseParts() const { return hyperlink_base_parts_; }

 private:
  void MergeWithHyperlinkBase(std::u16string& target, URI_PARTS& parts) const;
  void MoveIntoBaseFolder(std::u16string& target, URI_PARTS& parts) const;

  std::u16string base_folder_;
  URI_PARTS base_folder_parts_;
  std::u16string hyperlink_base_;
  URI_PARTS hyperlink_base_parts_;
};

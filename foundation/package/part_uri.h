// Names of the parts that the export writes and of the targets of their
// relationships, and the Target text of a relationship.
#pragma once

#include <string>
#include <string_view>

// What a name is; see PART_URI::kind.
inline constexpr int kUriKindNotSet = -1;
inline constexpr int kUriKindPart = 0;  // a part name of the package ("/word/document.xml")
inline constexpr int kUriKindLink = 1;  // a link target taken from the host; a drive path gets a scheme

// TARGET_MODE of a relationship.
enum TARGET_MODE : int {
  TARGET_MODE_NONE = -1,
  TARGET_MODE_EXTERNAL = 0,
  TARGET_MODE_INTERNAL = 1,
};

// The name of a part or of a relationship target.
struct PART_URI {
  // The part name, or for a link target the name with a scheme added.
  std::u16string full_name;
  // The text after the last "/" ("document.xml").
  std::u16string file_name;
  // The text up to and including the last "/" ("/word/").
  std::u16string folder;
  // kUriKindNotSet, kUriKindPart, kUriKindLink; kinds above kUriKindLink
  // produce no Target.
  int kind = kUriKindNotSet;
};

// Fills `uri` afresh with `name` of `kind` (NormalizePartUri).
void InitPartUri(PART_URI& uri, std::u16string_view name, int kind);
void CopyPartUri(PART_URI& to, const PART_URI& from);

// Sets the full name, file name and folder from `name` for the kind `uri`
// already has:
// - a link target that is a drive path (a letter and ":") gets "file:///"
//   in front; any other stays as it is (a URI with its scheme, or a
//   reference relative to the package);
// - a name equal to "/" or shorter than 5 characters has no file name and no
//   folder; otherwise, when the name's last "/" comes before its last ".",
//   file name and folder are split at that "/" (from the name without the
//   added scheme); otherwise they are left as they were.
void NormalizePartUri(PART_URI& uri, std::u16string_view name);

// The zip entry name of a part: its full name without the leading "/";
// empty when the name does not begin with "/" or is shorter than 2 units.
std::u16string GetZipEntryName(const PART_URI& uri);
// The part's folder likewise ("/word/" gives "word/", "/" gives "").
std::u16string GetZipFolderName(const PART_URI& uri);

// The Target text of a relationship from `source` (the package root "/" or
// a part) to `target`, with every " " written "%20":
// - External: the target's full name;
// - Internal: the target's full name after the source's folder ("/" for the
//   package root), when it begins with that folder and goes on past it;
// - empty otherwise (no folder, a target kind above kUriKindLink, an
//   internal target outside the source's folder, any other mode).
std::u16string MakeRelationshipTarget(const PART_URI& source, const PART_URI& target, int mode);

// Replaces every occurrence of `what` (not empty) in `text` by `with`, left
// to right, without rescanning what was inserted.
void ReplaceAll(std::u16string_view what, std::u16string_view with, std::u16string& text);

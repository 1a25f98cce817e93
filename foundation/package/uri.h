// Paths and URIs of relationship targets, hyperlinks, linked pictures and the
// host's path strings: part targets made absolute, paths normalised.
//
// Every operation works in place on a UTF-16 string; positions are 0-based
// indexes into it.
#pragma once

#include <string>
#include <string_view>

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

// Stores a relationship's Target attribute in `target`: exactly "NULL" or
// "null" is stored empty, any other text as it is.
void SetRelationshipTarget(std::u16string& target, std::u16string_view text);

// Makes a part target absolute: a target that is not empty and does not
// begin with "/" gets `folder` (the current part's folder, up to and
// including its last "/") in front and is normalised (NormalizeUriPath).
// Empty and absolute targets are left as they are.
void ResolvePartTarget(std::u16string& target, std::u16string_view folder);

// The package layer of the import: "[Content_Types].xml", the package and
// part relationships, the standard parts and the lookups on them.
#include <initializer_list>

#include "foundation/entry/error.h"
#include "foundation/package/uri.h"
#include "foundation/util/string_helpers.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"
#include "foundation/xml/sax_dispatch.h"

namespace {

// The content type and the relationship type of each standard-part slot.
struct STANDARD_PART_KIND {
  CONTENT_TYPE content_type;
  RELATIONSHIP_TYPE relationship_type;
};
constexpr STANDARD_PART_KIND kStandardPartKinds[kStandardPartCount] = {
    {CT_documentMain, RT_officeDocument},
    {CT_styles, RT_styles},
    {CT_theme, RT_theme},
    {CT_settings, RT_settings},
    {CT_fontTable, RT_fontTable},
    {CT_coreProperties, RT_package_metadata_core_properties},
    {CT_extendedProperties, RT_extended_properties},
    {CT_customProperties, RT_custom_properties},
    {CT_numbering, RT_numbering},
};

// GetPart is asked for this exact spelling. A package in which the lookup fails is refused as a
// bad document.
constexpr std::u16string_view kContentTypesPart = u"[Content_Types].xml";
constexpr std::u16string_view kRelationshipsFolder = u"_rels/";

// A null relationship is accepted as input, so lookup results can be passed in directly. A
// relationship that is external, has an unrecognised TargetMode or has an empty target names no
// part to open.
bool IsUsableTarget(const RELATIONSHIP_RECORD* relationship) {
  return relationship != nullptr && relationship->target_mode == TARGET_MODE_INTERNAL &&
         !relationship->target.empty();
}

// The first match in document order wins. The pointer leads into the vector, so it holds only
// until the list grows or is cleared.
const CONTENT_TYPE_ENTRY* FirstOfType(const std::vector<CONTENT_TYPE_ENTRY>& list, CONTENT_TYPE type) {
  for (const CONTENT_TYPE_ENTRY& entry : list) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

const RELATIONSHIP_RECORD* FirstOfType(const std::vector<RELATIONSHIP_RECORD>& list, RELATIONSHIP_TYPE type) {
  for (const RELATIONSHIP_RECORD& record : list) {
    if (record.type == type) return &record;
  }
  return nullptr;
}

// The comparison is case-sensitive: "external" gives TARGET_MODE_NONE, which IsUsableTarget
// refuses. This runs only when the attribute is present; without it the record keeps its default,
// internal.
int TargetModeOf(std::u16string_view text) {
  if (text == u"External") return TARGET_MODE_EXTERNAL;
  if (text == u"Internal") return TARGET_MODE_INTERNAL;
  return TARGET_MODE_NONE;
}

}  // namespace

// ---- Reading ---------------------------------------------------------------

void CFSaxDispatch::ReadContentTypes() {
  RequireIdlePartState();
  Part part;
  if (!package_.GetPart(kContentTypesPart, &part)) ThrowFilterError(FILTER_BAD_DOCUMENT);
  part_state_ = PART_CONTENT_TYPES;
  InstallRootHandler(&CFSaxDispatch::HandleContentTypesRoot);
  ParsePart(part);
}

void CFSaxDispatch::ReadPackageRelationships() {
  RequireIdlePartState();
  // A package may name its relationship parts by another extension.
  std::u16string candidate = relationships_suffix_;
  // The Default's name is an extension without its dot, so "rels" becomes ".rels" before it can be
  // compared with, or replace, the suffix.
  if (const CONTENT_TYPE_ENTRY* entry = FirstOfType(content_type_defaults_, CT_relationships)) {
    candidate.assign(u".").append(entry->name);
  }
  Part part;
  // The current suffix is tried first and the declared one only if that entry is missing. Finding
  // neither is no error here: the package relationships just stay empty.
  if (!package_.GetPart(std::u16string(kRelationshipsFolder) + relationships_suffix_, &part)) {
    if (candidate == relationships_suffix_) return;
    if (!package_.GetPart(std::u16string(kRelationshipsFolder) + candidate, &part)) return;
    // The suffix that worked is kept, because ReadPartRelationships builds its entry names from
    // the same member.
    relationships_suffix_ = candidate;
  }
  ReadRelationshipsPart(part, PART_PACKAGE_RELATIONSHIPS);
}

// Makes one part the current part: its name, folder, relationships and id index replace those of
// the part before. With the suffix ".rels", "word/document.xml" gives the folder "word/" and the
// entry "word/_rels/document.xml.rels"; a name without a slash has an empty folder. Records found
// earlier through the part lookups must not be used after this call.
void CFSaxDispatch::ReadPartRelationships(std::u16string_view part_name) {
  RequireIdlePartState();
  relationship_by_id_.Clear();
  part_relationships_.clear();
  current_part_name_.assign(part_name);
  const std::size_t slash = current_part_name_.rfind(u'/');
  const std::size_t file_at = slash == std::u16string::npos ? 0 : slash + 1;
  current_part_folder_.assign(current_part_name_, 0, file_at);

  std::u16string name = current_part_folder_;
  name.append(kRelationshipsFolder).append(current_part_name_, file_at).append(relationships_suffix_);
  Part part;
  // A part need not have relationships. If the entry is missing, the list and the index stay empty
  // and the lookups return null.
  if (package_.GetPart(name, &part)) ReadRelationshipsPart(part, PART_RELATIONSHIPS);
  // The keys look into the records, which stay where they are until the
  // next part's list replaces them.
  relationship_by_id_.Reserve(part_relationships_.size());
  for (std::size_t i = 0; i < part_relationships_.size(); ++i) {
    relationship_by_id_.Add(part_relationships_[i].id, static_cast<std::uint32_t>(i), RelationshipIdAt());
  }
}

// The state decides which list HandleRelationship appends to, so it must be set before parsing
// starts.
void CFSaxDispatch::ReadRelationshipsPart(const Part& part, int state) {
  part_state_ = state;
  InstallRootHandler(&CFSaxDispatch::HandleRelationshipsRoot);
  ParsePart(part);
}

// Works on the lists filled by ReadContentTypes and ReadPackageRelationships, so both must have
// run before. It leaves the main document as the current part.
void CFSaxDispatch::ResolveStandardParts() {
  for (CONTENT_TYPE_ENTRY& slot : standard_parts_) slot = CONTENT_TYPE_ENTRY{};

  // The main document: its relationship, replaced by an Override that names
  // a main part (document, template or macro-enabled template).
  CONTENT_TYPE_ENTRY& main = standard_parts_[STANDARD_MAIN_DOCUMENT];
  const RELATIONSHIP_RECORD* office_document = FindPackageRelationshipByType(RT_officeDocument);
  if (IsUsableTarget(office_document)) main = CONTENT_TYPE_ENTRY{office_document->target, CT_documentMain};
  // The order is a preference: an Override for a document is taken before one for a template,
  // whatever their order in the package. The break keeps a later type from replacing the hit.
  for (CONTENT_TYPE type : {CT_documentMain, CT_templateMain, CT_macroEnabledTemplateMain}) {
    if (const CONTENT_TYPE_ENTRY* entry = FirstOfType(content_type_overrides_, type)) {
      main = *entry;
      break;
    }
  }
  if (main.name.empty()) ThrowFilterError(FILTER_BAD_DOCUMENT);
  // Must come before the loop below, which searches this part's relationships and resolves targets
  // against its folder.
  ReadPartRelationships(main.name);

  for (int slot = STANDARD_STYLES; slot < kStandardPartCount; ++slot) {
    const STANDARD_PART_KIND& kind = kStandardPartKinds[slot];
    CONTENT_TYPE_ENTRY& entry = standard_parts_[slot];
    // The three property parts, slots 5 to 7, hang on the package itself; the other slots are
    // looked up from the main document.
    const bool of_package = slot >= STANDARD_CORE_PROPERTIES && slot <= STANDARD_CUSTOM_PROPERTIES;
    const RELATIONSHIP_RECORD* relationship = of_package ? FindPackageRelationshipByType(kind.relationship_type)
                                                         : FindPartRelationshipByType(kind.relationship_type);
    if (IsUsableTarget(relationship)) {
      entry = CONTENT_TYPE_ENTRY{relationship->target, kind.content_type};
      // Targets of the main document's relationships are relative to its folder.
      if (!of_package) ResolvePartTarget(&entry.name);
    } else if (const CONTENT_TYPE_ENTRY* override_entry = FirstOfType(content_type_overrides_, kind.content_type)) {
      // Without a usable relationship the part is found by its content type alone, and its
      // PartName is taken as it stands. If this fails too, the slot keeps an empty name and
      // kNotInTable.
      entry = *override_entry;
    }
  }
}

// The :: in the body selects the free function; without it the name would find this method, which
// hides it.
void CFSaxDispatch::ResolvePartTarget(std::u16string* target) const {
  ::ResolvePartTarget(*target, current_part_folder_);
}

// ---- Handlers --------------------------------------------------------------

void CFSaxDispatch::HandleContentTypesRoot() {
  // With another root element no child handler is pushed and kParseRootSeen stays unset, so no
  // entries are collected.
  if (CurrentKey() != ElementKey(NS_contentTypes, EL_Types)) return;
  parse_flags_ |= kParseRootSeen;
  PushChildHandler(&CFSaxDispatch::HandleContentTypeEntry);
}

void CFSaxDispatch::HandleContentTypeEntry() {
  const ELEMENT_KEY key = CurrentKey();
  const bool is_default = key == ElementKey(NS_contentTypes, EL_Default);
  if (!is_default && key != ElementKey(NS_contentTypes, EL_Override)) return;
  // The two elements share this handler and differ only in the attribute that carries the name and
  // in the list they go to.
  const ATTRIBUTE_ID name_attribute = is_default ? AT_Extension : AT_PartName;

  CONTENT_TYPE_ENTRY entry;
  bool have_name = false;
  bool have_type = false;
  while (NextAttribute()) {
    const ATTRIBUTE_ID id = attributes_.id();
    // The flags make the first occurrence of an attribute count, even if its value is empty or not
    // recognised.
    if (id == name_attribute && !have_name) {
      entry.name.assign(attributes_.value());
      have_name = true;
    } else if (id == AT_ContentType && !have_type) {
      entry.type = FindContentType(attributes_.value());
      have_type = true;
    }
  }
  if (entry.type == kNotInTable || entry.name.empty()) return;
  std::vector<CONTENT_TYPE_ENTRY>& list = is_default ? content_type_defaults_ : content_type_overrides_;
  // Only the key is folded; the entry keeps its own spelling. list.size() is the position the
  // entry takes in the push_back that follows, so the index must be filled first. For names that
  // differ only in ASCII case, such as "png" and then "PNG", try_emplace keeps the first position,
  // though both entries are in the list.
  std::u16string folded = entry.name;
  MakeLowerAscii(folded);
  (is_default ? content_type_default_index_ : content_type_override_index_).try_emplace(std::move(folded), list.size());
  list.push_back(std::move(entry));
}

void CFSaxDispatch::HandleRelationshipsRoot() {
  if (CurrentKey() != ElementKey(NS_packageRelationships, EL_Relationships)) return;
  parse_flags_ |= kParseRootSeen;
  PushChildHandler(&CFSaxDispatch::HandleRelationship);
}

void CFSaxDispatch::HandleRelationship() {
  if (CurrentKey() != ElementKey(NS_packageRelationships, EL_Relationship)) return;
  RELATIONSHIP_RECORD record;
  while (NextAttribute()) {
    const std::u16string_view value = attributes_.value();
    switch (attributes_.id()) {
      case AT_Id:
        record.id.assign(value);
        break;
      case AT_Target:
        SetRelationshipTarget(record.target, value);
        break;
      case AT_TargetMode:
        record.target_mode = TargetModeOf(value);
        break;
      case AT_Type:
        record.type = MapRelationshipType(value);
        break;
      default:
        break;
    }
  }
  // An empty target does not drop the record: lookups by id or type can still return it, and
  // IsUsableTarget is what turns it away.
  if (record.type == kNotInTable || record.id.empty()) return;
  if (part_state_ == PART_PACKAGE_RELATIONSHIPS) {
    package_relationships_.push_back(std::move(record));
  } else if (part_state_ == PART_RELATIONSHIPS) {
    part_relationships_.push_back(std::move(record));
  }
}

// ---- Lookups ---------------------------------------------------------------

namespace {

// The index holds positions, not pointers, so it stays valid when the vector reallocates.
const CONTENT_TYPE_ENTRY* FindFolded(const std::vector<CONTENT_TYPE_ENTRY>& list,
                                     const std::unordered_map<std::u16string, std::size_t>& index,
                                     std::u16string_view name) {
  std::u16string folded(name);
  MakeLowerAscii(folded);
  const auto found = index.find(folded);
  return found == index.end() ? nullptr : &list[found->second];
}

}  // namespace

const CONTENT_TYPE_ENTRY* CFSaxDispatch::FindContentTypeOverride(std::u16string_view part_name) const {
  return FindFolded(content_type_overrides_, content_type_override_index_, part_name);
}

// "media/image1.PNG" is looked up as "png". A dot in a folder name is not an extension: "a.b/file"
// yields "b/file", which the slash rules out. A name that ends in a dot has none either.
const CONTENT_TYPE_ENTRY* CFSaxDispatch::FindContentTypeDefault(std::u16string_view part_name) const {
  const std::size_t dot = part_name.rfind(u'.');
  if (dot == std::u16string_view::npos) return nullptr;
  const std::u16string_view extension = part_name.substr(dot + 1);
  if (extension.empty() || extension.find_first_of(u"/:\\") != std::u16string_view::npos) return nullptr;
  return FindFolded(content_type_defaults_, content_type_default_index_, extension);
}

// An Override for the exact name beats the Default of the extension. Both other bitmap types are
// reported as CT_bmp, so callers need to test for one only.
CONTENT_TYPE CFSaxDispatch::GetPartContentType(std::u16string_view part_name) const {
  const CONTENT_TYPE_ENTRY* entry = FindContentTypeOverride(part_name);
  if (entry == nullptr) entry = FindContentTypeDefault(part_name);
  if (entry == nullptr) return kNotInTable;
  return entry->type == CT_xBmp || entry->type == CT_xMsBmp ? CT_bmp : entry->type;
}

const RELATIONSHIP_RECORD* CFSaxDispatch::FindPackageRelationshipByType(RELATIONSHIP_TYPE type) const {
  return FirstOfType(package_relationships_, type);
}

// Searches the part whose relationships were read last, not a part of the caller's choice.
const RELATIONSHIP_RECORD* CFSaxDispatch::FindPartRelationshipByType(RELATIONSHIP_TYPE type) const {
  return FirstOfType(part_relationships_, type);
}

// Each successful call charges the target's length to a shared budget, repeated lookups of one id
// included, which is why the method is not const. Null therefore means either an unknown id or a
// spent budget.
const RELATIONSHIP_RECORD* CFSaxDispatch::FindRelationshipById(std::u16string_view id) {
  const std::ptrdiff_t found = relationship_by_id_.Find(id, RelationshipIdAt());
  if (found < 0) return nullptr;
  const RELATIONSHIP_RECORD& record = part_relationships_[static_cast<std::size_t>(found)];
  // Comparing with the remainder avoids a sum that could overflow, and keeps the units used from
  // passing the budget. With a budget of 100 and 90 used, a target of 10 units is returned and one
  // of 11 is not.
  if (record.target.size() > relationship_target_budget_ - relationship_target_units_) return nullptr;
  relationship_target_units_ += record.target.size();
  return &record;
}

// The import's reading machinery: the dispatch of XML reader events to
// element handlers, the attribute readers, the package layer (content types,
// relationships, standard parts) and the theme colours that shading and
// theme references resolve against.
//
// CFSaxDispatch is the base of the import filter object, which derives from
// it and adds the part readers and their element handlers. It is the content
// and error handler of every parse.
//
// Element handlers. A handler is a member function without arguments of the
// derived class (or of this one); it is called for each element of its level
// with that element current, looks at CurrentKey() (namespace id << 16 |
// element id), reads attributes through the cursor, and then does one of the
// handler-stack operations for the element's children:
//
//   PushChildHandler(h)    children read by h
//   PushHandlers(h, e)     children read by h; e runs at the element's end
//   PassChildrenThrough()  children read by the current handler, as if the
//                          element were absent
//   PushEndHandler(e)      as PassChildrenThrough; e runs at the element's end
//   SetEndHandler(e)       children skipped; e runs at the element's end
//   (none of these)        the element is skipped with its whole subtree
//
// Handlers are passed as plain member pointers: PushChildHandler(
// &CFImport::HandleParagraph). ElementHandler and CharactersHandler convert
// a member pointer of any class derived from CFSaxDispatch to one of the base
// (a static_cast); the handler must belong to the class of the object that
// runs the parse or to one of its bases. Calling one costs one indirect call.
//
// Before each parse the caller sets its part state and installs the root
// handler with InstallRootHandler; RunSaxReader or ParsePart then parses.
// Nothing allocates per element: the per-depth records and frames are sized
// once and grown in steps of 10 as depth needs them (depth is bounded by the
// reader's limit), and the cursor and records are reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/package/package_records.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/string_index.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/xml/attribute_cursor.h"
#include "foundation/xml/property_values.h"
#include "platform/xml_sax_events.h"
#include "platform/xml_sax_recording.h"
#include "platform/xml_sax_writer.h"

class CFSaxDispatch;

// A handler called by the dispatch: a member function of CFSaxDispatch or of
// a class derived from it, taking `Args`; null for none.
template <class... Args>
class DispatchHandler {
 public:
  using Member = void (CFSaxDispatch::*)(Args...);

  constexpr DispatchHandler() = default;
  constexpr DispatchHandler(std::nullptr_t) {}  // NOLINT: implicit on purpose
  template <class Derived>
  constexpr DispatchHandler(void (Derived::*handler)(Args...))  // NOLINT: implicit on purpose
      : member_(static_cast<Member>(handler)) {
    static_assert(std::is_base_of_v<CFSaxDispatch, Derived>, "handlers are members of the dispatch's class");
  }

  constexpr explicit operator bool() const { return member_ != nullptr; }
  constexpr Member member() const { return member_; }
  friend constexpr bool operator==(DispatchHandler a, DispatchHandler b) { return a.member_ == b.member_; }

 private:
  Member member_ = nullptr;
};

// An element handler: runs with its element current.
using ElementHandler = DispatchHandler<>;
// A handler of character data: takes a piece of the text (consecutive calls
// continue it); null ignores the text.
using CharactersHandler = DispatchHandler<std::u16string_view>;

// The handlers of one element depth.
struct HANDLER_FRAME {
  ElementHandler saved_start;  // the start handler current when the frame was filled
  ElementHandler end;          // run when the element of this depth ends
};

class CFSaxDispatch : public platform::SaxContentHandler, public platform::SaxErrorHandler {
 public:
  CFSaxDispatch(const CFSaxDispatch&) = delete;
  CFSaxDispatch& operator=(const CFSaxDispatch&) = delete;

  // Parse flags.
  static constexpr std::uint32_t kParseRootSeen = 0x1;  // set by root handlers
  static constexpr std::uint32_t kParseBodySeen = 0x2;
  static constexpr std::uint32_t kParseAbort = 0x4;             // set by fatalError
  static constexpr std::uint32_t kParseCaptureRequested = 0x8;  // by the current element's handler
  // The current element was recognised by a dispatcher (cleared at every
  // element start), so that a caller can offer an element to its next
  // dispatcher.
  static constexpr std::uint32_t kParseRecognised = 0x10;

  // The part-state word: which part reader runs (0 between parts).
  enum PartState : int {
    PART_IDLE = 0,
    PART_CONTENT_TYPES = 1,
    PART_PACKAGE_RELATIONSHIPS = 2,
    PART_RELATIONSHIPS = 3,
    PART_STRUCTURE_PASS = 4,
    PART_CONTENT_PASS = 5,
    PART_STYLES = 6,
    PART_THEME = 7,
    PART_SETTINGS = 8,
    PART_FONT_TABLE = 9,
    PART_CORE_PROPERTIES = 10,
    PART_EXTENDED_PROPERTIES = 11,
    PART_NUMBERING = 13,
  };

  // Bits of the state-flag word that this layer uses; the import defines the
  // others and the word's value at construction.
  static constexpr std::uint32_t kStateCaptureAvailable = 0x2000;
  static constexpr std::uint32_t kStateCaptureRunning = 0x4000;
  static constexpr std::uint32_t kStateAlternativeTaken = 0x100000;  // of the current mc:AlternateContent

  static constexpr std::size_t kInitialDepthCapacity = 20;
  static constexpr std::size_t kDepthGrowth = 10;

  // The reader's events.
  HRESULT startDocument() override;
  HRESULT endDocument() override;
  HRESULT startElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname,
                       const platform::SaxAttributes& attributes) override;
  HRESULT endElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname) override;
  HRESULT characters(std::u16string_view text) override;
  // Text goes somewhere only while it is captured or a characters handler
  // is set.
  bool WantsCharacters() const override { return IsCaptureRunning() || characters_handler_; }
  // Inside a skipped subtree (and while nothing is captured) an element only
  // moves the depth.
  bool SkipsElement(bool start) const override {
    return !IsCaptureRunning() && skip_depth_ != 0 && (start ? skip_depth_ <= depth_ : skip_depth_ < depth_);
  }
  HRESULT skippedElement(bool start) override;
  HRESULT fatalError(const platform::SaxFatalError& error) override;

 protected:
  CFSaxDispatch();
  ~CFSaxDispatch();

  // ---- Parsing -----------------------------------------------------------

  // Parses one document (a part's bytes, or text such as captured text-box
  // content) with a new reader. The caller has installed the root handler.
  // Malformed or refused content throws CFError 2; an element that arrives
  // with no current start handler ends the parse silently. Exceptions of
  // handlers pass out unchanged. The part state is 0 afterwards.
  void RunSaxReader(std::span<const std::uint8_t> bytes);
  void RunSaxReader(std::u16string_view text);
  // Takes the part's bytes from the container (CFError 3 when memory ran
  // out, else 4 when they cannot be taken) and parses them. The part is
  // inflated while it is parsed, a reader's chunk at a time, and never held
  // whole, so that a large part (of whitespace, say) costs no more memory
  // than a small one; damaged data still fails with 4 whatever the parse
  // did.
  void ParsePart(const Part& part);
  // The same, with the part's events kept in `recording`, when given, so
  // that PlayRecording can deliver them again: a second pass over the part
  // then neither inflates nor parses it.
  void ParsePart(const Part& part, platform::SaxRecording* recording);
  // Delivers the events that ParsePart recorded, as a new parse of the part
  // would (same handlers' view, same failures; CFError 9 for a recording that
  // is not complete).
  void PlayRecording(const platform::SaxRecording& recording);

  // Fills the frame of depth 0 with {current start handler, end} and makes
  // `root` the current start handler; nothing is skipped.
  void InstallRootHandler(ElementHandler root, ElementHandler end = nullptr);

  // ---- Handler stack (for the current element) ---------------------------

  void PushChildHandler(ElementHandler start);
  void PushHandlers(ElementHandler start, ElementHandler end);
  void PassChildrenThrough();
  void PushEndHandler(ElementHandler end);
  void SetEndHandler(ElementHandler end);
  // The end handler that undoes a push (run after every other end handler).
  void RestoreHandler();

  // Character data of the elements that follow goes to `handler`.
  void SetCharactersHandler(CharactersHandler handler) { characters_handler_ = handler; }
  // For an element whose text is wanted (such as w:instrText): its children
  // are skipped, its characters go to `handler` (chosen by the caller; null
  // drops the text) and EndText runs at its end.
  void BeginText(CharactersHandler handler);
  // Clears the text target and the characters handler.
  void EndText();
  // A characters handler appending to the text target (nothing without one).
  void AppendToTextTarget(std::u16string_view text);
  void SetTextTarget(std::u16string* target) { text_target_ = target; }
  std::u16string* TextTarget() const { return text_target_; }

  // ---- The current element ----------------------------------------------

  const ELEMENT_RECORD& CurrentRecord() const { return records_[static_cast<std::size_t>(depth_)]; }
  ELEMENT_KEY CurrentKey() const { return CurrentRecord().Key(); }
  // The record at `depth` (0 to Depth()).
  const ELEMENT_RECORD& RecordAt(int depth) const { return records_[static_cast<std::size_t>(depth)]; }
  int Depth() const { return depth_; }
  // Element starts since the parse began, skipped elements included: both
  // passes over a document see the same numbers.
  int ElementSequence() const { return element_sequence_; }
  // The element id of the current element's parent; unless `immediate`,
  // enclosing mc:AlternateContent, mc:Choice and mc:Fallback are passed
  // over. -1 for the root.
  ELEMENT_ID GetParentElementId(bool immediate = false) const;

  // ---- Attributes of the current element ---------------------------------

  CFAttributeIterator& Attributes() { return attributes_; }
  bool NextAttribute() { return attributes_.NextAttribute(); }
  bool FindAttribute(ATTRIBUTE_ID id) { return attributes_.FindAttribute(id); }
  // `val` as a decimal integer (saturated) into CurrentValue(); false
  // without `val`.
  bool ReadValInt();
  int CurrentValue() const { return current_value_; }
  // `val` as on/off; true without `val` (a bare toggle means on) and for a
  // value that is no on/off word.
  bool ReadValOnOff();
  // `val` beginning with six hex digits RRGGBB; false otherwise ("auto"
  // included) and without `val`.
  bool ReadValColor(COLORREF* out);
  // The current attribute as a theme shade or tint: its first two hex
  // digits, -1 when they do not parse.
  int ReadThemeByte() const;
  // The table-look bits of a w:tblLook.
  std::uint32_t ReadTblLook();

  // Readers of the current element's attributes into formatting records.
  void ReadShading(SHADING_PROPS* out);
  void ReadWidth(WIDTH_VALUE* out);
  void ReadBorder(BORDER_LINE* out);
  // w:framePr's horizontal values into a paragraph's frame fields: `flags`
  // gets the frame bit 0x80; `anchor` a FrameAnchor (-1 unknown), `x` in
  // twips, `alignment` a FrameAlignment (-1 none or unknown).
  static constexpr std::uint32_t kParagraphFrameFlag = 0x80;
  void ReadFrameHorizontal(int* anchor, int* x, int* alignment, std::uint32_t* flags);

  // ---- Flags and part state ---------------------------------------------

  std::uint32_t ParseFlags() const { return parse_flags_; }
  void SetParseFlags(std::uint32_t bits) { parse_flags_ |= bits; }
  void ClearParseFlags(std::uint32_t bits) { parse_flags_ &= ~bits; }
  std::uint32_t StateFlags() const { return state_flags_; }
  void SetStateFlags(std::uint32_t bits) { state_flags_ |= bits; }
  void ClearStateFlags(std::uint32_t bits) { state_flags_ &= ~bits; }
  int PartState() const { return part_state_; }
  void SetPartState(int state) { part_state_ = state; }
  // A part reader starts: CFError 9 unless the part state is 0.
  void RequireIdlePartState() const;

  // Capacities of the per-depth vectors (they grow with depth).
  std::size_t ElementRecordCount() const { return records_.size(); }
  std::size_t HandlerFrameCount() const { return frames_.size(); }

  // ---- Capture of a subtree as XML text (text-box content) ----------------
  // An element handler asks for the capture of its element by setting
  // kParseCaptureRequested (and pushing nothing, or only SetEndHandler).
  // After the handler, the element's start goes to the capture writer as the
  // root of a document of its own: it carries a declaration of every
  // namespace in scope there (the declarations of the element and of its
  // ancestors, the inner of two of the same name winning, the default
  // namespace included) and none of its own attributes. While the capture
  // runs (kStateCaptureRunning) every event of the subtree goes to the writer
  // and the subtree runs no handlers; its character data reaches no
  // characters handler. When the captured element ends (or the document ends
  // first), StoreCapturedText gets the writer with the complete text, which
  // RunSaxReader reads again as a document of its own. At most one capture
  // runs at a time; a parse that ends early drops the capture it was running.
  //
  // The captured text is bounded as a part of a package is: all the captures
  // of one object together hold at most the capture allowance of UTF-16
  // markup, which starts at what one part may inflate to (kCaptureAllowance).
  // Captured text is pieces of parts read again as documents of their own,
  // and it is held until it is read: every capture is charged, since each
  // repeats the declarations in scope. A capture that would exceed the
  // allowance fails the parse with CFError 3, as an entry beyond the
  // inflation limits does.

  static constexpr std::uint64_t kCaptureAllowance = zip::kMaxEntryInflated;

  // The writer that receives captured subtrees; null makes capture
  // unavailable (kStateCaptureAvailable follows it).
  void SetCaptureWriter(platform::SaxXmlWriter* writer);
  bool IsCaptureRunning() const { return (state_flags_ & kStateCaptureRunning) != 0; }
  int CaptureDepth() const { return capture_depth_; }
  // The bytes that captures may still produce together.
  void SetCaptureAllowance(std::uint64_t bytes) { capture_allowance_ = bytes; }
  std::uint64_t CaptureAllowance() const { return capture_allowance_; }
  // Starts capturing the current element (when a capture writer is
  // available and no capture runs); otherwise the element is simply skipped.
  void StartCapture(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname);
  // Ends the running capture and hands its text to StoreCapturedText.
  void EndCapture();
  // Receives the text of a finished capture: `writer.output()` is one
  // complete document; take it with TakeOutput to keep it, or Reset the
  // writer to drop it. This base leaves it in the writer, where the next
  // capture drops it.
  virtual void StoreCapturedText(platform::SaxXmlWriter& writer);

  // ---- Theme and shading colours -----------------------------------------

  // The theme's colours, filled by the theme import; every colour starts
  // as not defined (kAutoColor). Setting one forgets its resolved results.
  const THEME_COLOR_ENTRY& ThemeColor(int index) const { return theme_colors_[index]; }
  void SetThemeColor(int index, const THEME_COLOR_ENTRY& entry);
  // The colour of a theme reference with its shade or tint; kAutoColor for
  // THEME_NONE and for a colour the theme does not define.
  COLORREF ResolveThemeColor(const THEME_COLOR_REF& ref);
  // One colour for a shading; `fallback` where the shading gives none.
  COLORREF ResolveShadingColor(const SHADING_PROPS& shading, COLORREF fallback);
  // The platform's window-text colour, read at construction.
  COLORREF WindowTextColor() const { return window_text_color_; }

  // ---- Package layer -----------------------------------------------------

  // The package; the import opens it over its input.
  ZipPackage& Package() { return package_; }
  const ZipPackage& Package() const { return package_; }

  // Reads "[Content_Types].xml" (CFError 1 when it is missing).
  void ReadContentTypes();
  // Reads the package relationships, when there are any.
  void ReadPackageRelationships();
  // Makes `part_name` the current part and reads its relationships.
  void ReadPartRelationships(std::u16string_view part_name);
  // Fills the nine standard-part slots and reads the main document's
  // relationships (CFError 1 without a main document).
  void ResolveStandardParts();

  // The first Override of the part name, and the first Default of the name's
  // extension; names and extensions are compared without regard to the case
  // of ASCII letters.
  const CONTENT_TYPE_ENTRY* FindContentTypeOverride(std::u16string_view part_name) const;
  const CONTENT_TYPE_ENTRY* FindContentTypeDefault(std::u16string_view part_name) const;
  // The Override's type, else the Default's by extension, else -1; the two
  // other bitmap types count as image/bmp.
  CONTENT_TYPE GetPartContentType(std::u16string_view part_name) const;
  const RELATIONSHIP_RECORD* FindPackageRelationshipByType(RELATIONSHIP_TYPE type) const;
  const RELATIONSHIP_RECORD* FindPartRelationshipByType(RELATIONSHIP_TYPE type) const;
  // The current part's relationship with exactly this Id (the first one
  // listed when several share it). Each reference that finds a relationship
  // lets its reader copy the target, and one long target may be named any
  // number of times: the targets handed out count against
  // kRelationshipTargetBudget units, beyond which a relationship is not
  // found (its reference is passed over as one to a missing relationship).
  const RELATIONSHIP_RECORD* FindRelationshipById(std::u16string_view id);
  static constexpr std::uint64_t kRelationshipTargetBudget = std::uint64_t{1} << 26;
  void SetRelationshipTargetBudget(std::uint64_t units) { relationship_target_budget_ = units; }

  // A target that is not empty and does not begin with "/" gets the current
  // part's folder in front and is normalised.
  void ResolvePartTarget(std::u16string* target) const;

  const CONTENT_TYPE_ENTRY& StandardPart(int slot) const { return standard_parts_[slot]; }
  const std::vector<CONTENT_TYPE_ENTRY>& ContentTypeDefaults() const { return content_type_defaults_; }
  const std::vector<CONTENT_TYPE_ENTRY>& ContentTypeOverrides() const { return content_type_overrides_; }
  const std::vector<RELATIONSHIP_RECORD>& PackageRelationships() const { return package_relationships_; }
  const std::vector<RELATIONSHIP_RECORD>& PartRelationships() const { return part_relationships_; }
  const std::u16string& CurrentPartName() const { return current_part_name_; }
  // The current part's folder, up to and including its last "/".
  const std::u16string& CurrentPartFolder() const { return current_part_folder_; }
  const std::u16string& RelationshipsSuffix() const { return relationships_suffix_; }

 private:
  template <class Parse>
  void RunParse(Parse parse);
  void GrowDepthVectors();
  // The bookkeeping of every element start: its sequence number and depth;
  // false (and the parse aborted) beyond the reader's depth limit.
  bool EnterElement();
  void FillRecord(std::u16string_view uri, std::u16string_view local_name,
                  const platform::SaxAttributes& attributes);
  void Run(ElementHandler handler) { (this->*handler.member())(); }

  void HandleMarkupCompatibility();
  void EndAlternateContent();

  // The captured root's attributes: a declaration of every namespace in
  // scope at the current element.
  void BuildCaptureAttributes();
  void CollectInScopeNamespaces();
  // CFError 3 when the running capture has outgrown the allowance.
  void CheckCaptureSize() const;
  // Drops a running capture without storing it.
  void AbandonCapture() noexcept;

  void HandleContentTypesRoot();
  void HandleContentTypeEntry();
  void HandleRelationshipsRoot();
  void HandleRelationship();
  // Parses the relationships part `part` into the list of the part state.
  void ReadRelationshipsPart(const Part& part, int state);

  // Dispatch.
  int part_state_ = PART_IDLE;
  std::uint32_t parse_flags_ = 0;
  std::uint32_t state_flags_ = 0;
  std::vector<ELEMENT_RECORD> records_;
  std::vector<HANDLER_FRAME> frames_;
  int depth_ = 0;
  int skip_depth_ = 0;  // 0: nothing skipped
  int capture_depth_ = 0;
  int alternate_content_nesting_ = 0;
  int element_sequence_ = 0;
  CFAttributeIterator attributes_;
  int current_value_ = 0;
  ElementHandler start_handler_;
  CharactersHandler characters_handler_;
  std::u16string* text_target_ = nullptr;
  platform::SaxXmlWriter* capture_writer_ = nullptr;
  platform::SaxAttributeList capture_attributes_;  // of the captured root
  // The declarations in scope at the captured root, with their depth order.
  struct IN_SCOPE_DECLARATION {
    const CFDeclarationMap::Entry* entry;
    int order;
  };
  std::vector<IN_SCOPE_DECLARATION> in_scope_;
  std::uint64_t capture_allowance_ = kCaptureAllowance;  // bytes
  bool parsing_ = false;

  // Theme colours and the last result computed for each.
  struct THEME_COLOR_CACHE {
    COLORREF color = kAutoColor;
    int shade = -2;
    int tint = -2;
  };
  THEME_COLOR_ENTRY theme_colors_[kThemeColorCount];
  THEME_COLOR_CACHE theme_color_cache_[kThemeColorCount];
  COLORREF window_text_color_;

  // Package layer.
  ZipPackage package_;
  std::vector<CONTENT_TYPE_ENTRY> content_type_defaults_;
  std::vector<CONTENT_TYPE_ENTRY> content_type_overrides_;
  // The index in each list of the first entry of a name, by the name with
  // its ASCII letters in lower case.
  std::unordered_map<std::u16string, std::size_t> content_type_default_index_;
  std::unordered_map<std::u16string, std::size_t> content_type_override_index_;
  std::vector<RELATIONSHIP_RECORD> package_relationships_;
  std::vector<RELATIONSHIP_RECORD> part_relationships_;
  // The current part's relationships by Id: the position of the first one
  // with each Id, made once the part's list is read.
  CFStringIndex<char16_t> relationship_by_id_;
  auto RelationshipIdAt() const {
    return [this](std::size_t i) { return std::u16string_view(part_relationships_[i].id); };
  }
  std::uint64_t relationship_target_budget_ = kRelationshipTargetBudget;
  std::uint64_t relationship_target_units_ = 0;  // handed out of the budget
  std::u16string current_part_name_;
  std::u16string current_part_folder_;
  std::u16string relationships_suffix_;
  CONTENT_TYPE_ENTRY standard_parts_[kStandardPartCount];
};

// The dispatch of reader events to element handlers: element records,
// handler frames, skipping, markup compatibility and the parse itself.
#include "foundation/xml/sax_dispatch.h"

#include <algorithm>
#include <exception>

#include "foundation/entry/error.h"
#include "foundation/util/byte_array.h"
#include "foundation/util/color_values.h"
#include "foundation/util/number_parsers.h"
#include "platform/system_colors.h"
#include "platform/xml_sax_reader.h"

CFSaxDispatch::CFSaxDispatch()
    : records_(kInitialDepthCapacity),
      frames_(kInitialDepthCapacity),
      window_text_color_(platform::GetSysColor(platform::kSystemColorWindowText)),
      relationships_suffix_(u".rels") {}

CFSaxDispatch::~CFSaxDispatch() = default;

// ---- Parsing ---------------------------------------------------------------

template <class Parse>
void CFSaxDispatch::RunParse(Parse parse) {
  if (parsing_) ThrowFilterError(FILTER_INTERNAL);  // one parse at a time: the records are shared
  element_sequence_ = 0;
  parse_flags_ = 0;
  struct EndOfParse {
    CFSaxDispatch* self;
    ~EndOfParse() {
      self->AbandonCapture();  // a parse that ended before the captured element did
      self->parsing_ = false;
      self->part_state_ = PART_IDLE;
      self->attributes_.Unbind();
    }
  } end_of_parse{this};
  parsing_ = true;
  platform::SaxReader reader(this, this);
  const HRESULT hr = parse(reader);
  if (Failed(hr) && (parse_flags_ & kParseAbort) != 0) ThrowFilterError(FILTER_MALFORMED);
}

void CFSaxDispatch::RunSaxReader(std::span<const std::uint8_t> bytes) {
  RunParse([bytes](platform::SaxReader& reader) { return reader.ParseBytes(bytes); });
}

void CFSaxDispatch::RunSaxReader(std::u16string_view text) {
  RunParse([text](platform::SaxReader& reader) { return reader.ParseText(text); });
}


namespace {

// An entry's pieces as the reader takes them.
class PartSource final : public platform::SaxByteSource {
 public:
  explicit PartSource(PartStream& stream) : stream_(stream) {}
  std::span<const std::uint8_t> NextPiece() noexcept override { return stream_.Next(); }

 private:
  PartStream& stream_;
};

}  // namespace

void CFSaxDispatch::ParsePart(const Part& part) { ParsePart(part, nullptr); }

void CFSaxDispatch::ParsePart(const Part& part, platform::SaxRecording* recording) {
  // The entry is inflated while it is parsed, a reader's chunk at a time,
  // and never held whole.
  PartStream stream(part, platform::SaxReader::kDefaultChunkSize);
  if (const int result = stream.Open()) ThrowFilterError(FilterErrorForPart(result));
  PartSource source(stream);
  std::exception_ptr failure;
  try {
    RunParse([&source, recording](platform::SaxReader& reader) { return reader.ParseStream(source, recording); });
  } catch (...) {
    failure = std::current_exception();
  }
  // The rest of the entry is checked whatever the parse did: damaged data
  // fails the part as it would have before any of it was parsed.
  if (const int result = stream.End()) {
    if (recording) recording->Clear();
    ThrowFilterError(FilterErrorForPart(result));
  }
  if (failure) std::rethrow_exception(failure);
}

void CFSaxDispatch::PlayRecording(const platform::SaxRecording& recording) {
  if (!recording.IsComplete()) ThrowFilterError(FILTER_INTERNAL);
  RunParse([&recording](platform::SaxReader& reader) { return reader.Play(recording); });
}

void CFSaxDispatch::InstallRootHandler(ElementHandler root, ElementHandler end) {
  frames_[0] = HANDLER_FRAME{start_handler_, end};
  start_handler_ = root;
  skip_depth_ = 0;
}

void CFSaxDispatch::RequireIdlePartState() const {
  if (part_state_ != PART_IDLE) ThrowFilterError(FILTER_INTERNAL);
}

// ---- Events ----------------------------------------------------------------

HRESULT CFSaxDispatch::startDocument() {
  depth_ = 0;
  skip_depth_ = 0;
  // What an earlier parse that ended early may have left behind: frames of
  // elements that never ended, an open mc:AlternateContent, a characters
  // handler and its target. Frame 0 holds the root handler's frame.
  for (std::size_t i = 1; i < frames_.size(); ++i) frames_[i] = HANDLER_FRAME{};
  alternate_content_nesting_ = 0;
  state_flags_ &= ~kStateAlternativeTaken;
  characters_handler_ = nullptr;
  text_target_ = nullptr;
  return S_OK;
}

HRESULT CFSaxDispatch::endDocument() {
  if (IsCaptureRunning()) EndCapture();
  part_state_ = PART_IDLE;
  start_handler_ = nullptr;
  return S_OK;
}

void CFSaxDispatch::GrowDepthVectors() {
  const std::size_t size = static_cast<std::size_t>(depth_) + kDepthGrowth;
  records_.resize(size);
  frames_.resize(size);
}

// Inline: it runs for every element.
[[gnu::always_inline]] inline void CFSaxDispatch::FillRecord(std::u16string_view uri, std::u16string_view local_name,
                               const platform::SaxAttributes& attributes) {
  ELEMENT_RECORD& record = records_[static_cast<std::size_t>(depth_)];
  attributes_.IdentifyElement(attributes, uri, local_name, &record.element_id, &record.namespace_id);
  record.uri.clear();
  if (record.namespace_id == kUnknownNamespace) record.uri.assign(uri);
  record.declarations.Clear();
}

bool CFSaxDispatch::EnterElement() {
  ++element_sequence_;
  ++depth_;
  // The reader bounds the depth; a deeper document is refused like a
  // malformed one rather than growing the vectors further.
  if (depth_ > platform::kSaxMaxDepth) {
    parse_flags_ |= kParseAbort;
    return false;
  }
  if (static_cast<std::size_t>(depth_) >= records_.size()) GrowDepthVectors();
  return true;
}

HRESULT CFSaxDispatch::skippedElement(bool start) {
  if (start) return EnterElement() ? S_OK : E_FAIL;
  if (depth_ <= 0) return E_FAIL;
  --depth_;
  return S_OK;
}

HRESULT CFSaxDispatch::startElement(std::u16string_view uri, std::u16string_view local_name,
                                    std::u16string_view qname, const platform::SaxAttributes& attributes) {
  if (!EnterElement()) return E_FAIL;
  if (IsCaptureRunning()) {
    const HRESULT hr = capture_writer_->startElement(uri, local_name, qname, attributes);
    if (Failed(hr)) return hr;
    CheckCaptureSize();
  }
  if (skip_depth_ != 0) {
    if (skip_depth_ < depth_) return S_OK;  // inside a skipped subtree
    skip_depth_ = 0;
  }
  skip_depth_ = depth_;  // unless the handler pushes, the children are skipped
  if (!start_handler_) return E_FAIL;
  parse_flags_ &= ~kParseRecognised;

  FillRecord(uri, local_name, attributes);
  ELEMENT_RECORD& record = records_[static_cast<std::size_t>(depth_)];
  if (record.namespace_id == kUnknownNamespace) return S_OK;

  struct Unbind {
    CFAttributeIterator* cursor;
    ~Unbind() { cursor->Unbind(); }
  } unbind{&attributes_};
  attributes_.Bind(&record, &attributes);
  if (record.namespace_id == NS_mc) {
    HandleMarkupCompatibility();
  } else {
    Run(start_handler_);
  }

  if ((parse_flags_ & (kParseAbort | kParseCaptureRequested)) == 0) return S_OK;
  parse_flags_ &= ~kParseCaptureRequested;
  if ((parse_flags_ & kParseAbort) != 0) return E_FAIL;
  StartCapture(uri, local_name, qname);
  return S_OK;
}

HRESULT CFSaxDispatch::endElement(std::u16string_view uri, std::u16string_view local_name,
                                  std::u16string_view qname) {
  if (depth_ <= 0) return E_FAIL;  // an end without a start
  if (IsCaptureRunning()) {
    const HRESULT hr = capture_writer_->endElement(uri, local_name, qname);
    if (Failed(hr)) return hr;
    CheckCaptureSize();
    if (capture_depth_ < depth_) {
      --depth_;
      return S_OK;
    }
    EndCapture();
  }
  if (skip_depth_ != 0 && depth_ >= skip_depth_) {
    if (skip_depth_ < depth_) {
      --depth_;
      return S_OK;
    }
    skip_depth_ = 0;
  }
  HANDLER_FRAME& frame = frames_[static_cast<std::size_t>(depth_)];
  const ElementHandler end = frame.end;
  frame.end = nullptr;
  if (end) Run(end);
  if (end != ElementHandler(&CFSaxDispatch::RestoreHandler)) RestoreHandler();
  --depth_;
  return S_OK;
}

HRESULT CFSaxDispatch::characters(std::u16string_view text) {
  if (IsCaptureRunning()) {
    const HRESULT hr = capture_writer_->characters(text);
    CheckCaptureSize();
    return hr;
  }
  if (characters_handler_ && !text.empty()) (this->*characters_handler_.member())(text);
  return S_OK;
}

HRESULT CFSaxDispatch::fatalError(const platform::SaxFatalError&) {
  parse_flags_ |= kParseAbort;
  return S_OK;
}

// ---- Handler stack ---------------------------------------------------------

void CFSaxDispatch::PushChildHandler(ElementHandler start) {
  PushHandlers(start, &CFSaxDispatch::RestoreHandler);
}

void CFSaxDispatch::PushHandlers(ElementHandler start, ElementHandler end) {
  frames_[static_cast<std::size_t>(depth_)] = HANDLER_FRAME{start_handler_, end};
  start_handler_ = start;
  skip_depth_ = 0;
}

void CFSaxDispatch::PassChildrenThrough() { PushEndHandler(&CFSaxDispatch::RestoreHandler); }

void CFSaxDispatch::PushEndHandler(ElementHandler end) {
  frames_[static_cast<std::size_t>(depth_)] = HANDLER_FRAME{start_handler_, end};
  skip_depth_ = 0;
}

void CFSaxDispatch::SetEndHandler(ElementHandler end) {
  frames_[static_cast<std::size_t>(depth_)] = HANDLER_FRAME{start_handler_, end};
  start_handler_ = nullptr;
}

void CFSaxDispatch::RestoreHandler() {
  HANDLER_FRAME& frame = frames_[static_cast<std::size_t>(depth_)];
  if (!frame.saved_start) return;
  start_handler_ = frame.saved_start;
  frame = HANDLER_FRAME{};
}

void CFSaxDispatch::BeginText(CharactersHandler handler) {
  SetEndHandler(&CFSaxDispatch::EndText);
  characters_handler_ = handler;
}

void CFSaxDispatch::EndText() {
  text_target_ = nullptr;
  characters_handler_ = nullptr;
}

void CFSaxDispatch::AppendToTextTarget(std::u16string_view text) {
  if (text_target_ != nullptr) text_target_->append(text);
}

ELEMENT_ID CFSaxDispatch::GetParentElementId(bool immediate) const {
  for (int d = depth_ - 1; d >= 1; --d) {
    const ELEMENT_RECORD& record = records_[static_cast<std::size_t>(d)];
    if (immediate || record.namespace_id != NS_mc) return record.element_id;
    const ELEMENT_ID id = record.element_id;
    if (id != EL_AlternateContent && id != EL_Choice && id != EL_Fallback) return id;
  }
  return kNotInTable;
}

// ---- Markup compatibility ----------------------------------------------------

// The start handler of every element of the markup-compatibility namespace:
// the first mc:Fallback of an outermost mc:AlternateContent is read in its
// place; mc:Choice, further alternatives and nested AlternateContent are
// skipped.
void CFSaxDispatch::HandleMarkupCompatibility() {
  switch (CurrentRecord().element_id) {
    case EL_AlternateContent:
      ++alternate_content_nesting_;
      if (alternate_content_nesting_ == 1) {
        PushEndHandler(&CFSaxDispatch::EndAlternateContent);
      } else {
        SetEndHandler(&CFSaxDispatch::EndAlternateContent);
      }
      break;
    case EL_Choice:
      SetEndHandler(&CFSaxDispatch::RestoreHandler);
      break;
    case EL_Fallback:
      if (depth_ >= 2 && records_[static_cast<std::size_t>(depth_ - 1)].element_id == EL_AlternateContent &&
          alternate_content_nesting_ == 1 && (state_flags_ & kStateAlternativeTaken) == 0) {
        state_flags_ |= kStateAlternativeTaken;
        PassChildrenThrough();
      } else {
        SetEndHandler(&CFSaxDispatch::RestoreHandler);
      }
      break;
    default:
      break;  // skipped with its subtree
  }
}

void CFSaxDispatch::EndAlternateContent() {
  if (alternate_content_nesting_ > 0) --alternate_content_nesting_;
  if (alternate_content_nesting_ == 0) state_flags_ &= ~kStateAlternativeTaken;
}

// ---- Typed readers of `val` ------------------------------------------------

bool CFSaxDispatch::ReadValInt() {
  if (!FindAttribute(AT_val)) return false;
  current_value_ = ParseInt(attributes_.value(), true);
  return true;
}

bool CFSaxDispatch::ReadValOnOff() {
  if (!FindAttribute(AT_val)) return true;
  bool on = true;
  ParseOnOff(attributes_.value(), &on);
  return on;
}

bool CFSaxDispatch::ReadValColor(COLORREF* out) {
  if (!FindAttribute(AT_val)) return false;
  std::uint32_t rrggbb;
  if (!ParseHex(attributes_.value(), &rrggbb, 6)) return false;
  *out = RgbToColorRef(rrggbb);
  return true;
}

std::uint32_t CFSaxDispatch::ReadTblLook() {
  std::uint32_t bits = 0;
  while (NextAttribute()) {
    std::uint32_t bit = 0;
    switch (attributes_.id()) {
      case AT_val: {
        std::uint32_t look;
        return ParseHex(attributes_.value(), &look, 4) ? look : 0;
      }
      case AT_firstRow:
        bit = 0x20;
        break;
      case AT_lastRow:
        bit = 0x40;
        break;
      case AT_firstColumn:
        bit = 0x80;
        break;
      case AT_lastColumn:
        bit = 0x100;
        break;
      case AT_noHBand:
        bit = 0x200;
        break;
      case AT_noVBand:
        bit = 0x400;
        break;
      default:
        break;
    }
    if (bit == 0) continue;
    bool on = true;  // also for a value that is no on/off word
    ParseOnOff(attributes_.value(), &on);
    if (on) bits |= bit;
  }
  return bits;
}

// ---- Capture of a subtree ---------------------------------------------------

void CFSaxDispatch::SetCaptureWriter(platform::SaxXmlWriter* writer) {
  capture_writer_ = writer;
  if (writer != nullptr) {
    state_flags_ |= kStateCaptureAvailable;
  } else {
    state_flags_ &= ~kStateCaptureAvailable;
  }
}

// Every declaration of the elements from the root to the current one; of two
// with the same name the inner one stays. They come out sorted by name.
void CFSaxDispatch::CollectInScopeNamespaces() {
  in_scope_.clear();
  int order = 0;
  for (int d = 1; d <= depth_; ++d) {
    for (const CFDeclarationMap::Entry& entry : records_[static_cast<std::size_t>(d)].declarations)
      in_scope_.push_back(IN_SCOPE_DECLARATION{&entry, order++});
  }
  std::sort(in_scope_.begin(), in_scope_.end(), [](const IN_SCOPE_DECLARATION& a, const IN_SCOPE_DECLARATION& b) {
    const int names = a.entry->name.compare(b.entry->name);
    return names != 0 ? names < 0 : a.order < b.order;
  });
  // The last of each run of one name is the innermost.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < in_scope_.size(); ++i) {
    if (i + 1 < in_scope_.size() && in_scope_[i + 1].entry->name == in_scope_[i].entry->name) continue;
    in_scope_[kept++] = in_scope_[i];
  }
  in_scope_.resize(kept);
}

void CFSaxDispatch::BuildCaptureAttributes() {
  capture_attributes_.clear();
  // Walked to the end, so that the element's own declarations are all in its
  // record, wherever they stand among its attributes.
  while (attributes_.NextAttribute()) {
  }
  CollectInScopeNamespaces();
  for (const IN_SCOPE_DECLARATION& declaration : in_scope_)
    capture_attributes_.addAttribute(u"", u"", declaration.entry->name, u"", declaration.entry->uri);
}

void CFSaxDispatch::CheckCaptureSize() const {
  if (capture_writer_->output().size() * sizeof(char16_t) > capture_allowance_) ThrowFilterError(FILTER_OUT_OF_MEMORY);
}

void CFSaxDispatch::StartCapture(std::u16string_view uri, std::u16string_view local_name,
                                 std::u16string_view qname) {
  if ((state_flags_ & kStateCaptureAvailable) == 0 || capture_writer_ == nullptr || IsCaptureRunning()) return;
  BuildCaptureAttributes();
  capture_writer_->Reset();
  if (Failed(capture_writer_->startDocument()) ||
      Failed(capture_writer_->startElement(uri, local_name, qname, capture_attributes_))) {
    capture_writer_->Reset();
    capture_depth_ = 0;
    return;  // the element is simply skipped
  }
  capture_depth_ = depth_;
  state_flags_ |= kStateCaptureRunning;
  CheckCaptureSize();
}

void CFSaxDispatch::EndCapture() {
  const bool running = IsCaptureRunning();
  capture_depth_ = 0;
  state_flags_ &= ~kStateCaptureRunning;
  parse_flags_ &= ~kParseCaptureRequested;
  if (!running) return;
  if (Failed(capture_writer_->endDocument())) {
    capture_writer_->Reset();
    return;
  }
  const std::uint64_t bytes = capture_writer_->output().size() * sizeof(char16_t);
  capture_allowance_ -= std::min(bytes, capture_allowance_);  // endDocument may have closed a start tag
  StoreCapturedText(*capture_writer_);
}

void CFSaxDispatch::StoreCapturedText(platform::SaxXmlWriter&) {}

void CFSaxDispatch::AbandonCapture() noexcept {
  if (!IsCaptureRunning()) return;
  capture_writer_->Reset();
  capture_depth_ = 0;
  state_flags_ &= ~kStateCaptureRunning;
}

// A concrete dispatch for the tests: two element handlers, A and B, that log
// each element they see and then do what the test asked for that element
// (push the other handler, pass the children through, set an end handler,
// skip, read attributes, capture ...), plus an end handler that logs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vocabulary/markup_names.h"
#include "foundation/xml/sax_dispatch.h"
#include "platform/unicode.h"
#include "platform/xml_sax_reader.h"
#include "platform/xml_sax_recording.h"
#include "platform/xml_sax_writer.h"

namespace dispatchtest {

inline constexpr std::string_view kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// A document whose root w:document declares the prefixes w and mc.
inline std::string WordDocument(std::string_view body) {
  std::string xml = "<w:document xmlns:w=\"";
  xml.append(kW).append("\" xmlns:mc=\"").append(kMc).append("\">").append(body).append("</w:document>");
  return xml;
}

inline std::string U8(std::u16string_view text) { return platform::ToUtf8(text); }

enum class Action {
  kPush,         // PushChildHandler(the other handler)
  kPushHandlers, // PushHandlers(the other handler, LogEnd)
  kPassThrough,  // PassChildrenThrough
  kPushEnd,      // PushEndHandler(LogEnd)
  kSetEnd,       // SetEndHandler(LogEnd)
  kSkip,         // nothing
  kText,         // its text into `text` (text target, AppendToTextTarget, EndText)
  kCapture,      // asks for the capture of its subtree
};

class TestDispatch : public CFSaxDispatch {
 public:
  using CFSaxDispatch::AppendToTextTarget;
  using CFSaxDispatch::Attributes;
  using CFSaxDispatch::CurrentRecord;
  using CFSaxDispatch::CurrentValue;
  using CFSaxDispatch::Depth;
  using CFSaxDispatch::ElementRecordCount;
  using CFSaxDispatch::ElementSequence;
  using CFSaxDispatch::FindAttribute;
  using CFSaxDispatch::GetParentElementId;
  using CFSaxDispatch::HandlerFrameCount;
  using CFSaxDispatch::InstallRootHandler;
  using CFSaxDispatch::NextAttribute;
  using CFSaxDispatch::ParseFlags;
  using CFSaxDispatch::ReadBorder;
  using CFSaxDispatch::ReadFrameHorizontal;
  using CFSaxDispatch::ReadShading;
  using CFSaxDispatch::ReadTblLook;
  using CFSaxDispatch::ReadValColor;
  using CFSaxDispatch::ReadValInt;
  using CFSaxDispatch::ReadValOnOff;
  using CFSaxDispatch::ReadWidth;
  using CFSaxDispatch::ResolveShadingColor;
  using CFSaxDispatch::ResolveThemeColor;
  using CFSaxDispatch::RunSaxReader;
  using CFSaxDispatch::SetCaptureWriter;
  using CFSaxDispatch::SetParseFlags;
  using CFSaxDispatch::SetThemeColor;
  using CFSaxDispatch::StateFlags;
  using CFSaxDispatch::WindowTextColor;

  // One line per handler call: "A:p", "B:r", "end:p".
  std::vector<std::string> log;
  // What each handler does with an element, by element id; kPush otherwise.
  std::map<ELEMENT_ID, Action> actions;
  // Called by A and B after logging, before the action (may read attributes
  // or throw).
  std::function<void(TestDispatch&)> inspect;
  std::u16string text;

  // Parses `xml` with A as the root handler.
  void Parse(std::string_view xml) {
    InstallRootHandler(&TestDispatch::HandleA);
    RunSaxReader(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
  }

  // Reads `text` (such as captured text) with A as the root handler.
  void ParseText(std::u16string_view text) {
    InstallRootHandler(&TestDispatch::HandleA);
    RunSaxReader(text);
  }

  // Parses `xml` as the import's content pass reads the main document: its
  // events recorded by a parse, then played to A as the root handler.
  void Play(std::string_view xml) {
    platform::SaxRecording recording;
    platform::SaxXmlWriter ignored;
    platform::SaxReader(&ignored, nullptr)
        .ParseBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()),
                    &recording);
    InstallRootHandler(&TestDispatch::HandleA);
    PlayRecording(recording);
  }

  std::string CurrentName() const {
    const ELEMENT_ID id = CurrentRecord().element_id;
    return id < 0 ? std::string("?") : U8(kElementNames[id]);
  }

 private:
  void HandleA() { Handle("A:", &TestDispatch::HandleB); }
  void HandleB() { Handle("B:", &TestDispatch::HandleA); }
  void LogEnd() { log.push_back("end:" + CurrentName()); }

  void Handle(const char* who, ElementHandler other) {
    log.push_back(who + CurrentName());
    if (inspect) inspect(*this);
    const auto found = actions.find(CurrentRecord().element_id);
    switch (found == actions.end() ? Action::kPush : found->second) {
      case Action::kPush:
        PushChildHandler(other);
        break;
      case Action::kPushHandlers:
        PushHandlers(other, &TestDispatch::LogEnd);
        break;
      case Action::kPassThrough:
        PassChildrenThrough();
        break;
      case Action::kPushEnd:
        PushEndHandler(&TestDispatch::LogEnd);
        break;
      case Action::kSetEnd:
        SetEndHandler(&TestDispatch::LogEnd);
        break;
      case Action::kSkip:
        break;
      case Action::kText:
        SetTextTarget(&text);
        BeginText(&TestDispatch::AppendToTextTarget);
        break;
      case Action::kCapture:
        SetParseFlags(kParseCaptureRequested);
        SetEndHandler(&TestDispatch::LogEnd);
        break;
    }
  }
};

}  // namespace dispatchtest

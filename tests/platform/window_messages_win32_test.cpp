// On Windows the import asks the host's own window how much room the text of
// each text frame needs: message 0x800, whose request points at the frame's
// embedded host document block, then WM_GETMINMAXINFO, whose minimum
// tracking size is that room in pixels. The host windows here are
// message-only windows (their parent is HWND_MESSAGE): the system makes them
// without a desktop, so that the tests run under Wine without a display.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/hostblock/block_records.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/util/byte_cursor.h"
#include "foundation/util/le_bytes.h"
#include "support/docx_packages.h"
#include "support/filter_calls.h"

#include <windows.h>

namespace {

constexpr UINT kFrameSizeRequest = 0x800;
constexpr std::uint16_t kHostVersion = 1800;
constexpr std::uint16_t kTextFrame = 0x8007;

// The text blocks of the main story of the host document block at `block`.
std::vector<CFHostBlock> TextBlocks(const std::uint8_t* block, std::size_t size) {
  CFByteReader in(block, size);
  const HOST_BLOCK_HEADER<const std::uint8_t> header(in.Take(HOST_BLOCK_HEADER<const std::uint8_t>::kSize));
  if (header.Version() != kHostVersion) ThrowFilterError(FILTER_INTERNAL);
  in.Seek(header.FirstBlockOffset());
  std::vector<CFHostBlock> blocks(header.TextBlockCount());
  for (CFHostBlock& text : blocks) text.Attach(in);
  return blocks;
}

// The text of the embedded host document block at `frame`, read as a host
// reads it: the block's handle and size come from its address.
std::u16string FrameText(const std::uint8_t* frame) {
  HGLOBAL handle = ::GlobalHandle(frame);
  if (handle == nullptr) ThrowFilterError(FILTER_INTERNAL);
  std::u16string text;
  for (const CFHostBlock& block : TextBlocks(frame, ::GlobalSize(handle))) text += block.Text();
  return text;
}

// What a host window saw: each message it received and, for each frame-size
// request, the frame's text (or what was wrong with the request).
struct HostLog {
  bool answers = true;  // false: the window knows nothing of the request
  std::vector<UINT> messages;
  std::vector<std::u16string> frames;
  std::vector<std::string> faults;
  LONG pending_width = 0;  // the answer to the next WM_GETMINMAXINFO
};

// A host that lays out a frame's text at 10 pixels a character in a line 80
// pixels high.
LRESULT AnswerAsAHost(HostLog& log, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  log.messages.push_back(message);
  if (message == kFrameSizeRequest && log.answers) {
    const auto* request = reinterpret_cast<const std::uint8_t*>(lparam);
    // Everything but the block's address at 18 is fixed.
    std::uint8_t expected[72] = {};
    le::PutU16(expected, 0, kHostVersion);
    std::memset(expected + 2, 0xFF, 8);
    std::memcpy(expected + 18, request + 18, 8);
    le::PutU16(expected, 34, 10);
    if (wparam != 0 || std::memcmp(request, expected, sizeof expected) != 0) {
      log.faults.push_back("malformed request");
      return 0;
    }
    try {
      const std::u16string text = FrameText(reinterpret_cast<const std::uint8_t*>(le::Pointer(request, 18)));
      log.frames.push_back(text);
      log.pending_width = static_cast<LONG>(10 * text.size());
      return 1;
    } catch (const CFError&) {
      log.faults.push_back("the request names no embedded block");
      return 0;
    }
  }
  if (message == WM_GETMINMAXINFO && log.pending_width != 0) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
    info->ptMinTrackSize.x = log.pending_width;
    info->ptMinTrackSize.y = 80;
    log.pending_width = 0;
    return 0;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK HostWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* log = reinterpret_cast<HostLog*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (log == nullptr) return ::DefWindowProcA(window, message, wparam, lparam);
  return AnswerAsAHost(*log, window, message, wparam, lparam);
}

const char* HostWindowClass() {
  static const char* const name = [] {
    WNDCLASSA type{};
    type.lpfnWndProc = HostWindowProcedure;
    type.hInstance = ::GetModuleHandleA(nullptr);
    type.lpszClassName = "QmTestHostWindow";
    return ::RegisterClassA(&type) != 0 ? type.lpszClassName : nullptr;
  }();
  return name;
}

HWND MakeHostWindow(HostLog* log) {
  return ::CreateWindowExA(0, HostWindowClass(), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           ::GetModuleHandleA(nullptr), log);
}

// A host window of a thread of its own that answers while the import waits,
// as a host's window does when the host converts away from its window's
// thread.
class WindowThread {
 public:
  explicit WindowThread(HostLog* log) {
    std::promise<void> made;
    std::future<void> ready = made.get_future();
    thread_ = std::thread([this, log, &made] {
      window_ = MakeHostWindow(log);
      thread_id_ = ::GetCurrentThreadId();
      made.set_value();
      MSG message;
      while (::GetMessageA(&message, nullptr, 0, 0) > 0) ::DispatchMessageA(&message);
      if (window_ != nullptr) ::DestroyWindow(window_);
    });
    ready.wait();
  }
  ~WindowThread() {
    while (!::PostThreadMessageA(thread_id_, WM_QUIT, 0, 0)) std::this_thread::yield();
    thread_.join();
  }
  HWND Window() const { return window_; }

 private:
  std::thread thread_;
  DWORD thread_id_ = 0;
  HWND window_ = nullptr;
};

// A text frame of 1 inch by 1 inch with insets of 0.1 inch on all sides,
// holding `text`: in line with the text or positioned.
std::string Frame(const char* text, bool positioned) {
  std::string xml = "<w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape stroked=\"f\" style=\"";
  xml += positioned ? "position:absolute;" : "";
  xml += "width:1in;height:1in\"><v:textbox inset=\"0.1in,0.1in,0.1in,0.1in\"><w:txbxContent><w:p><w:r><w:t>";
  xml += text;
  xml += "</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
  return xml;
}

struct FrameSize {
  bool positioned;
  int width, height;
  bool operator==(const FrameSize&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FrameSize& frame) {
  return out << (frame.positioned ? "positioned " : "in line ") << frame.width << " x " << frame.height;
}

// Imports the two frames' package with `window` as the host window and
// returns the frames' sizes, in the order of the text.
std::vector<FrameSize> ImportFrames(HWND window) {
  static const docxfx::Bytes package = docxfx::Docx("<w:p><w:r><w:t>In line</w:t></w:r>" + Frame("Stretched!", false) +
                                                    "</w:p><w:p>" + Frame("Fits", true) + "</w:p>");
  HGLOBAL input = testsupport::GlobalBlockOf(package);
  const testsupport::FilterCall call = testsupport::ImportPackage(input, 0, window);
  ::GlobalFree(input);
  EXPECT_EQ(call.code, 0);
  HGLOBAL result = call.block;
  if (result == nullptr) return {};
  const std::vector<std::uint8_t> bytes = testsupport::GlobalBlockBytes(result);
  ::GlobalFree(result);

  std::vector<FrameSize> frames;
  for (const CFHostBlock& block : TextBlocks(bytes.data(), bytes.size())) {
    for (const auto object : block.Objects())
      if (object.Kind() == kTextFrame) frames.push_back({false, object.Width(), object.Height()});
    for (const auto object : block.AnchoredObjects())
      if (object.Kind() == kTextFrame) frames.push_back({true, object.Width(), object.Height()});
  }
  return frames;
}

int ScreenDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

// The frames are 1440 twips square with 1122 twips for their text at 96 dpi
// (insets of 144 and a margin of 30). "Stretched!" takes 100 pixels, which
// with one more are 1515 twips: that frame grows by 394. "Fits" takes 40
// pixels and keeps its width. The line's 80 pixels are 1215 twips, and both
// frames grow by 94 in height.
TEST(HostWindowMessages, TextFramesTakeTheSizeTheHostWindowAnswers) {
  ASSERT_EQ(ScreenDpi(), 96) << "the sizes below are those of a 96 dpi screen";
  const std::vector<FrameSize> grown = {{false, 1440 + 394, 1440 + 94}, {true, 1440, 1440 + 94}};
  const std::vector<UINT> asked = {kFrameSizeRequest, WM_GETMINMAXINFO, kFrameSizeRequest, WM_GETMINMAXINFO};

  for (const bool own_thread : {false, true}) {
    SCOPED_TRACE(own_thread ? "a window of another thread" : "a window of the importing thread");
    HostLog log;
    std::vector<FrameSize> frames;
    std::vector<UINT> received;  // during the import
    if (own_thread) {
      WindowThread host(&log);
      ASSERT_NE(host.Window(), nullptr);
      log.messages.clear();
      frames = ImportFrames(host.Window());
      received = log.messages;
    } else {
      HWND window = MakeHostWindow(&log);
      ASSERT_NE(window, nullptr) << ::GetLastError();
      log.messages.clear();  // those of its creation
      frames = ImportFrames(window);
      received = log.messages;
      ::DestroyWindow(window);
    }
    EXPECT_EQ(frames, grown);
    // Nothing but the two questions about each frame reached the host.
    EXPECT_EQ(received, asked);
    EXPECT_EQ(log.frames, (std::vector<std::u16string>{u"Stretched!", u"Fits"}));
    EXPECT_TRUE(log.faults.empty()) << log.faults.front();
  }
}

// Without an answer the frames keep the size their insets give them.
TEST(HostWindowMessages, FramesKeepTheirSizeWithoutAnAnswer) {
  const std::vector<FrameSize> kept = {{false, 1440, 1440}, {true, 1440, 1440}};

  // A window that knows nothing of the request answers 0 and is asked no more.
  HostLog log;
  log.answers = false;
  HWND deaf = MakeHostWindow(&log);
  ASSERT_NE(deaf, nullptr) << ::GetLastError();
  log.messages.clear();
  EXPECT_EQ(ImportFrames(deaf), kept);
  EXPECT_EQ(log.messages, (std::vector<UINT>{kFrameSizeRequest, kFrameSizeRequest}));

  // Handles that name no window are never sent anything.
  ::DestroyWindow(deaf);
  log.messages.clear();
  HANDLE event = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const struct {
    const char* what;
    HWND window;
  } no_windows[] = {
      {"no window", nullptr},
      {"a destroyed window", deaf},
      {"a handle that is no window", static_cast<HWND>(event)},
  };
  for (const auto& c : no_windows) EXPECT_EQ(ImportFrames(c.window), kept) << c.what;
  EXPECT_TRUE(log.messages.empty());
  ::CloseHandle(event);
}

}  // namespace

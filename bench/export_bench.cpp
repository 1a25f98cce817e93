// Exports a host document of about 120000 formatted paragraphs (text blocks
// of up to 30000 characters, one paragraph style) through QM_Export and
// reports the time, the size of the word/document.xml it wrote and the
// peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/entry/exports.h"
#include "foundation/hostblock/document_builder.h"
#include "foundation/hostblock/style_record.h"
#include "foundation/hostblock/table_records.h"
#include "foundation/hostblock/text_block_builder.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/byte_array.h"
#include "platform/global_memory.h"

namespace {

using Clock = std::chrono::steady_clock;
using W = std::uint8_t;

constexpr double kMiB = 1024.0 * 1024.0;
// Text budget of one block, in UTF-16 units. Block stores positions in 16 bits and counts them
// from 1 up to the text size plus 1, so the largest here is 30001, which fits.
constexpr std::size_t kBlockText = 30000;

FONT_ENTRY Font(std::u16string_view face, std::int16_t height, std::int16_t weight) {
  FONT_ENTRY font;
  font.Format().SetHeight(height);
  font.Format().SetWeight(weight);
  font.Format().SetPitchAndFamily(0x12);
  font.Extension().SetWideFace(face);
  return font;
}

// Used for the paragraph format of the blocks and for the Normal style, so that both hold the same
// spacing and tabs. The last tab has to fit in 16 bits: 1134 x 57 = 64638 does, 1134 x 58 = 65772
// would wrap.
void DefaultParaFormat(HOST_PARA_FORMAT<W> format) {
  format.SetLineSpacing(100);
  for (unsigned k = 0; k < kTabStopCount; ++k)
    format.SetTabStop(k, kTabLeft, static_cast<std::uint16_t>(1134 * (k + 1)));
}

// One block of paragraphs of `sentence`, each in three runs (plain, bold,
// plain).
std::vector<std::uint8_t> Block(const std::u16string& sentence, std::size_t paragraphs, bool continued) {
  CFTextBlockBuilder b;
  std::u16string text;
  for (std::size_t i = 0; i < paragraphs; ++i) {
    text += sentence;
    if (i + 1 < paragraphs || continued) text.push_back(u'\n');
  }
  b.SetText(text);
  // The order matters: the runs below pick these fonts by one-based number, 1 for weight 400 and 2
  // for weight 700.
  b.AddFont(Font(u"Arial", -200, 400));
  b.AddFont(Font(u"Arial", -200, 700));
  DefaultParaFormat(b.Add<HOST_PARA_FORMAT>(kParaFormatTable));
  const std::size_t third = sentence.size() / 3;
  std::uint32_t position = 1;
  for (std::size_t i = 0; i < paragraphs; ++i) {
    const std::uint32_t start = position;
    const bool mark = i + 1 < paragraphs || continued;
    // The last run takes what the division leaves over and the newline, so that the runs cover the
    // paragraph without a gap: 74 characters give 24, 24 and 26, or 27 with the mark.
    const std::size_t lengths[3] = {third, third, sentence.size() - 2 * third + (mark ? 1 : 0)};
    for (int r = 0; r < 3; ++r) {
      HOST_RUN run = b.Add<HOST_RUN>(kRunTable);
      run.SetCharFormat(r == 1 ? 2 : 1);
      run.SetStart(static_cast<std::uint16_t>(position));
      run.SetLength(static_cast<std::uint16_t>(lengths[r]));
      run.SetTextColour(kAutoLineColour);
      run.SetBackground(kAutoBackground);
      b.AddEntry<HOST_RUN_EXTENSION>(kSectionRunExtensions);
      position += static_cast<std::uint32_t>(lengths[r]);
    }
    HOST_PARAGRAPH p = b.Add<HOST_PARAGRAPH>(kParagraphTable);
    p.SetParaFormat(1);
    p.SetStart(static_cast<std::uint16_t>(start));
    // With a mark the end is the newline's own position, 75 for a first paragraph of 74
    // characters. The final paragraph has no mark, so its end lies one past the text.
    p.SetEnd(static_cast<std::uint16_t>(mark ? position - 1 : text.size() + 1));
    b.AddEntry<HOST_PARAGRAPH_EXTENSION>(kSectionParagraphExtensions).SetParaStyle(1);
  }
  // A continued block's text ends in a newline, which leaves an empty paragraph after it. It has
  // no run, and starts and ends one past the text.
  if (continued) {
    HOST_PARAGRAPH open = b.Add<HOST_PARAGRAPH>(kParagraphTable);
    open.SetParaFormat(1);
    open.SetStart(static_cast<std::uint16_t>(text.size() + 1));
    open.SetEnd(static_cast<std::uint16_t>(text.size() + 1));
    b.AddEntry<HOST_PARAGRAPH_EXTENSION>(kSectionParagraphExtensions).SetParaStyle(1);
  }
  return b.Build();
}

}  // namespace

int main() {
  const std::u16string sentence =
      u"The quick brown fox jumps over the lazy dog & runs <home> again, \u00E9t\u00E9 \u20AC 42.";
  constexpr std::size_t kParagraphs = 120000;
  // The 1 is the newline: 30000 / (74 + 1) = 400 paragraphs, hence 300 blocks. The sentence has to
  // be shorter than kBlockText, since a quotient of 0 would keep the loop below from advancing.
  const std::size_t per_block = kBlockText / (sentence.size() + 1);

  CFHostDocumentBuilder doc(1800);
  for (std::size_t done = 0; done < kParagraphs; done += per_block) {
    const std::size_t n = std::min(per_block, kParagraphs - done);
    doc.AddTextBlock(Block(sentence, n, done + n < kParagraphs));
  }
  HOST_DOC_INFO<W> info = doc.DocInfo().Header();
  info.SetBackground(0x80000000);
  info.SetLeftMargin(-1), info.SetTopMargin(-1), info.SetRightMargin(-1), info.SetBottomMargin(-1);
  CFByteBuffer styles;
  // The document's single style, which SetParaStyle(1) in Block refers to. The count passed to
  // SetDocInfoStyles has to match the records appended here.
  HOST_STYLE_RECORD normal = AppendStyleRecord(styles, u"Normal");
  normal.SetKind(kStyleParagraph);
  normal.SetTextColour(kAutoLineColour);
  normal.SetBackground(kAutoBackground);
  const FONT_ENTRY font = Font(u"Arial", -200, 400);
  std::memcpy(normal.CharFormat().RecordBytes(), font.RecordBytes(), 130);
  DefaultParaFormat(normal.ParaFormat());
  SetDocInfoStyles(doc.DocInfo(), 1, styles);
  HGLOBAL input = doc.BuildGlobal();

  HGLOBAL package = nullptr;
  std::uint32_t size = 0;
  const Clock::time_point start = Clock::now();
  const std::uint16_t result = QM_Export(input, INVALID_HANDLE_VALUE, &package, nullptr, &size);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (result != 0 || !package) {
    std::printf("QM_Export failed: %u\n", result);
    return 1;
  }
  ZipPackage zip;
  Part part;
  ByteArray xml;
  if (!zip.Open(platform::GlobalLock(package), size) || !zip.FindPart("word/document.xml", &part) ||
      part.GetData(&xml) != PART_OK)
    return 1;
  // ru_maxrss is the high-water mark of the whole process, so building the input and extracting
  // the XML count too. Linux gives it in KiB, hence the division by 1024.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("input %.1f MiB, word/document.xml %.1f MiB, package %.1f MiB\n",
              platform::GlobalSize(input) / kMiB, xml.Size() / kMiB, size / kMiB);
  std::printf("QM_Export %.3f s, %.1f MiB/s of word/document.xml, peak resident %.0f MiB\n", seconds,
              xml.Size() / kMiB / seconds, usage.ru_maxrss / 1024.0);
  platform::GlobalUnlock(package);
  platform::GlobalFree(package);
  platform::GlobalFree(input);
  return 0;
}

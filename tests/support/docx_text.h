// What the generated packages are made of: a small seeded random source and
// the words of their text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace testsupport {

// Holds the fixed XML openings, the seeded random source and the word list from which package text
// is put together. Below, Between and Percent each take exactly one value from Next, so what a
// seed yields depends on the order and number of calls, and one extra draw shifts everything after
// it. Below needs a non-zero n because it takes a remainder, and Between needs lo no greater than
// hi: Between(3, 5) adds 0, 1 or 2 to 3.
inline constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// The main document's start tag as a word processor writes it, with the
// namespaces of its usual content.
inline constexpr std::string_view kDocumentRoot =
    "<w:document"
    " xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
    " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\""
    " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
    " xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " mc:Ignorable=\"w14 w15 wp14\">";

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  // Any seed will do, zero included, because Next adds its constant before it mixes.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // The state moves on by a fixed odd step, wrapping modulo 2^64, and so takes every 64-bit value
  // before it repeats. The mixing works on the copy z and is never fed back into the state.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
  // lo .. hi inclusive.
  int Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<std::uint32_t>(hi - lo + 1))); }
  // Percent(30) is true for the draws 0 to 29. A p of 0 is never true and one of 100 or more
  // always is, yet both still use up a draw.
  bool Percent(std::uint32_t p) { return Below(100) < p; }

 private:
  std::uint64_t state_;
};

// Words as they stand in the markup (already escaped). Mostly English, with
// the typographic quotes, dashes, accented letters and ampersands that real
// text carries.
inline constexpr std::string_view kWords[] = {
    "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be", "by", "on", "not",
    "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had", "they", "you", "were",
    "their", "one", "all", "we", "can", "her", "has", "there", "been", "if", "more", "when", "will", "would", "who",
    "so", "no", "report", "committee", "budget", "quarter", "results", "project", "delivery", "schedule",
    "customer", "contract", "review", "analysis", "approach", "measurement", "baseline", "throughput", "revision",
    "document", "section", "figure", "table", "appendix", "summary", "conclusion", "introduction", "method",
    "assessment", "requirements", "stakeholders", "governance", "procurement", "maintenance", "operational",
    "implementation", "responsibility", "significantly", "consequently", "nevertheless", "furthermore",
    "approximately", "independent", "recommendation", "environmental", "infrastructure", "municipal", "regional",
    "council", "planning", "transport", "housing", "education", "health", "services", "funding", "capital",
    "revenue", "expenditure", "forecast", "variance", "2019", "2020", "2021", "2022", "2023", "12.5%", "1,250",
    "€4.2m", "£380k", "café", "naïve", "résumé", "façade", "coöperation", "Straße", "Zürich", "São",
    "Paulo", "Kraków", "Ærø", "—", "–", "“draft”", "‘interim’", "don’t", "it’s", "isn’t", "R&amp;D",
    "Q&amp;A", "T&amp;Cs",
    "e.g.", "i.e.", "etc.", "(see", "below)", "above;", "however,", "therefore:", "x&lt;y", "→", "±3", "°C", "µm",
};
// Counted from the array, so a new word needs no change here, but it alters the text that a given
// seed produces wherever this count bounds the draw.
inline constexpr std::size_t kWordCount = std::size(kWords);

}  // namespace testsupport

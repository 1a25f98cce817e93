// The main document is read once for both passes: inflated while the
// structure pass parses it, its events played again to the content pass.
// Damaged data still fails as an entry that cannot be extracted.
#include <gtest/gtest.h>

#include <string>

#include "import_run.h"
#include "support/docx_packages.h"

namespace {

using importfx::Import;

// The offset of `text` in the bytes (stored parts hold their XML as it is).
std::size_t Find(const docxfx::Bytes& bytes, const std::string& text) {
  const std::string haystack(bytes.begin(), bytes.end());
  return haystack.find(text);
}

TEST(MainDocumentPasses, DamagedDataGivesCode4WhateverTheParseMakesOfIt) {
  const std::string body = "<w:p><w:r><w:t>Hello, world</w:t></w:r></w:p>";
  const docxfx::Bytes good = docxfx::StoredZipOf(docxfx::MinimalParts(docxfx::DocumentXml(body)));
  ASSERT_EQ(Import(good).code, 0);
  const std::size_t at = Find(good, "Hello, world");
  ASSERT_NE(at, std::string::npos);

  // Malformed after the change (a stray '<'), well-formed after it (one
  // letter for another): either way the CRC no longer matches.
  for (const char replacement : {'<', 'J'}) {
    docxfx::Bytes damaged = good;
    damaged[at] = static_cast<std::uint8_t>(replacement);
    EXPECT_EQ(Import(damaged).code, 4) << replacement;
  }
  // Deflated data cut inside the main document's stream.
  const docxfx::Bytes deflated = docxfx::ZipOf(docxfx::MinimalParts(docxfx::DocumentXml(body)));
  docxfx::Bytes cut = deflated;
  const std::size_t name_at = Find(cut, "word/document.xml");
  ASSERT_NE(name_at, std::string::npos);
  cut[name_at + 17 + 3] ^= 0xFF;  // inside the stream, after the local header's name
  EXPECT_EQ(Import(cut).code, 4);
}

}  // namespace

// What a document holds, counted by kind of content, for the summaries that
// `qmhost import` and `qmhost roundtrip` print: once from the host document
// block that the import made, once from the package that the export wrote,
// so that the two sides of a round trip can be set side by side.
//
// Paragraphs and characters are those of the main text; everything else is
// counted over the whole document (main text, headers, footers, text boxes).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

struct ContentSummary {
  std::uint64_t paragraphs = 0;
  // In a package: text, tabs, breaks, symbols, objects in line and the ends
  // of the paragraphs but the main text's last (the story's end).
  std::uint64_t characters = 0;
  std::uint64_t styles = 0;
  std::uint64_t numbered_paragraphs = 0;
  std::uint64_t bulleted_paragraphs = 0;
  std::uint64_t tables = 0;  // nested ones included
  std::uint64_t rows = 0;
  std::uint64_t cells = 0;
  std::uint64_t pictures = 0;
  std::uint64_t ole_objects = 0;
  std::uint64_t text_frames = 0;
  std::uint64_t sections = 0;
  std::uint64_t headers = 0;  // header stories (parts), each counted once
  std::uint64_t footers = 0;
  std::uint64_t hyperlinks = 0;      // to a target outside the document
  std::uint64_t document_links = 0;  // to a bookmark of the document
  std::uint64_t bookmarks = 0;
  std::uint64_t page_numbers = 0;
  std::uint64_t fields = 0;  // every other field
};

// Counts the content of a host document block; CFError with the block's
// code when it is malformed.
ContentSummary SummarizeHostBlock(std::span<const std::uint8_t> block);

// Counts the content of a DOCX package: its main document, headers and
// footers, styles and numbering, found through the package's content types.
// False when the package or one of these parts cannot be read.
bool SummarizePackage(std::span<const std::uint8_t> package, ContentSummary* out);

// Prints the summary, one kind a line; the characters line only with
// `with_characters`.
void PrintContentSummary(const ContentSummary& summary, bool with_characters, std::FILE* out);

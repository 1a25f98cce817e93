// Hostile and odd packages: each shape is a small package that used to cost
// the import minutes or gigabytes (many distinct names, one picture shown
// many times, more formats or marks than a text block numbers, one long
// relationship target named again and again). For each shape and two sizes,
// the second four times the first, a fresh child process generates the
// package, imports it once (QM_Import, host version 1800) and reports the
// result code, the time and the peak resident memory the import added.
//
// Targets: every import ends within 2 seconds and 2 GiB with the shape's
// code, and the larger size takes at most 6 times as long as the smaller
// (plus 50 ms for what is too fast to measure).
//
// Usage: hostile_bench [--shapes a,b]
// Exit status: 0 when every target is met, 2 when one is missed.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/entry/exports.h"
#include "foundation/entry/host_params.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"
#include "tests/support/filter_calls.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The verdict compares with a strict greater-than, so an import of exactly 2.0 seconds still
// passes. The verdict texts in main spell this limit and the next out as words, so change them
// together.
constexpr double kMostSeconds = 2.0;
constexpr double kMostMiB = 2048.0;
// Only the larger size is held to this, with 0.05 s added. A small import of 0.10 s allows the
// large one 6 * 0.10 + 0.05 = 0.65 s.
constexpr double kMostGrowth = 6.0;  // for four times the size

const char kWord[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char kRelationships[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kRelationshipTypes[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

struct PartText {
  std::string name;
  std::string content;
};

Bytes Zip(const std::vector<PartText>& parts) {
  ZipPackage package;
  for (const PartText& p : parts) {
    Part part;
    // Widens byte by byte, which keeps a name intact only while it is ASCII, as the part names
    // here are.
    part.SetName(std::u16string(p.name.begin(), p.name.end()));
    part.SetData(p.content.data(), p.content.size());
    package.AddPart(std::move(part));
  }
  // Save gives the block and its size. The bytes are copied out while the block is locked, and
  // only then is it unlocked and freed, so the caller holds a plain vector with no handle to
  // release.
  HGLOBAL block = nullptr;
  const std::uint32_t size = package.Save(&block);
  const auto* bytes = static_cast<const std::uint8_t*>(platform::GlobalLock(block));
  Bytes out(bytes, bytes + size);
  platform::GlobalUnlock(block);
  platform::GlobalFree(block);
  return out;
}

// A package of `body` and the main part's `relationships` (their content),
// with `more` parts.
Bytes Package(const std::string& body, const std::string& relationships = "", std::vector<PartText> more = {}) {
  // The body may use the prefixes w, r and x without declaring them, since the document element
  // does. x is bound to a namespace of no known vocabulary, for shapes that need foreign elements.
  std::vector<PartText> parts = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"png\" ContentType=\"image/png\"/>"
       "<Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"" + std::string(kRelationshipTypes) + "officeDocument\" Target=\"word/document.xml\"/>"
       "</Relationships>"},
      {"word/document.xml", "<w:document xmlns:w=\"" + std::string(kWord) + "\" xmlns:r=\"" + kRelationships +
                                "\" xmlns:x=\"urn:unknown\"><w:body>" + body + "</w:body></w:document>"},
  };
  // A body that names a relationship id needs this part, because the ids of the main part are
  // looked up in the .rels file beside it.
  if (!relationships.empty()) {
    parts.push_back({"word/_rels/document.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                         relationships + "</Relationships>"});
  }
  // Moved, not copied: a picture part can be 256 MiB at the larger size.
  for (PartText& p : more) parts.push_back(std::move(p));
  return Zip(parts);
}

// The arguments go into the attributes unescaped, so they must hold no quotes, ampersands or angle
// brackets. The type is only the last segment, such as "image", and is appended to the common
// prefix.
std::string Relationship(const char* id, const char* type, const std::string& target, bool external = false) {
  return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kRelationshipTypes + type + "\" Target=\"" + target +
         "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// The item function receives the index from 0 to n - 1, which is how the shapes make their names
// and values distinct.
std::string Repeat(std::size_t n, const std::function<std::string(std::size_t)>& item) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += item(i);
  return out;
}

// Yields six upper-case digits, as an RGB fill needs. The mask keeps the width at six, and values
// stay distinct below 16777216. The last index used, 279999, becomes "0445BF".
std::string Hex(std::size_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "%06zX", i & 0xFFFFFF);
  return text;
}

// The embed id "img" must equal the id given to Relationship in the pictures shape. The r prefix
// comes from the document element, while the drawing prefixes are declared here.
const std::string kPicture =
    "<w:p><w:r><w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><wp:inline><wp:extent cx=\"914400\" "
    "cy=\"914400\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
    "<pic:pic><pic:blipFill><a:blip r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
    "</wp:inline></w:drawing></w:r></w:p>";

// One row of the benchmark. The same result code is expected at both sizes, so a shape must meet
// it at the small size and at four times that.
struct Shape {
  const char* name;
  const char* holds;
  std::size_t small;  // the size: items, or MiB for the pictures
  int code;           // the import's result
  std::function<Bytes(std::size_t)> make;
};

// A name must hold no comma, since --shapes splits its list there by matching ",name,".
const Shape kShapes[] = {
    {"names", "distinct element names in an unknown namespace", 400000, 2,
     [](std::size_t n) { return Package(Repeat(n, [](std::size_t i) { return "<x:e" + std::to_string(i) + "/>"; })); }},
    {"namespaces", "distinct namespace declarations", 200000, 2,
     [](std::size_t n) {
       // Both the prefix and the URI differ each time, as in xmlns:p7="urn:n7", so no declaration
       // repeats an earlier one.
       return Package(Repeat(n, [](std::size_t i) {
         return "<w:p xmlns:p" + std::to_string(i) + "=\"urn:n" + std::to_string(i) + "\"/>";
       }));
     }},
    {"pictures", "sixteen references to one picture part of N MiB", 64, 0,
     [](std::size_t mib) {
       // Shifting by 20 turns MiB into bytes: 64 becomes 67108864.
       std::string png(mib << 20, '\0');
       // Only the eight bytes of the PNG signature are written, and the rest stays zero. There is
       // no image header behind them.
       std::memcpy(png.data(), "\x89PNG\r\n\x1a\n", 8);
       // The number of references stays at sixteen while the picture grows, so cost per reference
       // shows up as memory or time.
       return Package(Repeat(16, [](std::size_t) { return kPicture; }), Relationship("img", "image", "media/a.png"),
                      {{"word/media/a.png", std::move(png)}});
     }},
    {"paraformats", "paragraphs of distinct formats", 70000, 0,
     [](std::size_t n) {
       // The pair of indents is unique for each index while the left one stays below 30000. Index
       // 70000 gives left 10000 and right 2.
       return Package(Repeat(n, [](std::size_t i) {
         return "<w:p><w:pPr><w:ind w:left=\"" + std::to_string(i % 30000) + "\" w:right=\"" +
                std::to_string(i / 30000) + "\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>";
       }));
     }},
    {"fonts", "runs of distinct fonts", 70000, 0,
     [](std::size_t n) {
       return Package(Repeat(n, [](std::size_t i) {
         return "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"F" + std::to_string(i) + "\"/></w:rPr><w:t>x</w:t></w:r></w:p>";
       }));
     }},
    {"cellformats", "one-cell tables of distinct shading", 70000, 0,
     [](std::size_t n) {
       // The empty paragraph after each table keeps neighbouring tables apart, so each stays a
       // table of its own.
       return Package(Repeat(n, [](std::size_t i) {
         return "<w:tbl><w:tr><w:tc><w:tcPr><w:shd w:val=\"clear\" w:fill=\"" + Hex(i) +
                "\"/></w:tcPr><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>";
       }));
     }},
    {"marks", "paragraphs of a bookmark and two links each", 25000, 0,
     [](std::size_t n) {
       // The first link goes to the paragraph's own bookmark and the second to b0. One bookmark
       // thus collects n links, while the others get a single link each.
       return Package(Repeat(n, [](std::size_t i) {
         const std::string id = std::to_string(i);
         return "<w:p><w:bookmarkStart w:id=\"" + id + "\" w:name=\"b" + id + "\"/><w:r><w:t>t</w:t></w:r>"
                "<w:bookmarkEnd w:id=\"" + id + "\"/><w:hyperlink w:anchor=\"b" + id + "\"><w:r><w:t>a</w:t></w:r>"
                "</w:hyperlink><w:hyperlink w:anchor=\"b0\"><w:r><w:t>c</w:t></w:r></w:hyperlink></w:p>";
       }));
     }},
    {"emptyrows", "table rows without cells around rows with cells", 100000, 0,
     [](std::size_t n) {
       // Rows 0, 100, 200 and so on hold a cell, so 100000 rows contain 1000 with cells, each
       // followed by a run of 99 without.
       return Package("<w:tbl>" + Repeat(n, [](std::size_t i) {
                        return i % 100 == 0 ? std::string("<w:tr><w:tc><w:p/></w:tc></w:tr>") : std::string("<w:tr/>");
                      }) + "</w:tbl><w:p/>");
     }},
    {"longlinks", "hyperlinks to one relationship of an 8 MiB target", 500, 0,
     [](std::size_t n) {
       // Only the links multiply; the target stays at 8 MiB. A copy of it per link would take 2000
       // * 8 MiB, over 15 GiB, at the larger size.
       return Package(Repeat(n, [](std::size_t) {
                        return std::string("<w:p><w:hyperlink r:id=\"L\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>");
                      }),
                      Relationship("L", "hyperlink", "http://example.com/" + std::string(8 << 20, 'a'), true));
     }},
    {"longheaders", "sections that name one header part of an 8 MiB name", 15000, 0,
     [](std::size_t n) {
       // Each paragraph ends a section that refers to the same id, and the last sectPr closes the
       // final one. No part is added under the long name, and the expected code is still 0.
       return Package(Repeat(n, [](std::size_t) {
                        return std::string("<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" "
                                           "r:id=\"H\"/></w:sectPr></w:pPr></w:p>");
                      }) + "<w:sectPr/>",
                      Relationship("H", "header", std::string(8 << 20, 'h') + ".xml"));
     }},
};

// Resident memory figures of this process, in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    // Requiring the colon right after the name stops a field from matching a longer one that
    // starts alike. atol skips the padding and stops before the unit: "VmHWM:   5120 kB" gives
    // 5120.
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  }
  return -1;
}

// Travels through a pipe as raw bytes, so it must stay trivially copyable, without strings or
// pointers. The defaults serve as the result when no child reports.
struct Outcome {
  int code = -1;
  double seconds = 0;
  double peak_mib = 0;
  double package_kib = 0;
  bool ok = false;
};

// In a child: the package made, the peak reset, one import.
Outcome Measure(const Shape& shape, std::size_t size) {
  int fds[2];
  Outcome outcome;
  if (pipe(fds) != 0) return outcome;
  // A child per import gives each one its own heap and its own peak, unaffected by earlier shapes.
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // The package and its global block exist before the baseline is read, so neither counts
    // towards the import's memory or time.
    const Bytes package = shape.make(size);
    HGLOBAL input = testsupport::GlobalBlockOf(package);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    // Writing 5 to clear_refs resets VmHWM to the current resident size on Linux. The inner braces
    // close the stream, so the reset has taken place before this reading.
    const long before = StatusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const testsupport::FilterCall call = testsupport::ImportPackage(input);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = StatusKiB("VmHWM");
    Outcome o;
    o.code = call.code;
    o.seconds = seconds;
    o.peak_mib = static_cast<double>(peak - before) / 1024.0;
    o.package_kib = static_cast<double>(package.size()) / 1024.0;
    o.ok = true;
    if (write(fds[1], &o, sizeof o) != sizeof o) _exit(1);
    // _exit skips the stdio buffers and static destructors inherited from the parent, so no table
    // output is printed twice.
    _exit(0);
  }
  // The parent must give up its write end, or the read below would wait forever if the child died
  // without writing.
  close(fds[1]);
  if (child > 0) {
    // A child that crashes closes the pipe, the read comes up short, and the outcome counts as
    // failed.
    if (read(fds[0], &outcome, sizeof outcome) != sizeof outcome) outcome.ok = false;
    int status = 0;
    waitpid(child, &status, 0);
  }
  close(fds[0]);
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shapes") == 0 && i + 1 < argc) {
      // Commas around the list let the filter find whole names only: "names,fonts" becomes
      // ",names,fonts,".
      only = std::string(",") + argv[++i] + ",";
    } else {
      std::fprintf(stderr, "usage: hostile_bench [--shapes a,b]\n");
      return 64;
    }
  }
  bool met = true;
  std::printf("%-12s %9s %10s %5s %9s %9s  %s\n", "shape", "size", "package", "code", "seconds", "peak MiB",
              "verdict");
  for (const Shape& shape : kShapes) {
    if (!only.empty() && only.find(std::string(",") + shape.name + ",") == std::string::npos) continue;
    double small_seconds = 0;
    // The small size must come first, since its time is the base for judging the larger one.
    for (const std::size_t size : {shape.small, 4 * shape.small}) {
      const Outcome o = Measure(shape, size);
      // The first test that fails names the verdict, so a wrong code hides a slow time.
      std::string verdict = "ok";
      if (!o.ok) {
        verdict = "the child failed";
      } else if (o.code != shape.code) {
        verdict = "code " + std::to_string(o.code) + ", not " + std::to_string(shape.code);
      } else if (o.seconds > kMostSeconds) {
        verdict = "slower than 2 s";
      } else if (o.peak_mib > kMostMiB) {
        verdict = "more than 2 GiB";
      } else if (size != shape.small && o.seconds > kMostGrowth * small_seconds + 0.05) {
        verdict = "grows faster than its size";
      }
      if (size == shape.small) small_seconds = o.seconds;
      met = met && verdict == "ok";
      std::printf("%-12s %9zu %8.0fKB %5d %9.3f %9.1f  %s\n", shape.name, size, o.package_kib, o.code, o.seconds,
                  o.peak_mib, verdict.c_str());
      std::fflush(stdout);
    }
  }
  return met ? 0 : 2;
}

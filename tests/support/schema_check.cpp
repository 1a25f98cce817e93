/*
 * Checks XML trees against a table of child orders and required attributes, and collects what
 * breaks them as lines of text. The rows of kRules are parsed once into a map, which Checker
 * consults as it walks a tree from the root down. For a whole package, the entry names are read
 * from the zip bytes, and each XML part found by those names is parsed and walked. Failures to
 * open, read or parse go into the same list as broken rules, so an empty list means that all of
 * these steps succeeded.
 */
#include "support/schema_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "foundation/package/zip_package.h"
#include "foundation/util/byte_array.h"
#include "foundation/util/le_bytes.h"

namespace testsupport {
namespace {

// How an element's children are ordered:
// - kSequence: the items in their order, each as often as it may occur;
//   no other child;
// - kLeading: the items first, in their order; any other children after
//   them (content);
// - kTrailing: the items last, after any other children;
// - kAnyOrder: any of the items in any order; no other child.
enum class Order { kSequence, kLeading, kTrailing, kAnyOrder };

// One rule. `items` are blank-separated; an item is a name or alternatives
// joined by "|", followed by "?" (optional), "*" (any number) or "+" (one
// or more); a bare item occurs exactly once. `element` may name a parent:
// "w:tabs>w:tab" is a w:tab inside w:tabs (such a rule comes before the
// rule for the name alone).
struct Rule {
  // This becomes the map's key as it stands, so it must match the element's prefix and spelling
  // exactly, with no blanks around ">".
  const char* element;
  Order order;
  // An empty list depends on the order: with kSequence any child is a problem, while with
  // kLeading, as for a:graphicData, any children pass.
  const char* items;
  const char* attributes;  // required ones, blank-separated
};

// The literals are joined into one string, so each line but the last must end with a blank;
// without it two names would fuse into one item. The list serves w:rPr under every parent, since
// no rule names a parent for it.
constexpr const char* kRunProperties =
    "w:ins? w:del? w:moveFrom? w:moveTo? w:rStyle? w:rFonts? w:b? w:bCs? w:i? w:iCs? w:caps? w:smallCaps? w:strike? "
    "w:dstrike? w:outline? w:shadow? w:emboss? w:imprint? w:noProof? w:snapToGrid? w:vanish? w:webHidden? w:color? "
    "w:spacing? w:w? w:kern? w:position? w:sz? w:szCs? w:highlight? w:u? w:effect? w:bdr? w:shd? w:fitText? "
    "w:vertAlign? w:rtl? w:cs? w:em? w:lang? w:eastAsianLayout? w:specVanish? w:oMath? w:rPrChange?";

// The position of an item is the rule itself: a new property must go in at its place in the
// sequence, not at the end. With w:jc before w:ind in a document, the check has already moved past
// w:ind and reports "w:ind out of order".
constexpr const char* kParagraphProperties =
    "w:pStyle? w:keepNext? w:keepLines? w:pageBreakBefore? w:framePr? w:widowControl? w:numPr? "
    "w:suppressLineNumbers? w:pBdr? w:shd? w:tabs? w:suppressAutoHyphens? w:kinsoku? w:wordWrap? w:overflowPunct? "
    "w:topLinePunct? w:autoSpaceDE? w:autoSpaceDN? w:bidi? w:adjustRightInd? w:snapToGrid? w:spacing? w:ind? "
    "w:contextualSpacing? w:mirrorIndents? w:suppressOverlap? w:jc? w:textDirection? w:textAlignment? "
    "w:textboxTightWrap? w:outlineLvl? w:divId? w:cnfStyle? w:rPr? w:sectPr? w:pPrChange?";

// Only w:activeWritingStyle, w:attachedSchema and w:smartTagType may repeat here. Prefixes are
// compared as text, so m:mathPr and sl:schemaLibrary are found only under these very prefixes.
constexpr const char* kSettings =
    "w:writeProtection? w:view? w:zoom? w:removePersonalInformation? w:removeDateAndTime? "
    "w:doNotDisplayPageBoundaries? w:displayBackgroundShape? w:printPostScriptOverText? "
    "w:printFractionalCharacterWidth? w:printFormsData? w:embedTrueTypeFonts? w:embedSystemFonts? "
    "w:saveSubsetFonts? w:saveFormsData? w:mirrorMargins? w:alignBordersAndEdges? w:bordersDoNotSurroundHeader? "
    "w:bordersDoNotSurroundFooter? w:gutterAtTop? w:hideSpellingErrors? w:hideGrammaticalErrors? "
    "w:activeWritingStyle* w:proofState? w:formsDesign? w:attachedTemplate? w:linkStyles? "
    "w:stylePaneFormatFilter? w:stylePaneSortMethod? w:documentType? w:mailMerge? w:revisionView? "
    "w:trackRevisions? w:doNotTrackMoves? w:doNotTrackFormatting? w:documentProtection? w:autoFormatOverride? "
    "w:styleLockTheme? w:styleLockQFSet? w:defaultTabStop? w:autoHyphenation? w:consecutiveHyphenLimit? "
    "w:hyphenationZone? w:doNotHyphenateCaps? w:showEnvelope? w:summaryLength? w:clickAndTypeStyle? "
    "w:defaultTableStyle? w:evenAndOddHeaders? w:bookFoldRevPrinting? w:bookFoldPrinting? "
    "w:bookFoldPrintingSheets? w:drawingGridHorizontalSpacing? w:drawingGridVerticalSpacing? "
    "w:displayHorizontalDrawingGridEvery? w:displayVerticalDrawingGridEvery? "
    "w:doNotUseMarginsForDrawingGridOrigin? w:drawingGridHorizontalOrigin? w:drawingGridVerticalOrigin? "
    "w:doNotShadeFormData? w:noPunctuationKerning? w:characterSpacingControl? w:printTwoOnOne? "
    "w:strictFirstAndLastChars? w:noLineBreaksAfter? w:noLineBreaksBefore? w:savePreviewPicture? "
    "w:doNotValidateAgainstSchema? w:saveInvalidXml? w:ignoreMixedContent? w:alwaysShowPlaceholderText? "
    "w:doNotDemarcateInvalidXml? w:saveXmlDataOnly? w:useXSLTWhenSaving? w:saveThroughXslt? w:showXMLTags? "
    "w:alwaysMergeEmptyNamespace? w:updateFields? w:hdrShapeDefaults? w:footnotePr? w:endnotePr? w:compat? "
    "w:docVars? w:rsids? m:mathPr? w:attachedSchema* w:themeFontLang? w:clrSchemeMapping? "
    "w:doNotIncludeSubdocsInStats? w:doNotAutoCompressPictures? w:forceUpgrade? w:captions? "
    "w:readModeInkLockDown? w:smartTagType* sl:schemaLibrary? w:shapeDefaults? w:doNotEmbedSmartTags? "
    "w:decimalSymbol? w:listSeparator?";

// Names listed as children need no row of their own; without one they are accepted in their parent
// and only their own children are looked at further. Two rows with the same element do not add up:
// the first one stays in the map and the second is dropped.
constexpr Rule kRules[] = {
    // The main document and its paragraphs and runs.
    {"w:document", Order::kSequence, "w:background? w:body?", ""},
    {"w:body", Order::kTrailing, "w:sectPr?", ""},
    {"w:p", Order::kLeading, "w:pPr?", ""},
    {"w:pPr", Order::kSequence, kParagraphProperties, ""},
    {"w:r", Order::kLeading, "w:rPr?", ""},
    {"w:rPr", Order::kSequence, kRunProperties, ""},
    {"w:pStyle", Order::kSequence, "", "w:val"},
    {"w:rStyle", Order::kSequence, "", "w:val"},
    {"w:numPr", Order::kSequence, "w:ilvl? w:numId? w:numberingChange? w:ins?", ""},
    {"w:ilvl", Order::kSequence, "", "w:val"},
    {"w:numId", Order::kSequence, "", "w:val"},
    {"w:pBdr", Order::kSequence, "w:top? w:left? w:bottom? w:right? w:between? w:bar?", ""},
    {"w:tabs", Order::kSequence, "w:tab+", ""},
    {"w:tabs>w:tab", Order::kSequence, "", "w:val w:pos"},
    {"w:jc", Order::kSequence, "", "w:val"},
    {"w:shd", Order::kSequence, "", "w:val"},
    {"w:color", Order::kSequence, "", "w:val"},
    {"w:sz", Order::kSequence, "", "w:val"},
    {"w:position", Order::kSequence, "", "w:val"},
    {"w:fldChar", Order::kSequence, "w:fldData? w:ffData? w:numberingChange?", "w:fldCharType"},
    {"w:bookmarkStart", Order::kSequence, "", "w:id w:name"},
    {"w:bookmarkEnd", Order::kSequence, "", "w:id"},

    // Form fields.
    {"w:ffData", Order::kAnyOrder,
     "w:name w:label w:tabIndex w:enabled w:calcOnExit w:entryMacro w:exitMacro w:helpText w:statusText "
     "w:checkBox w:ddList w:textInput",
     ""},
    {"w:textInput", Order::kSequence, "w:type? w:default? w:maxLength? w:format?", ""},
    {"w:textInput>w:default", Order::kSequence, "", "w:val"},
    {"w:textInput>w:maxLength", Order::kSequence, "", "w:val"},
    {"w:textInput>w:format", Order::kSequence, "", "w:val"},
    {"w:checkBox", Order::kSequence, "w:size|w:sizeAuto w:default? w:checked?", ""},
    {"w:checkBox>w:size", Order::kSequence, "", "w:val"},
    {"w:ddList", Order::kSequence, "w:result? w:default? w:listEntry*", ""},
    {"w:ddList>w:result", Order::kSequence, "", "w:val"},
    {"w:ddList>w:default", Order::kSequence, "", "w:val"},
    {"w:listEntry", Order::kSequence, "", "w:val"},

    // Sections.
    {"w:sectPr", Order::kSequence,
     "w:headerReference|w:footerReference* w:footnotePr? w:endnotePr? w:type? w:pgSz? w:pgMar? w:paperSrc? "
     "w:pgBorders? w:lnNumType? w:pgNumType? w:cols? w:formProt? w:vAlign? w:noEndnote? w:titlePg? "
     "w:textDirection? w:bidi? w:rtlGutter? w:docGrid? w:printerSettings? w:sectPrChange?",
     ""},
    {"w:headerReference", Order::kSequence, "", "w:type r:id"},
    {"w:footerReference", Order::kSequence, "", "w:type r:id"},
    {"w:pgMar", Order::kSequence, "", "w:top w:right w:bottom w:left w:header w:footer w:gutter"},
    {"w:pgBorders", Order::kSequence, "w:top? w:left? w:bottom? w:right?", ""},
    {"w:cols", Order::kSequence, "w:col*", ""},

    // Tables.
    {"w:tbl", Order::kLeading, "w:tblPr w:tblGrid", ""},
    {"w:tblPr", Order::kSequence,
     "w:tblStyle? w:tblpPr? w:tblOverlap? w:bidiVisual? w:tblStyleRowBandSize? w:tblStyleColBandSize? w:tblW? "
     "w:jc? w:tblCellSpacing? w:tblInd? w:tblBorders? w:shd? w:tblLayout? w:tblCellMar? w:tblLook? "
     "w:tblCaption? w:tblDescription? w:tblPrChange?",
     ""},
    {"w:tblBorders", Order::kSequence, "w:top? w:left|w:start? w:bottom? w:right|w:end? w:insideH? w:insideV?", ""},
    {"w:tblCellMar", Order::kSequence, "w:top? w:left|w:start? w:bottom? w:right|w:end?", ""},
    {"w:tblGrid", Order::kSequence, "w:gridCol* w:tblGridChange?", ""},
    {"w:tr", Order::kLeading, "w:tblPrEx? w:trPr?", ""},
    {"w:trPr", Order::kAnyOrder,
     "w:cnfStyle w:divId w:gridBefore w:gridAfter w:wBefore w:wAfter w:cantSplit w:trHeight w:tblHeader "
     "w:tblCellSpacing w:jc w:hidden w:ins w:del w:trPrChange",
     ""},
    {"w:gridBefore", Order::kSequence, "", "w:val"},
    {"w:gridAfter", Order::kSequence, "", "w:val"},
    {"w:tc", Order::kLeading, "w:tcPr?", ""},
    {"w:tcPr", Order::kSequence,
     "w:cnfStyle? w:tcW? w:gridSpan? w:hMerge? w:vMerge? w:tcBorders? w:shd? w:noWrap? w:tcMar? "
     "w:textDirection? w:tcFitText? w:vAlign? w:hideMark? w:headers? w:cellIns|w:cellDel|w:cellMerge? "
     "w:tcPrChange?",
     ""},
    {"w:gridSpan", Order::kSequence, "", "w:val"},
    {"w:vAlign", Order::kSequence, "", "w:val"},
    {"w:tcBorders", Order::kSequence,
     "w:top? w:left|w:start? w:bottom? w:right|w:end? w:insideH? w:insideV? w:tl2br? w:tr2bl?", ""},
    {"w:tcMar", Order::kSequence, "w:top? w:left|w:start? w:bottom? w:right|w:end?", ""},

    // Styles.
    {"w:styles", Order::kSequence, "w:docDefaults? w:latentStyles? w:style*", ""},
    {"w:docDefaults", Order::kSequence, "w:rPrDefault? w:pPrDefault?", ""},
    {"w:rPrDefault", Order::kSequence, "w:rPr?", ""},
    {"w:pPrDefault", Order::kSequence, "w:pPr?", ""},
    {"w:style", Order::kSequence,
     "w:name? w:aliases? w:basedOn? w:next? w:link? w:autoRedefine? w:hidden? w:uiPriority? w:semiHidden? "
     "w:unhideWhenUsed? w:qFormat? w:locked? w:personal? w:personalCompose? w:personalReply? w:rsid? w:pPr? "
     "w:rPr? w:tblPr? w:trPr? w:tcPr? w:tblStylePr*",
     ""},
    {"w:style>w:name", Order::kSequence, "", "w:val"},
    {"w:basedOn", Order::kSequence, "", "w:val"},
    {"w:next", Order::kSequence, "", "w:val"},

    // Numbering.
    {"w:numbering", Order::kSequence, "w:numPicBullet* w:abstractNum* w:num* w:numIdMacAtCleanup?", ""},
    {"w:abstractNum", Order::kSequence,
     "w:nsid? w:multiLevelType? w:tmpl? w:name? w:styleLink? w:numStyleLink? w:lvl*", "w:abstractNumId"},
    {"w:lvl", Order::kSequence,
     "w:start? w:numFmt? w:lvlRestart? w:pStyle? w:isLgl? w:suff? w:lvlText? w:lvlPicBulletId? w:legacy? "
     "w:lvlJc? w:pPr? w:rPr?",
     "w:ilvl"},
    {"w:num", Order::kSequence, "w:abstractNumId w:lvlOverride*", "w:numId"},
    {"w:lvlOverride", Order::kSequence, "w:startOverride? w:lvl?", "w:ilvl"},
    {"w:abstractNumId", Order::kSequence, "", "w:val"},
    {"w:lvl>w:start", Order::kSequence, "", "w:val"},
    {"w:lvl>w:numFmt", Order::kSequence, "", "w:val"},
    {"w:lvl>w:lvlJc", Order::kSequence, "", "w:val"},
    {"w:multiLevelType", Order::kSequence, "", "w:val"},

    // Fonts.
    {"w:fonts", Order::kSequence, "w:font*", ""},
    {"w:font", Order::kSequence,
     "w:altName? w:panose1? w:charset? w:family? w:notTrueType? w:pitch? w:sig? w:embedRegular? w:embedBold? "
     "w:embedItalic? w:embedBoldItalic?",
     "w:name"},
    {"w:family", Order::kSequence, "", "w:val"},
    {"w:pitch", Order::kSequence, "", "w:val"},
    {"w:altName", Order::kSequence, "", "w:val"},

    // Settings.
    {"w:settings", Order::kSequence, kSettings, ""},
    {"w:defaultTabStop", Order::kSequence, "", "w:val"},

    // Drawings.
    {"w:drawing", Order::kAnyOrder, "wp:inline wp:anchor", ""},
    {"wp:inline", Order::kSequence, "wp:extent wp:effectExtent? wp:docPr wp:cNvGraphicFramePr? a:graphic", ""},
    {"wp:anchor", Order::kSequence,
     "wp:simplePos wp:positionH wp:positionV wp:extent wp:effectExtent? "
     "wp:wrapNone|wp:wrapSquare|wp:wrapTight|wp:wrapThrough|wp:wrapTopAndBottom wp:docPr "
     "wp:cNvGraphicFramePr? a:graphic",
     "relativeHeight behindDoc locked layoutInCell allowOverlap"},
    {"wp:simplePos", Order::kSequence, "", "x y"},
    {"wp:positionH", Order::kSequence, "wp:align|wp:posOffset", "relativeFrom"},
    {"wp:positionV", Order::kSequence, "wp:align|wp:posOffset", "relativeFrom"},
    {"wp:extent", Order::kSequence, "", "cx cy"},
    {"wp:docPr", Order::kSequence, "a:hlinkClick? a:hlinkHover? a:extLst?", "id name"},
    {"wp:wrapSquare", Order::kSequence, "wp:effectExtent?", "wrapText"},
    {"a:graphic", Order::kSequence, "a:graphicData", ""},
    {"a:graphicData", Order::kLeading, "", "uri"},
    {"pic:pic", Order::kSequence, "pic:nvPicPr pic:blipFill pic:spPr", ""},
    {"pic:nvPicPr", Order::kSequence, "pic:cNvPr pic:cNvPicPr", ""},
    {"pic:cNvPr", Order::kSequence, "a:hlinkClick? a:hlinkHover? a:extLst?", "id name"},
    {"pic:cNvPicPr", Order::kSequence, "a:picLocks? a:extLst?", ""},
    {"pic:blipFill", Order::kSequence, "a:blip? a:srcRect? a:tile|a:stretch?", ""},
    {"a:stretch", Order::kSequence, "a:fillRect?", ""},
    {"pic:spPr", Order::kSequence,
     "a:xfrm? a:custGeom|a:prstGeom? a:noFill|a:solidFill|a:gradFill|a:blipFill|a:pattFill|a:grpFill? a:ln? "
     "a:effectLst|a:effectDag? a:scene3d? a:sp3d? a:extLst?",
     ""},
    {"a:xfrm", Order::kSequence, "a:off? a:ext?", ""},
    {"a:off", Order::kSequence, "", "x y"},
    {"a:xfrm>a:ext", Order::kSequence, "", "cx cy"},
    {"a:prstGeom", Order::kSequence, "a:avLst?", "prst"},

    // The package's own parts.
    {"Relationships", Order::kSequence, "Relationship*", ""},
    {"Relationship", Order::kSequence, "", "Id Type Target"},
    {"Types", Order::kAnyOrder, "Default Override", ""},
    {"Default", Order::kSequence, "", "Extension ContentType"},
    {"Override", Order::kSequence, "", "PartName ContentType"},
};

// Every border side: a style.
constexpr const char* kBorderGroups[] = {"w:pBdr", "w:tblBorders", "w:tcBorders", "w:pgBorders"};

// One place in a sequence, which any of its names can fill; the alternatives share one count. The
// defaults are those of a bare item, which occurs exactly once.
struct Item {
  // The transparent std::less<> lets a string_view be looked up without making a string of it.
  std::set<std::string, std::less<>> names;
  unsigned min = 1;
  unsigned max = 1;  // 0: any number
  // The item as the rule writes it, with its mark and alternatives, for messages such as "no
  // w:size|w:sizeAuto".
  std::string text;
};

// A Rule with its strings taken apart, so that the splitting is done once and not for each element
// checked.
struct ParsedRule {
  Order order;
  std::vector<Item> items;
  std::vector<std::string> attributes;
};

// Splits at white space of any length and never yields an empty word. Parse relies on that when it
// takes the last character of a word.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Turns the marks into counts and the alternatives into a set. A mark stands for all the
// alternatives before it: "w:headerReference|w:footerReference*" becomes one item with two names
// and any number of occurrences, in whatever mix.
ParsedRule Parse(const Rule& rule) {
  ParsedRule parsed{rule.order, {}, Words(rule.attributes)};
  // The word is a copy because its mark is cut off below, while the item's text keeps it.
  for (std::string word : Words(rule.items)) {
    Item item;
    item.text = word;
    const char last = word.back();
    if (last == '?' || last == '*' || last == '+') {
      // The three marks give min and max as follows: "?" 0 and 1, "*" 0 and 0, "+" 1 and 0, where
      // a max of 0 sets no limit.
      item.min = last == '+' ? 1 : 0;
      item.max = last == '?' ? 1 : 0;
      word.pop_back();
    }
    // For "w:left|w:start" the bar is at 6, so "w:left" goes in and the search resumes at 7. No
    // further bar is found then, and substr cuts the overlong length to the end of the word, which
    // gives "w:start".
    for (std::size_t from = 0;;) {
      const std::size_t bar = word.find('|', from);
      item.names.insert(word.substr(from, bar - from));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
    parsed.items.push_back(std::move(item));
  }
  return parsed;
}

// The map is built on the first call and never destroyed, so the rule pointers that Checker::Find
// hands out stay valid until the program ends.
const std::map<std::string, ParsedRule, std::less<>>& Rules() {
  static const auto* rules = [] {
    auto* map = new std::map<std::string, ParsedRule, std::less<>>;
    for (const Rule& rule : kRules) map->emplace(rule.element, Parse(rule));
    // Adds 48 keys, such as "w:tcBorders>w:top", for each group with each side, even where the
    // group has no such side; the group's own rule rejects those. The parent must be in the key
    // because w:top also occurs in w:tblCellMar and w:tcMar, where no w:val is asked for.
    for (const char* group : kBorderGroups) {
      for (const char* side : {"w:top", "w:left", "w:start", "w:bottom", "w:right", "w:end", "w:between", "w:bar",
                               "w:insideH", "w:insideV", "w:tl2br", "w:tr2bl"})
        map->emplace(std::string(group) + ">" + side, ParsedRule{Order::kSequence, {}, {"w:val"}});
    }
    return map;
  }();
  return *rules;
}

// Walks one tree and appends to a list that belongs to the caller and must outlive the object.
class Checker {
 public:
  explicit Checker(std::vector<std::string>& problems) : problems_(problems) {}

  // Visits an element before its children, so problems of a parent come before those found further
  // down. An element without a rule is passed over but still descended into, and a w:tc gets the
  // cell check on top of its rule. The recursion goes as deep as the elements are nested.
  void Walk(const XmlNode& node, const XmlNode* parent) {
    const ParsedRule* rule = Find(node, parent);
    if (rule) Check(node, *rule);
    if (node.name == "w:tc") CheckCell(node);
    for (const auto& child : node.children) Walk(*child, &node);
  }

 private:
  // Tries "parent>name" before the name alone, and returns null when neither has a rule. A w:tab
  // in w:tabs thus needs w:val and w:pos, while a w:tab in a run finds neither "w:r>w:tab" nor
  // "w:tab" and is not checked.
  const ParsedRule* Find(const XmlNode& node, const XmlNode* parent) const {
    const auto& rules = Rules();
    if (parent) {
      const auto at = rules.find(parent->name + ">" + node.name);
      if (at != rules.end()) return &at->second;
    }
    const auto at = rules.find(node.name);
    return at == rules.end() ? nullptr : &at->second;
  }

  // Puts the path of ancestors before the problem, as in "w:document/w:body/w:p/w:pPr: w:ind out
  // of order". The climb stops once the path has 200 characters, so for a deeply nested element it
  // may begin below the root.
  void Report(const XmlNode& node, const std::string& what) {
    std::string where = node.name;
    for (const XmlNode* up = node.parent; up && where.size() < 200; up = up->parent) where = up->name + "/" + where;
    problems_.push_back(where + ": " + what);
  }

  // Looks through the whole rule, whatever the position. This is how the checks tell a listed
  // child in the wrong place from one that is not allowed at all.
  static const Item* ItemOf(const ParsedRule& rule, std::string_view name) {
    for (const Item& item : rule.items)
      if (item.names.count(name)) return &item;
    return nullptr;
  }

  // Tests the attributes first, for each order alike, and then the children. An attribute only has
  // to be present; its value is not looked at.
  void Check(const XmlNode& node, const ParsedRule& rule) {
    for (const std::string& attribute : rule.attributes) {
      if (!node.HasAttr(attribute)) Report(node, "no " + attribute);
    }
    std::vector<const XmlNode*> children;
    for (const auto& child : node.children) children.push_back(child.get());
    switch (rule.order) {
      // Only the names count here, not min or max, so the bare items of such a rule are neither
      // required nor limited to one: a w:trPr with no children passes.
      case Order::kAnyOrder:
        for (const XmlNode* child : children)
          if (!ItemOf(rule, child->name)) Report(node, child->name + " is not allowed");
        return;
      case Order::kSequence:
        CheckSequence(node, rule, children);
        return;
      // The leading part is the longest run of listed children at the start. For a w:p holding w:r
      // and then w:pPr that run is empty, and the w:pPr at index 1 is reported as "after the
      // content".
      case Order::kLeading: {
        std::size_t listed = 0;
        while (listed < children.size() && ItemOf(rule, children[listed]->name)) ++listed;
        for (std::size_t k = listed; k < children.size(); ++k)
          if (ItemOf(rule, children[k]->name)) Report(node, children[k]->name + " after the content");
        // Only the leading run is passed on, because CheckSequence would reject the content as not
        // allowed. Required items are still looked for: a w:tbl that starts with a row also gets
        // "no w:tblPr" and "no w:tblGrid".
        CheckSequence(node, rule, {children.begin(), children.begin() + static_cast<std::ptrdiff_t>(listed)});
        return;
      }
      // The mirror image of kLeading, counted back from the end. In a w:body with w:sectPr and
      // then w:p, the last child is not listed, so first stays 2 and the w:sectPr is reported as
      // "before the content".
      case Order::kTrailing: {
        std::size_t first = children.size();
        while (first > 0 && ItemOf(rule, children[first - 1]->name)) --first;
        for (std::size_t k = 0; k < first; ++k)
          if (ItemOf(rule, children[k]->name)) Report(node, children[k]->name + " before the content");
        CheckSequence(node, rule, {children.begin() + static_cast<std::ptrdiff_t>(first), children.end()});
        return;
      }
    }
  }

  // Matches the children in one pass with a cursor, at, that only moves forward through the items;
  // count is how many children the current item has taken. Each step forward first settles the
  // items being left behind.
  void CheckSequence(const XmlNode& node, const ParsedRule& rule, const std::vector<const XmlNode*>& children) {
    const std::vector<Item>& items = rule.items;
    std::size_t at = 0;
    unsigned count = 0;
    // Reports the items in [from, to) that are short of their min. Only the item at the cursor can
    // have matched, so the others count as zero. It reads the cursor by reference and must
    // therefore run before at and count change. With wp:extent followed by a:graphic in wp:inline,
    // the cursor goes from 0 to 4 and "no wp:docPr" is reported for item 2.
    auto missing = [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k)
        if (items[k].min > (k == at ? count : 0)) Report(node, "no " + items[k].text);
    };
    for (const XmlNode* child : children) {
      // The search starts at the current item, not after it, so that a repeated child finds the
      // same item again and raises its count.
      std::size_t next = at;
      while (next < items.size() && !items[next].names.count(child->name)) ++next;
      // A child that does not fit leaves the cursor and count alone, so it costs one problem and
      // the children after it are judged as if it were not there.
      if (next == items.size()) {
        Report(node, ItemOf(rule, child->name) ? child->name + " out of order" : child->name + " is not allowed");
        continue;
      }
      if (next != at) {
        missing(at, next);
        at = next;
        count = 0;
      }
      ++count;
      // Each occurrence beyond the limit is reported, so three w:pStyle give two problems.
      // Alternatives use up the same limit: w:left followed by w:start in w:tblBorders reports
      // "w:start more than once".
      if (items[at].max != 0 && count > items[at].max) Report(node, child->name + " more than once");
    }
    // Settles the last item reached and all those after it. Without children this covers the whole
    // rule, so an empty w:tabs still reports "no w:tab+".
    missing(at, items.size());
  }

  // A cell holds block content and ends with a paragraph.
  void CheckCell(const XmlNode& cell) {
    // The properties are skipped, so a cell with nothing but w:tcPr has no content. A cell whose
    // last child is a nested table is reported as "ends with w:tbl, not a paragraph".
    const XmlNode* last = nullptr;
    for (const auto& child : cell.children)
      if (child->name != "w:tcPr") last = child.get();
    if (!last) {
      Report(cell, "no content");
    } else if (last->name != "w:p") {
      Report(cell, "ends with " + last->name + ", not a paragraph");
    }
  }

  // The caller's list, held by reference.
  std::vector<std::string>& problems_;
};

// The names of a zip package's entries, from its central directory.
std::vector<std::string> EntryNames(const std::vector<std::uint8_t>& package) {
  std::vector<std::string> names;
  // The zip end record takes 22 bytes without its comment. Anything shorter cannot hold one, and
  // the subtraction below would wrap around.
  if (package.size() < 22) return names;
  // The end record may be followed by a comment of unknown length, so its signature is searched
  // for backwards from the last place where it fits. The loop also stops at 0 without a match,
  // which is why the signature is tested once more after it.
  std::size_t end = package.size() - 22;
  while (end > 0 && le::U32(package.data(), end) != 0x06054b50) --end;
  if (le::U32(package.data(), end) != 0x06054b50) return names;
  // The end record gives the number of entries at offset 10 and the start of the central directory
  // at offset 16.
  const std::size_t count = le::U16(package.data(), end + 10);
  std::size_t at = le::U32(package.data(), end + 16);
  // The 46 fixed bytes of a directory record must lie within the package before they are read; the
  // name's length is known only then and is tested separately. A record that fails a test ends the
  // list, and the names found so far are returned.
  for (std::size_t k = 0; k < count && at + 46 <= package.size(); ++k) {
    if (le::U32(package.data(), at) != 0x02014b50) break;
    const std::size_t name = le::U16(package.data(), at + 28);
    const std::size_t extra = le::U16(package.data(), at + 30);
    const std::size_t comment = le::U16(package.data(), at + 32);
    if (at + 46 + name > package.size()) break;
    names.emplace_back(reinterpret_cast<const char*>(package.data() + at + 46), name);
    // The next record follows the three fields of variable length. For "[Content_Types].xml", 19
    // bytes long with no extra field or comment, that is 46 + 19 = 65 bytes on.
    at += 46 + name + extra + comment;
  }
  return names;
}

}  // namespace

// The root has no parent here, so only a rule for its name alone can apply to it.
std::vector<std::string> SchemaProblems(const XmlNode& root) {
  std::vector<std::string> problems;
  Checker(problems).Walk(root, nullptr);
  return problems;
}

// Goes on after a part that fails, so that one call reports on all the XML parts; only a package
// that does not open ends the check at once.
std::vector<std::string> PackageSchemaProblems(const std::vector<std::uint8_t>& package) {
  std::vector<std::string> problems;
  ZipPackage zip;
  if (!zip.Open(package.data(), package.size())) return {"the package cannot be opened"};
  const std::vector<std::string> names = EntryNames(package);
  if (names.empty()) problems.push_back("the package has no entries");
  for (const std::string& name : names) {
    // Images and other binary parts are left out by their names; relationship parts are XML and
    // have rules of their own.
    if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
    Part part;
    ByteArray data;
    if (!zip.FindPart(name, &part) || part.GetData(&data) != PART_OK) {
      problems.push_back(name + ": cannot be read");
      continue;
    }
    // The view points into data, which lives until the end of this turn of the loop and so
    // outlasts the check of the tree.
    const auto tree = ParseXmlTree(std::string_view(reinterpret_cast<const char*>(data.Data()), data.Size()));
    if (!tree) {
      problems.push_back(name + ": does not parse");
      continue;
    }
    // Puts the part's name before the element path, as in "word/document.xml: w:document/w:body:
    // ...".
    for (const std::string& problem : SchemaProblems(*tree)) problems.push_back(name + ": " + problem);
  }
  return problems;
}

// Each problem ends with a line feed, the last one too; no problems give an empty string.
std::string JoinProblems(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

}  // namespace testsupport

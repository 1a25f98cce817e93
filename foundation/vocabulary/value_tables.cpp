// The value tables of the attribute parsers.
#include "foundation/vocabulary/value_tables.h"

#include <array>
#include <cstddef>

#include "foundation/vocabulary/table_order.h"

// Lists the words that attribute values can take and, for colours and languages, the number that
// goes with a word. The tables are sorted by UTF-16 code unit so that they can be searched by
// halving, and the static_asserts stop the build when a row is out of place, repeated or null. In
// the plain word lists the row number is all that identifies a word. Language tags also get a
// second order with case folded, built at compile time, which FindLanguageTagNoCase hands to the
// search. Everything here is constant, so no call has to come before another.
constexpr const char16_t* kUnitNames[kUnitCount] = {u"%", u"cm", u"em", u"ex", u"in", u"mm", u"pc", u"pt", u"px"};
// The row number is not the truth value: the words for on are rows 1, 4 and 5, and those for off
// are rows 0, 2 and 3. Code that turns a row into a bool has to list the rows; testing for
// non-zero would read "false" and "off" as on.
constexpr const char16_t* kOnOffWords[kOnOffWordCount] = {u"0", u"1", u"false", u"off", u"on", u"true"};
// The order is alphabetical and says nothing about meaning. A word added between "dxa" and "nil"
// would move "nil" from row 2 to row 3 and "pct" from 3 to 4, so any constants that stand for
// these rows must move with it.
constexpr const char16_t* kWidthTypes[kWidthTypeCount] = {u"auto", u"dxa", u"nil", u"pct"};
// Numbered names of one kind stand next to each other, accent1 to accent6 in rows 0 to 5 for
// example, but the kinds follow the alphabet. "none" is an ordinary row, 14, between "light2" and
// "text1", so finding a row does not by itself mean that a colour was named.
constexpr const char16_t* kThemeColorNames[kThemeColorCount] = {
    u"accent1",     u"accent2", u"accent3", u"accent4",           u"accent5",   u"accent6", u"background1",
    u"background2", u"dark1",   u"dark2",   u"followedHyperlink", u"hyperlink", u"light1",  u"light2",
    u"none",        u"text1",   u"text2"};
// The spelling must match in full; there is no row for an empty or unknown anchor, so the default
// is for the caller to choose.
constexpr const char16_t* kFrameAnchors[kFrameAnchorCount] = {u"margin", u"page", u"text"};
// Only horizontal positions and "center" are listed. "top" and "bottom" have no row here.
constexpr const char16_t* kFrameAlignments[kFrameAlignmentCount] = {u"center", u"inside", u"left", u"outside",
                                                                    u"right"};

// Line styles and picture borders share one list and are mixed by spelling: "single" is row 139,
// between "shorebirdTracks" and "skyrocket". No range of rows therefore separates lines from
// pictures, and "nil" (106) and "none" (107) sit in the middle. Capitals and digits sort before
// lower-case letters, so "dashSmallGap" (51) precedes "dashed" (52) and "stars3d" (146) precedes
// "starsBlack" (147). The row numbers at the line ends are comments that the compiler does not
// check; renumber them when inserting a row.
constexpr const char16_t* kBorderTypes[kBorderTypeCount] = {
    u"apples",                  // 0
    u"archedScallops",          // 1
    u"babyPacifier",            // 2
    u"babyRattle",              // 3
    u"balloons3Colors",         // 4
    u"balloonsHotAir",          // 5
    u"basicBlackDashes",        // 6
    u"basicBlackDots",          // 7
    u"basicBlackSquares",       // 8
    u"basicThinLines",          // 9
    u"basicWhiteDashes",        // 10
    u"basicWhiteDots",          // 11
    u"basicWhiteSquares",       // 12
    u"basicWideInline",         // 13
    u"basicWideMidline",        // 14
    u"basicWideOutline",        // 15
    u"bats",                    // 16
    u"birds",                   // 17
    u"birdsFlight",             // 18
    u"cabins",                  // 19
    u"cakeSlice",               // 20
    u"candyCorn",               // 21
    u"celticKnotwork",          // 22
    u"certificateBanner",       // 23
    u"chainLink",               // 24
    u"champagneBottle",         // 25
    u"checkedBarBlack",         // 26
    u"checkedBarColor",         // 27
    u"checkered",               // 28
    u"christmasTree",           // 29
    u"circlesLines",            // 30
    u"circlesRectangles",       // 31
    u"classicalWave",           // 32
    u"clocks",                  // 33
    u"compass",                 // 34
    u"confetti",                // 35
    u"confettiGrays",           // 36
    u"confettiOutline",         // 37
    u"confettiStreamers",       // 38
    u"confettiWhite",           // 39
    u"cornerTriangles",         // 40
    u"couponCutoutDashes",      // 41
    u"couponCutoutDots",        // 42
    u"crazyMaze",               // 43
    u"creaturesButterfly",      // 44
    u"creaturesFish",           // 45
    u"creaturesInsects",        // 46
    u"creaturesLadyBug",        // 47
    u"crossStitch",             // 48
    u"cup",                     // 49
    u"dashDotStroked",          // 50
    u"dashSmallGap",            // 51
    u"dashed",                  // 52
    u"decoArch",                // 53
    u"decoArchColor",           // 54
    u"decoBlocks",              // 55
    u"diamondsGray",            // 56
    u"dotDash",                 // 57
    u"dotDotDash",              // 58
    u"dotted",                  // 59
    u"double",                  // 60
    u"doubleD",                 // 61
    u"doubleDiamonds",          // 62
    u"doubleWave",              // 63
    u"earth1",                  // 64
    u"earth2",                  // 65
    u"eclipsingSquares1",       // 66
    u"eclipsingSquares2",       // 67
    u"eggsBlack",               // 68
    u"fans",                    // 69
    u"film",                    // 70
    u"firecrackers",            // 71
    u"flowersBlockPrint",       // 72
    u"flowersDaisies",          // 73
    u"flowersModern1",          // 74
    u"flowersModern2",          // 75
    u"flowersPansy",            // 76
    u"flowersRedRose",          // 77
    u"flowersRoses",            // 78
    u"flowersTeacup",           // 79
    u"flowersTiny",             // 80
    u"gems",                    // 81
    u"gingerbreadMan",          // 82
    u"gradient",                // 83
    u"handmade1",               // 84
    u"handmade2",               // 85
    u"heartBalloon",            // 86
    u"heartGray",               // 87
    u"hearts",                  // 88
    u"heebieJeebies",           // 89
    u"holly",                   // 90
    u"houseFunky",              // 91
    u"hypnotic",                // 92
    u"iceCreamCones",           // 93
    u"inset",                   // 94
    u"lightBulb",               // 95
    u"lightning1",              // 96
    u"lightning2",              // 97
    u"mapPins",                 // 98
    u"mapleLeaf",               // 99
    u"mapleMuffins",            // 100
    u"marquee",                 // 101
    u"marqueeToothed",          // 102
    u"moons",                   // 103
    u"mosaic",                  // 104
    u"musicNotes",              // 105
    u"nil",                     // 106
    u"none",                    // 107
    u"northwest",               // 108
    u"outset",                  // 109
    u"ovals",                   // 110
    u"packages",                // 111
    u"palmsBlack",              // 112
    u"palmsColor",              // 113
    u"paperClips",              // 114
    u"papyrus",                 // 115
    u"partyFavor",              // 116
    u"partyGlass",              // 117
    u"pencils",                 // 118
    u"people",                  // 119
    u"peopleHats",              // 120
    u"peopleWaving",            // 121
    u"poinsettias",             // 122
    u"postageStamp",            // 123
    u"pumpkin1",                // 124
    u"pushPinNote1",            // 125
    u"pushPinNote2",            // 126
    u"pyramids",                // 127
    u"pyramidsAbove",           // 128
    u"quadrants",               // 129
    u"rings",                   // 130
    u"safari",                  // 131
    u"sawtooth",                // 132
    u"sawtoothGray",            // 133
    u"scaredCat",               // 134
    u"seattle",                 // 135
    u"shadowedSquares",         // 136
    u"sharksTeeth",             // 137
    u"shorebirdTracks",         // 138
    u"single",                  // 139
    u"skyrocket",               // 140
    u"snowflakeFancy",          // 141
    u"snowflakes",              // 142
    u"sombrero",                // 143
    u"southwest",               // 144
    u"stars",                   // 145
    u"stars3d",                 // 146
    u"starsBlack",              // 147
    u"starsShadowed",           // 148
    u"starsTop",                // 149
    u"sun",                     // 150
    u"swirligig",               // 151
    u"thick",                   // 152
    u"thickThinLargeGap",       // 153
    u"thickThinMediumGap",      // 154
    u"thickThinSmallGap",       // 155
    u"thinThickLargeGap",       // 156
    u"thinThickMediumGap",      // 157
    u"thinThickSmallGap",       // 158
    u"thinThickThinLargeGap",   // 159
    u"thinThickThinMediumGap",  // 160
    u"thinThickThinSmallGap",   // 161
    u"threeDEmboss",            // 162
    u"threeDEngrave",           // 163
    u"tornPaper",               // 164
    u"tornPaperBlack",          // 165
    u"trees",                   // 166
    u"triangleParty",           // 167
    u"triangles",               // 168
    u"tribal1",                 // 169
    u"tribal2",                 // 170
    u"tribal3",                 // 171
    u"tribal4",                 // 172
    u"tribal5",                 // 173
    u"tribal6",                 // 174
    u"triple",                  // 175
    u"twistedLines1",           // 176
    u"twistedLines2",           // 177
    u"vine",                    // 178
    u"wave",                    // 179
    u"waveline",                // 180
    u"weavingAngles",           // 181
    u"weavingBraid",            // 182
    u"weavingRibbon",           // 183
    u"weavingStrips",           // 184
    u"whiteFlowers",            // 185
    u"woodwork",                // 186
    u"xIllusions",              // 187
    u"zanyTriangles",           // 188
    u"zigZag",                  // 189
    u"zigZagStitch",            // 190
};
// The percentages are in spelling order, not numeric order: "pct45" is row 15, "pct5" row 16 and
// "pct50" row 17. kShadingShares is indexed by these same rows and holds the share in thousandths,
// so "pct12" (row 7) has 125, "pct5" has 50 and "solid" (row 30) has 1000. A pattern inserted here
// needs its share inserted at the same place there; no assert compares the two tables, and a
// forgotten share would shift those after it onto the wrong patterns.
constexpr const char16_t* kShadingPatterns[kShadingPatternCount] = {
    u"clear",                  // 0
    u"diagCross",              // 1
    u"diagStripe",             // 2
    u"horzCross",              // 3
    u"horzStripe",             // 4
    u"nil",                    // 5
    u"pct10",                  // 6
    u"pct12",                  // 7
    u"pct15",                  // 8
    u"pct20",                  // 9
    u"pct25",                  // 10
    u"pct30",                  // 11
    u"pct35",                  // 12
    u"pct37",                  // 13
    u"pct40",                  // 14
    u"pct45",                  // 15
    u"pct5",                   // 16
    u"pct50",                  // 17
    u"pct55",                  // 18
    u"pct60",                  // 19
    u"pct62",                  // 20
    u"pct65",                  // 21
    u"pct70",                  // 22
    u"pct75",                  // 23
    u"pct80",                  // 24
    u"pct85",                  // 25
    u"pct87",                  // 26
    u"pct90",                  // 27
    u"pct95",                  // 28
    u"reverseDiagStripe",      // 29
    u"solid",                  // 30
    u"thinDiagCross",          // 31
    u"thinDiagStripe",         // 32
    u"thinHorzCross",          // 33
    u"thinHorzStripe",         // 34
    u"thinReverseDiagStripe",  // 35
    u"thinVertStripe",         // 36
    u"vertStripe",             // 37
};
// Values are 0xRRGGBB: "red" is 0xFF0000 and "blue" 0x0000FF, the reverse of the byte order in a
// Windows COLORREF. "none" has 0xFF in the byte above the colour, which keeps it apart from
// "black", 0x000000; masking a value to 24 bits before testing for "none" would turn it into
// black. The names do not carry over to kPresetColors: "green" is 0x00FF00 here and 0x008000
// there.
constexpr NAMED_VALUE kHighlightColors[kHighlightColorCount] = {
    {u"black", 0x000000},    {u"blue", 0x0000FF},       {u"cyan", 0x00FFFF},      {u"darkBlue", 0x000080},
    {u"darkCyan", 0x008080}, {u"darkGray", 0x808080},   {u"darkGreen", 0x008000}, {u"darkMagenta", 0x800080},
    {u"darkRed", 0x800000},  {u"darkYellow", 0x808000}, {u"green", 0x00FF00},     {u"lightGray", 0xC0C0C0},
    {u"magenta", 0xFF00FF},  {u"none", 0xFF000000},     {u"red", 0xFF0000},       {u"white", 0xFFFFFF},
    {u"yellow", 0xFFFF00},
};
// Also 0xRRGGBB, with the shades spelled "dk", "lt" and "med". Names are unique but values are
// not: "aqua" and "cyan" are both 0x00FFFF, and "fuchsia" and "magenta" both 0xFF00FF, so a search
// from value to name has more than one answer. Close names in the highlight table have other
// values, such as "darkBlue" 0x000080 there against "dkBlue" 0x00008B here, so the two tables
// cannot replace each other.
constexpr NAMED_VALUE kPresetColors[kPresetColorCount] = {
    {u"aliceBlue", 0xF0F8FF},      {u"antiqueWhite", 0xFAEBD7},
    {u"aqua", 0x00FFFF},           {u"aquamarine", 0x7FFFD4},
    {u"azure", 0xF0FFFF},          {u"beige", 0xF5F5DC},
    {u"bisque", 0xFFE4C4},         {u"black", 0x000000},
    {u"blanchedAlmond", 0xFFEBCD}, {u"blue", 0x0000FF},
    {u"blueViolet", 0x8A2BE2},     {u"brown", 0xA52A2A},
    {u"burlyWood", 0xDEB887},      {u"cadetBlue", 0x5F9EA0},
    {u"chartreuse", 0x7FFF00},     {u"chocolate", 0xD2691E},
    {u"coral", 0xFF7F50},          {u"cornflowerBlue", 0x6495ED},
    {u"cornsilk", 0xFFF8DC},       {u"crimson", 0xDC143C},
    {u"cyan", 0x00FFFF},           {u"deepPink", 0xFF1493},
    {u"deepSkyBlue", 0x00BFFF},    {u"dimGray", 0x696969},
    {u"dkBlue", 0x00008B},         {u"dkCyan", 0x008B8B},
    {u"dkGoldenrod", 0xB8860B},    {u"dkGray", 0xA9A9A9},
    {u"dkGreen", 0x006400},        {u"dkKhaki", 0xBDB76B},
    {u"dkMagenta", 0x8B008B},      {u"dkOliveGreen", 0x556B2F},
    {u"dkOrange", 0xFF8C00},       {u"dkOrchid", 0x9932CC},
    {u"dkRed", 0x8B0000},          {u"dkSalmon", 0xE9967A},
    {u"dkSeaGreen", 0x8FBC8B},     {u"dkSlateBlue", 0x483D8B},
    {u"dkSlateGray", 0x2F4F4F},    {u"dkTurquoise", 0x00CED1},
    {u"dkViolet", 0x9400D3},       {u"dodgerBlue", 0x1E90FF},
    {u"firebrick", 0xB22222},      {u"floralWhite", 0xFFFAF0},
    {u"forestGreen", 0x228B22},    {u"fuchsia", 0xFF00FF},
    {u"gainsboro", 0xDCDCDC},      {u"ghostWhite", 0xF8F8FF},
    {u"gold", 0xFFD700},           {u"goldenrod", 0xDAA520},
    {u"gray", 0x808080},           {u"green", 0x008000},
    {u"greenYellow", 0xADFF2F},    {u"honeydew", 0xF0FFF0},
    {u"hotPink", 0xFF69B4},        {u"indianRed", 0xCD5C5C},
    {u"indigo", 0x4B0082},         {u"ivory", 0xFFFFF0},
    {u"khaki", 0xF0E68C},          {u"lavender", 0xE6E6FA},
    {u"lavenderBlush", 0xFFF0F5},  {u"lawnGreen", 0x7CFC00},
    {u"lemonChiffon", 0xFFFACD},   {u"lime", 0x00FF00},
    {u"limeGreen", 0x32CD32},      {u"linen", 0xFAF0E6},
    {u"ltBlue", 0xADD8E6},         {u"ltCoral", 0xF08080},
    {u"ltCyan", 0xE0FFFF},         {u"ltGoldenrodYellow", 0xFAFA78},
    {u"ltGray", 0xD3D3D3},         {u"ltGreen", 0x90EE90},
    {u"ltPink", 0xFFB6C1},         {u"ltSalmon", 0xFFA07A},
    {u"ltSeaGreen", 0x20B2AA},     {u"ltSkyBlue", 0x87CEFA},
    {u"ltSlateGray", 0x778899},    {u"ltSteelBlue", 0xB0C4DE},
    {u"ltYellow", 0xFFFFE0},       {u"magenta", 0xFF00FF},
    {u"maroon", 0x800000},         {u"medAquamarine", 0x66CDAA},
    {u"medBlue", 0x0000CD},        {u"medOrchid", 0xBA55D3},
    {u"medPurple", 0x9370DB},      {u"medSeaGreen", 0x3CB371},
    {u"medSlateBlue", 0x7B68EE},   {u"medSpringGreen", 0x00FA9A},
    {u"medTurquoise", 0x48D1CC},   {u"medVioletRed", 0xC71585},
    {u"midnightBlue", 0x191970},   {u"mintCream", 0xF5FFFA},
    {u"mistyRose", 0xFFE4E1},      {u"moccasin", 0xFFE4B5},
    {u"navajoWhite", 0xFFDEAD},    {u"navy", 0x000080},
    {u"oldLace", 0xFDF5E6},        {u"olive", 0x808000},
    {u"oliveDrab", 0x6B8E23},      {u"orange", 0xFFA500},
    {u"orangeRed", 0xFF4500},      {u"orchid", 0xDA70D6},
    {u"paleGoldenrod", 0xEEE8AA},  {u"paleGreen", 0x98FB98},
    {u"paleTurquoise", 0xAFEEEE},  {u"paleVioletRed", 0xDB7093},
    {u"papayaWhip", 0xFFEFD5},     {u"peachPuff", 0xFFDAB9},
    {u"peru", 0xCD853F},           {u"pink", 0xFFC0CB},
    {u"plum", 0xDDA0DD},           {u"powderBlue", 0xB0E0E6},
    {u"purple", 0x800080},         {u"red", 0xFF0000},
    {u"rosyBrown", 0xBC8F8F},      {u"royalBlue", 0x4169E1},
    {u"saddleBrown", 0x8B4513},    {u"salmon", 0xFA8072},
    {u"sandyBrown", 0xF4A460},     {u"seaGreen", 0x2E8B57},
    {u"seaShell", 0xFFF5EE},       {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0},         {u"skyBlue", 0x87CEEB},
    {u"slateBlue", 0x6A5ACD},      {u"slateGray", 0x708090},
    {u"snow", 0xFFFAFA},           {u"springGreen", 0x00FF7F},
    {u"steelBlue", 0x4682B4},      {u"tan", 0xD2B48C},
    {u"teal", 0x008080},           {u"thistle", 0xD8BFD8},
    {u"tomato", 0xFF6347},         {u"turquoise", 0x40E0D0},
    {u"violet", 0xEE82EE},         {u"wheat", 0xF5DEB3},
    {u"white", 0xFFFFFF},          {u"whiteSmoke", 0xF5F5F5},
    {u"yellow", 0xFFFF00},         {u"yellowGreen", 0x9ACD32},
};
// The values are not colours but the indexes that GetSysColor takes on Windows: "window" is 5 and
// "btnFace" 15. They run from 0 to 30 with 25 left out, so they cannot serve as row numbers of
// this 30-row table. Zero is a real value, "scrollBar", and must not be read as nothing found.
// Digits sort before letters, which puts the two "3d" names first.
constexpr NAMED_VALUE kSystemColorNames[kSystemColorNameCount] = {
    {u"3dDkShadow", 21},
    {u"3dLight", 22},
    {u"activeBorder", 10},
    {u"activeCaption", 2},
    {u"appWorkspace", 12},
    {u"background", 1},
    {u"btnFace", 15},
    {u"btnHighlight", 20},
    {u"btnShadow", 16},
    {u"btnText", 18},
    {u"captionText", 9},
    {u"gradientActiveCaption", 27},
    {u"gradientInactiveCaption", 28},
    {u"grayText", 17},
    {u"highlight", 13},
    {u"highlightText", 14},
    {u"hotLight", 26},
    {u"inactiveBorder", 11},
    {u"inactiveCaption", 3},
    {u"inactiveCaptionText", 19},
    {u"infoBk", 24},
    {u"infoText", 23},
    {u"menu", 4},
    {u"menuBar", 30},
    {u"menuHighlight", 29},
    {u"menuText", 7},
    {u"scrollBar", 0},
    {u"window", 5},
    {u"windowFrame", 6},
    {u"windowText", 8},
};
// The values are Windows language identifiers: the low ten bits hold the primary language and the
// bits above it the sublanguage. "en-US" is 1033 = 1 * 1024 + 9 and "en-GB" is 2057 = 2 * 1024 +
// 9. Some tags have no region, such as "la", "yi" and "zh-Hans", whose value 4 has a sublanguage
// of zero. The hyphen sorts below the letters, so "fi-FI" comes before "fil-PH". New tags go in by
// code unit, capitals first; the case-folded order further down is worked out again from this
// table.
constexpr NAMED_VALUE kLanguageTags[kLanguageTagCount] = {
    {u"af-ZA", 1078},      {u"am-ET", 1118},      {u"ar-AE", 14337},     {u"ar-BH", 15361},     {u"ar-DZ", 5121},
    {u"ar-EG", 3073},      {u"ar-IQ", 2049},      {u"ar-JO", 11265},     {u"ar-KW", 13313},     {u"ar-LB", 12289},
    {u"ar-LY", 4097},      {u"ar-MA", 6145},      {u"ar-OM", 8193},      {u"ar-QA", 16385},     {u"ar-SA", 1025},
    {u"ar-TN", 7169},      {u"ar-YE", 9217},      {u"arn-CL", 1146},     {u"as-IN", 1101},      {u"az-Cyrl-AZ", 2092},
    {u"az-Latn-AZ", 1068}, {u"ba-RU", 1133},      {u"be-BY", 1059},      {u"bg-BG", 1026},      {u"bin-NG", 1126},
    {u"bn-BD", 2117},      {u"bn-IN", 1093},      {u"bo-BT", 2129},      {u"bo-CN", 1105},      {u"br-FR", 1150},
    {u"bs-Cyrl-BA", 8218}, {u"bs-Latn-BA", 5146}, {u"ca-ES", 1027},      {u"chr-US", 1116},     {u"co-FR", 1155},
    {u"cs-CZ", 1029},      {u"cy-GB", 1106},      {u"da-DK", 1030},      {u"de-AT", 3079},      {u"de-CH", 2055},
    {u"de-DE", 1031},      {u"de-LI", 5127},      {u"de-LU", 4103},      {u"dsb-DE", 2094},     {u"dv-MV", 1125},
    {u"el-GR", 1032},      {u"en-AU", 3081},      {u"en-BZ", 10249},     {u"en-CA", 4105},      {u"en-CB", 9225},
    {u"en-GB", 2057},      {u"en-HK", 15369},     {u"en-ID", 14345},     {u"en-IE", 6153},      {u"en-IN", 16393},
    {u"en-JM", 8201},      {u"en-MY", 17417},     {u"en-NZ", 5129},      {u"en-PH", 13321},     {u"en-SG", 18441},
    {u"en-TT", 11273},     {u"en-US", 1033},      {u"en-ZA", 7177},      {u"en-ZW", 12297},     {u"es-AR", 11274},
    {u"es-BO", 16394},     {u"es-CL", 13322},     {u"es-CO", 9226},      {u"es-CR", 5130},      {u"es-DO", 7178},
    {u"es-EC", 12298},     {u"es-ES", 3082},      {u"es-GT", 4106},      {u"es-HN", 18442},     {u"es-MX", 2058},
    {u"es-NI", 19466},     {u"es-PA", 6154},      {u"es-PE", 10250},     {u"es-PR", 20490},     {u"es-PY", 15370},
    {u"es-SV", 17418},     {u"es-US", 21514},     {u"es-UY", 14346},     {u"es-VE", 8202},      {u"et-EE", 1061},
    {u"eu-ES", 1069},      {u"fa-IR", 1065},      {u"fi-FI", 1035},      {u"fil-PH", 1124},     {u"fo-FO", 1080},
    {u"fr-BE", 2060},      {u"fr-CA", 3084},      {u"fr-CG", 9228},      {u"fr-CH", 4108},      {u"fr-CI", 12300},
    {u"fr-CM", 11276},     {u"fr-FR", 1036},      {u"fr-HT", 15372},     {u"fr-LU", 5132},      {u"fr-MA", 14348},
    {u"fr-MC", 6156},      {u"fr-ML", 13324},     {u"fr-SN", 10252},     {u"fuv-NG", 1127},     {u"fy-NL", 1122},
    {u"ga-IE", 2108},      {u"gaz-ET", 1138},     {u"gl-ES", 1110},      {u"gn-PY", 1140},      {u"gsw-FR", 1156},
    {u"gu-IN", 1095},      {u"ha-Latn-NG", 1128}, {u"haw-US", 1141},     {u"he-IL", 1037},      {u"hi-IN", 1081},
    {u"hr-BA", 4122},      {u"hr-HR", 1050},      {u"hu-HU", 1038},      {u"hy-AM", 1067},      {u"ibb-NG", 1129},
    {u"id-ID", 1057},      {u"ig-NG", 1136},      {u"ii-CN", 1144},      {u"is-IS", 1039},      {u"it-CH", 2064},
    {u"it-IT", 1040},      {u"iu-Cans-CA", 1117}, {u"iu-Latn-CA", 2141}, {u"ja-JP", 1041},      {u"ka-GE", 1079},
    {u"kk-KZ", 1087},      {u"kl-GL", 1135},      {u"km-KH", 1107},      {u"kn-IN", 1099},      {u"ko-KR", 1042},
    {u"kok-IN", 1111},     {u"kr-NG", 1137},      {u"ks", 1120},         {u"ky-KG", 1088},      {u"la", 1142},
    {u"lb-LU", 1134},      {u"lo-LA", 1108},      {u"lt-LT", 1063},      {u"lv-LV", 1062},      {u"mi-NZ", 1153},
    {u"mk-MK", 1071},      {u"ml-IN", 1100},      {u"mn-MN", 1104},      {u"mn-Mong-CN", 2128}, {u"mni", 1112},
    {u"moh-CA", 1148},     {u"mr-IN", 1102},      {u"ms-BN", 2110},      {u"ms-MY", 1086},      {u"mt-MT", 1082},
    {u"my-MM", 1109},      {u"nb-NO", 1044},      {u"ne-IN", 2145},      {u"ne-NP", 1121},      {u"nl-BE", 2067},
    {u"nl-NL", 1043},      {u"nn-NO", 2068},      {u"nso-ZA", 1132},     {u"oc-FR", 1154},      {u"or-IN", 1096},
    {u"pa-IN", 1094},      {u"pa-PK", 2118},      {u"pap-AN", 1145},     {u"pl-PL", 1045},      {u"plt-MG", 1165},
    {u"prs-AF", 1164},     {u"ps-AF", 1123},      {u"pt-BR", 1046},      {u"pt-PT", 2070},      {u"qut-GT", 1158},
    {u"quz-BO", 1131},     {u"quz-EC", 2155},     {u"quz-PE", 3179},     {u"rm-CH", 1047},      {u"ro-MO", 2072},
    {u"ro-RO", 1048},      {u"ru-MO", 2073},      {u"ru-RU", 1049},      {u"rw-RW", 1159},      {u"sa-IN", 1103},
    {u"sah-RU", 1157},     {u"sd-IN", 1113},      {u"sd-PK", 2137},      {u"se-FI", 3131},      {u"se-NO", 1083},
    {u"se-SE", 2107},      {u"si-LK", 1115},      {u"sk-SK", 1051},      {u"sl-SI", 1060},      {u"sma-NO", 6203},
    {u"sma-SE", 7227},     {u"smj-NO", 4155},     {u"smj-SE", 5179},     {u"smn-FI", 9275},     {u"sms-FI", 8251},
    {u"so-SO", 1143},      {u"sq-AL", 1052},      {u"sr-Cyrl-BA", 7194}, {u"sr-Cyrl-CS", 3098}, {u"sr-Latn-BA", 6170},
    {u"sr-Latn-CS", 2074}, {u"st-ZA", 1072},      {u"sv-FI", 2077},      {u"sv-SE", 1053},      {u"sw-KE", 1089},
    {u"syr-SY", 1114},     {u"ta-IN", 1097},      {u"te-IN", 1098},      {u"tg-Cyrl-TJ", 1064}, {u"th-TH", 1054},
    {u"ti-ER", 1139},      {u"ti-ET", 2163},      {u"tk-TM", 1090},      {u"tmz", 1119},        {u"tmz-MA", 3167},
    {u"tn-ZA", 1074},      {u"tr-TR", 1055},      {u"ts-ZA", 1073},      {u"tt-RU", 1092},      {u"tzm-Latn-DZ", 2143},
    {u"ug-CN", 1152},      {u"uk-UA", 1058},      {u"ur-IN", 2080},      {u"ur-PK", 1056},      {u"uz-Cyrl-UZ", 2115},
    {u"uz-Latn-UZ", 1091}, {u"ven-ZA", 1075},     {u"vi-VN", 1066},      {u"wen-DE", 1070},     {u"wo-SN", 1160},
    {u"xh-ZA", 1076},      {u"yi", 1085},         {u"yo-NG", 1130},      {u"zh-CN", 2052},      {u"zh-HK", 3076},
    {u"zh-Hans", 4},       {u"zh-Hant", 31748},   {u"zh-MO", 5124},      {u"zh-SG", 4100},      {u"zh-TW", 1028},
    {u"zu-ZA", 1077},
};

// By row of kShadingPatterns.
constexpr std::uint16_t kShadingShares[kShadingPatternCount] = {
    0,    0,   0,   0,   0,   0,   100, 125, 150, 200,  // clear .. pct20
    250,  300, 350, 375, 400, 450, 50,  500, 550, 600,  // pct25 .. pct60
    625,  650, 700, 750, 800, 850, 875, 900, 950, 0,    // pct62 .. reverseDiagStripe
    1000, 0,   0,   0,   0,   0,   0,   0,              // solid .. vertStripe
};

// These checks cover whole tables. Strict order rules out a repeated word as well as a misplaced
// one. It also catches a count constant that is larger than its list, since the rows left over are
// null. A row added in the wrong place therefore fails at build time and not as a word that a
// sorted search sometimes misses.
static_assert(vocabulary_order::IsStrictlyAscending(kUnitNames));
static_assert(vocabulary_order::IsStrictlyAscending(kOnOffWords));
static_assert(vocabulary_order::IsStrictlyAscending(kWidthTypes));
static_assert(vocabulary_order::IsStrictlyAscending(kThemeColorNames));
static_assert(vocabulary_order::IsStrictlyAscending(kFrameAnchors));
static_assert(vocabulary_order::IsStrictlyAscending(kFrameAlignments));
static_assert(vocabulary_order::IsStrictlyAscending(kShadingPatterns));
static_assert(vocabulary_order::IsStrictlyAscending(kBorderTypes));
// For tables of pairs, only the name member of a row is compared. The numbers are not looked at,
// so a mistyped colour or a value used twice still compiles.
static_assert(vocabulary_order::IsStrictlyAscendingByName(kHighlightColors));
static_assert(vocabulary_order::IsStrictlyAscendingByName(kPresetColors));
static_assert(vocabulary_order::IsStrictlyAscendingByName(kSystemColorNames));
// This is the case-sensitive order. It would accept two tags that differ only in letter case; the
// folded check at the end of the file is the one that rejects those.
static_assert(vocabulary_order::IsStrictlyAscendingByName(kLanguageTags));

namespace {

// Adding 32 takes "H" (72) to "h" (104). Units outside A-Z, including accented letters, come back
// unchanged, and no locale is involved, so the result is the same at compile time and on every
// machine. The cast is there because the sum is an int.
constexpr char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Whether `a` sorts before `b` once A-Z are folded to a-z.
constexpr bool FoldedLess(const char16_t* a, const char16_t* b) {
  // Both pointers advance together, so the loop compares units at equal positions. It needs
  // non-null, zero-terminated names; the assert on kLanguageTags has already ruled out null rows.
  for (;; ++a, ++b) {
    const char16_t x = FoldAscii(*a);
    const char16_t y = FoldAscii(*b);
    // The difference is tested before the end of the string. When one name is a prefix of the
    // other, its terminator 0 meets a larger unit here, so "tmz" sorts before "tmz-MA" and neither
    // pointer runs past its end.
    if (x != y) return x < y;
    // Both names ended together, so they are equal once folded. Returning false keeps the
    // comparison strict, which the duplicate check relies on.
    if (x == 0) return false;
  }
}

// The language rows in ascending folded order. The table itself is in
// code-unit order, which differs ("zh-HK" < "zh-Hans", but "zh-hans" <
// "zh-hk"), so the folded search runs over this index. Built at compile time.
constexpr std::array<int, kLanguageTagCount> FoldedLanguageOrder() {
  // An insertion sort over row numbers: the table stays where it is, and order[0] to order[i - 1]
  // always hold the rows seen so far in folded order. The entries after them are still zero and
  // are not read. The table is almost in folded order already, so few entries move.
  std::array<int, kLanguageTagCount> order{};
  for (int i = 0; i < kLanguageTagCount; ++i) {
    // j marks the free slot for row i and moves left as larger entries are shifted out of the way.
    int j = i;
    // j > 0 has to come first, or order[j - 1] would be read before the start of the array. Take
    // the rows "zh-CN", "zh-HK", "zh-Hans", "zh-Hant": "zh-Hans" is less than "zh-HK" once folded
    // and moves ahead of it, then stops at "zh-CN"; "zh-Hant" also passes "zh-HK" and stops at
    // "zh-Hans". The result is CN, Hans, Hant, HK.
    while (j > 0 && FoldedLess(kLanguageTags[i].name, kLanguageTags[order[j - 1]].name)) {
      order[j] = order[j - 1];
      --j;
    }
    // Stores the row number, not the tag, so an entry leads back to both the name and its language
    // value. When nothing was shifted, j is still i and the row keeps its place.
    order[j] = i;
  }
  return order;
}

// Being constexpr, the index is part of the program's constant data: it costs nothing at start-up
// and is ready for code that runs during static initialisation. It follows kLanguageTags by
// itself, with no second list to edit.
constexpr std::array<int, kLanguageTagCount> kFoldedLanguageOrder = FoldedLanguageOrder();

// No two tags may be equal once folded, or one of them could not be found.
constexpr bool FoldedStrictlyAscending() {
  // Starts at 1 because each step looks back at the entry before. Comparing neighbours is enough,
  // since the order is transitive.
  for (int i = 1; i < kLanguageTagCount; ++i) {
    // Both names are reached through the index; comparing kLanguageTags rows directly would fail
    // at "zh-HK" and "zh-Hans".
    if (!FoldedLess(kLanguageTags[kFoldedLanguageOrder[i - 1]].name, kLanguageTags[kFoldedLanguageOrder[i]].name)) {
      return false;
    }
  }
  return true;
}
// The sort itself would accept equal tags and leave them side by side. This assert is what stops a
// second spelling such as "EN-us" beside "en-US", which the code-unit check lets through because
// the two differ in case.
static_assert(FoldedStrictlyAscending());

}  // namespace

// Finds a language tag whatever its letter case, so "ZH-hans" and "zh-Hans" lead to the same row.
// Only case is forgiven: the tag must otherwise be complete, and "en" alone has no row to match.
int FindLanguageTagNoCase(std::u16string_view tag) {
  // The table and the index must be passed together. The tags in plain table order are not sorted
  // once folded, so a folded search without the index could go the wrong way around "zh-HK". One
  // count serves both, because the index has exactly one entry for each row, and the row size must
  // remain that of the table's element type.
  return FindSortedRowNoCaseByIndex(tag, kLanguageTags, sizeof(NAMED_VALUE), kFoldedLanguageOrder.data(),
                                    kLanguageTagCount);
}

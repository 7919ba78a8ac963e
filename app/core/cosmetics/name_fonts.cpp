// The name fonts' registry, their styling and reading back, and the name styling of an editor.

#include <QHash>
#include <QMutex>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>

#include "core/cosmetics/name_frames.h"

namespace zt {

namespace {

using Pairs = std::initializer_list<std::pair<char32_t, char32_t>>;

// Turns a literal list of pairs into a lookup. When a key appears twice the later pair wins,
// because insert replaces the value.
QHash<char32_t, char32_t> mapOf(Pairs pairs) {
    QHash<char32_t, char32_t> map;
    for (const auto& [from, to] : pairs) {
        map.insert(from, to);
    }
    return map;
}

// Describes a font whose letters sit in consecutive code points, so styled() can add the letter's
// index to a start. An empty start means the font has no such characters and leaves them plain.
// The exceptions override that sum: script 'B' would come to 0x1D49C + 1 = 0x1D49D, a code point
// Unicode leaves unassigned, and gets 0x212C instead.
NameFont block(const char* id, std::optional<char32_t> upper, std::optional<char32_t> lower,
               std::optional<char32_t> digits, Pairs exceptions = {}) {
    NameFont font;
    font.id = QString::fromLatin1(id);
    font.upperStart = upper;
    font.lowerStart = lower;
    font.digitStart = digits;
    font.exceptions = mapOf(exceptions);
    return font;
}

// Describes a font that keeps the letters and has apply() put one combining code point after each
// cluster that marked() accepts.
NameFont markFont(const char* id, char32_t mark) {
    NameFont font;
    font.id = QString::fromLatin1(id);
    font.style = NameFont::Style::mark;
    font.mark = mark;
    return font;
}

// Describes a font given letter by letter. Characters missing from the table stay plain unless
// lowerOnly or upperOnly lets styled() try the other case.
NameFont tableFont(const char* id, Pairs table) {
    NameFont font;
    font.id = QString::fromLatin1(id);
    font.style = NameFont::Style::table;
    font.table = mapOf(table);
    return font;
}

// Takes the font by value, lets the change edit that copy and returns it, so that a flag can be
// set in the middle of the registry's one long expression.
template <typename F>
NameFont with(NameFont font, F change) {
    change(font);
    return font;
}

// Indexed by letter, 'a' at 0. The zeros stand at q (16) and x (23) and mean that there is no
// form, so styled() must test for 0 before it uses an entry.
constexpr char32_t kSmallCaps[26] = {0x1D00, 0x0299, 0x1D04, 0x1D05, 0x1D07, 0xA730, 0x0262, 0x029C, 0x026A,
                                     0x1D0A, 0x1D0B, 0x029F, 0x1D0D, 0x0274, 0x1D0F, 0x1D18, 0,      0x0280,
                                     0xA731, 0x1D1B, 0x1D1C, 0x1D20, 0x1D21, 0,      0x028F, 0x1D22};

// The order of the fonts matters. Several share their digits, and both fontOf() and plainOf()
// favour the earlier font: a name made of 0x1D7CF alone reads as font.boldscript, although
// font.boldgothic, font.bold and font.bolditalic write it too. Ids must be unique, since writes()
// and back() cache by id.
QList<NameFont> buildRegistry() {
    QList<NameFont> fonts;
    fonts << block("font.boldscript", 0x1D4D0, 0x1D4EA, 0x1D7CE)
          << block("font.script", 0x1D49C, 0x1D4B6, std::nullopt,
                   {{'B', 0x212C},
                    {'E', 0x2130},
                    {'F', 0x2131},
                    {'H', 0x210B},
                    {'I', 0x2110},
                    {'L', 0x2112},
                    {'M', 0x2133},
                    {'R', 0x211B},
                    {'e', 0x212F},
                    {'g', 0x210A},
                    {'o', 0x2134}})
          << block("font.boldgothic", 0x1D56C, 0x1D586, 0x1D7CE)
          << block("font.gothic", 0x1D504, 0x1D51E, std::nullopt,
                   {{'C', 0x212D}, {'H', 0x210C}, {'I', 0x2111}, {'R', 0x211C}, {'Z', 0x2128}})
          << block("font.outline", 0x1D538, 0x1D552, 0x1D7D8,
                   {{'C', 0x2102},
                    {'H', 0x210D},
                    {'N', 0x2115},
                    {'P', 0x2119},
                    {'Q', 0x211A},
                    {'R', 0x211D},
                    {'Z', 0x2124}})
          << block("font.bold", 0x1D400, 0x1D41A, 0x1D7CE)
          << block("font.italic", 0x1D434, 0x1D44E, std::nullopt, {{'h', 0x210E}})
          << block("font.bolditalic", 0x1D468, 0x1D482, 0x1D7CE)
          << block("font.sans", 0x1D5A0, 0x1D5BA, 0x1D7E2)
          << block("font.sansbold", 0x1D5D4, 0x1D5EE, 0x1D7EC)
          << block("font.sansitalic", 0x1D608, 0x1D622, 0x1D7E2)
          << block("font.sansbolditalic", 0x1D63C, 0x1D656, 0x1D7EC)
          << block("font.typewriter", 0x1D670, 0x1D68A, 0x1D7F6)
          << with(NameFont{},
                  [](NameFont& f) {
                      f.id = QStringLiteral("font.smallcaps");
                      // This style makes styled() read kSmallCaps, which covers small letters
                      // alone; capitals and digits pass through unchanged.
                      f.style = NameFont::Style::smallCaps;
                      f.smallCaps = true;
                  })
          << block("font.wide", 0xFF21, 0xFF41, 0xFF10)
          << with(block("font.circled", 0x24B6, 0x24D0, std::nullopt),
                  [](NameFont& f) { f.circledDigits = true; })
          << with(block("font.blackcircled", 0x1F150, std::nullopt, std::nullopt),
                  [](NameFont& f) { f.upperOnly = true; })
          << with(block("font.squared", 0x1F130, std::nullopt, std::nullopt),
                  [](NameFont& f) { f.upperOnly = true; })
          << with(block("font.parens", std::nullopt, 0x249C, std::nullopt),
                  [](NameFont& f) { f.lowerOnly = true; })
          << markFont("font.strike", 0x0336) << markFont("font.slash", 0x0338)
          << markFont("font.underline", 0x0332) << markFont("font.doubleunderline", 0x0333)
          << with(tableFont("font.upsidedown",
                            {{'a', 0x0250}, {'b', 0x0071}, {'c', 0x0254}, {'d', 0x0070}, {'e', 0x01DD},
                             {'f', 0x025F}, {'g', 0x0183}, {'h', 0x0265}, {'i', 0x0131}, {'j', 0x027E},
                             {'k', 0x029E}, {'m', 0x026F}, {'n', 0x0075}, {'p', 0x0064}, {'q', 0x0062},
                             {'r', 0x0279}, {'t', 0x0287}, {'u', 0x006E}, {'v', 0x028C}, {'w', 0x028D},
                             {'y', 0x028E}, {'A', 0x2200}, {'B', 0x0071}, {'C', 0x0186}, {'D', 0x0070},
                             {'E', 0x018E}, {'F', 0x2132}, {'G', 0x2141}, {'J', 0x017F}, {'K', 0x029E},
                             {'L', 0x02E5}, {'M', 0x0057}, {'P', 0x0064}, {'Q', 0x0062}, {'R', 0x0279},
                             {'T', 0x22A5}, {'U', 0x2229}, {'V', 0x039B}, {'W', 0x004D}, {'Y', 0x2144},
                             {'6', 0x0039}, {'9', 0x0036}}),
                  [](NameFont& f) {
                      // The text is turned round after the letters are replaced: "ab" becomes
                      // 0x0071 0x0250, then 0x0250 0x0071.
                      f.reversed = true;
                      // Some results are ordinary letters, such as 'q' for 'b', so the font can't
                      // be told from the text alone. The flag keeps it out of fontOf() and
                      // plainOf() and puts it into readings().
                      f.lookalike = true;
                  })
          << with(tableFont("font.tiny",
                            {{'a', 0x1D43}, {'b', 0x1D47}, {'c', 0x1D9C}, {'d', 0x1D48}, {'e', 0x1D49},
                             {'f', 0x1DA0}, {'g', 0x1D4D}, {'h', 0x02B0}, {'i', 0x2071}, {'j', 0x02B2},
                             {'k', 0x1D4F}, {'l', 0x02E1}, {'m', 0x1D50}, {'n', 0x207F}, {'o', 0x1D52},
                             {'p', 0x1D56}, {'r', 0x02B3}, {'s', 0x02E2}, {'t', 0x1D57}, {'u', 0x1D58},
                             {'v', 0x1D5B}, {'w', 0x02B7}, {'x', 0x02E3}, {'y', 0x02B8}, {'z', 0x1DBB},
                             {'0', 0x2070}, {'1', 0x00B9}, {'2', 0x00B2}, {'3', 0x00B3}, {'4', 0x2074},
                             {'5', 0x2075}, {'6', 0x2076}, {'7', 0x2077}, {'8', 0x2078}, {'9', 0x2079}}),
                  [](NameFont& f) { f.lowerOnly = true; })
          << markFont("font.overline", 0x0305) << markFont("font.doubleoverline", 0x033F)
          << markFont("font.wavy", 0x0334) << markFont("font.sparkling", 0x0489)
          << markFont("font.crossabove", 0x033D) << markFont("font.crossbelow", 0x0353)
          << markFont("font.arrowbelow", 0x034E) << markFont("font.starsbelow", 0x0359)
          << markFont("font.ringsbelow", 0x035A)
          << with(tableFont("font.fauxrussian",
                            {{'A', 0x0414}, {'a', 0x0434}, {'B', 0x0411}, {'b', 0x0432}, {'E', 0x0404},
                             {'e', 0x0454}, {'F', 0x0492}, {'f', 0x0493}, {'h', 0x043D}, {'I', 0x0407},
                             {'i', 0x0457}, {'K', 0x040C}, {'k', 0x043A}, {'m', 0x043C}, {'N', 0x0418},
                             {'n', 0x0438}, {'O', 0x0424}, {'o', 0x0444}, {'R', 0x042F}, {'r', 0x044F},
                             {'T', 0x0413}, {'t', 0x0442}, {'U', 0x0426}, {'u', 0x0446}, {'V', 0x0474},
                             {'v', 0x0475}, {'W', 0x0429}, {'w', 0x0449}, {'X', 0x0416}, {'x', 0x0436},
                             {'Y', 0x0427}, {'y', 0x0447}}),
                  [](NameFont& f) { f.lookalike = true; })
          << with(tableFont("font.fauxgreek",
                            {{'A', 0x039B}, {'a', 0x03B1}, {'b', 0x03B2}, {'c', 0x03C2}, {'D', 0x0394},
                             {'d', 0x03B4}, {'E', 0x03A3}, {'e', 0x03B5}, {'i', 0x03B9}, {'k', 0x03BA},
                             {'N', 0x03A0}, {'n', 0x03B7}, {'O', 0x0398}, {'o', 0x03C3}, {'p', 0x03C1},
                             {'R', 0x042F}, {'r', 0x044F}, {'t', 0x03C4}, {'u', 0x03C5}, {'v', 0x03BD},
                             {'w', 0x03C9}, {'x', 0x03C7}, {'Y', 0x03A8}, {'y', 0x03B3}, {'z', 0x03B6}}),
                  [](NameFont& f) { f.lookalike = true; })
          << with(tableFont("font.brush",
                            {{'A', 0x5342}, {'B', 0x4E43}, {'C', 0x531A}, {'D', 0x5200}, {'E', 0x4E47},
                             {'F', 0x5343}, {'G', 0x5DF6}, {'H', 0x5344}, {'I', 0x4E28}, {'J', 0x4E01},
                             {'K', 0x957F}, {'L', 0x4E5A}, {'M', 0x722A}, {'N', 0x51E0}, {'O', 0x53E3},
                             {'P', 0x5369}, {'R', 0x5C3A}, {'S', 0x5302}, {'T', 0x4E05}, {'U', 0x51F5},
                             {'W', 0x5C71}, {'X', 0x4E42}, {'Y', 0x4E2B}, {'Z', 0x4E59}}),
                  [](NameFont& f) {
                      // The table holds capitals alone, so a small letter borrows its capital's
                      // form. Q and V have no entry and stay plain in either case.
                      f.upperOnly = true;
                      f.lookalike = true;
                  })
          << with(tableFont("font.currency",
                            {{'A', 0x20B3}, {'B', 0x0E3F}, {'C', 0x20B5}, {'D', 0x0110}, {'E', 0x0246},
                             {'F', 0x20A3}, {'G', 0x20B2}, {'H', 0x0126}, {'I', 0x0197}, {'J', 0x0248},
                             {'K', 0x20AD}, {'L', 0x0141}, {'M', 0x20A5}, {'N', 0x20A6}, {'O', 0x00D8},
                             {'P', 0x20B1}, {'R', 0x024C}, {'S', 0x20B4}, {'T', 0x20AE}, {'U', 0x0244},
                             {'W', 0x20A9}, {'X', 0x04FE}, {'Y', 0x024E}, {'Z', 0x01B5}}),
                  [](NameFont& f) {
                      // As in font.brush, small letters take the capital's form and Q and V stay
                      // plain.
                      f.upperOnly = true;
                      f.lookalike = true;
                  });
    return fonts;
}

// A code point above 0xFFFF becomes two UTF-16 units, so the result may have size 2.
QString ofCodePoint(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// The text's code points: a high surrogate followed by a low one is one, any other unit one.
QList<char32_t> codePoints(const QString& text) {
    QList<char32_t> points;
    // The number of UTF-16 units is an upper bound, since a surrogate pair shrinks to one point.
    points.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        // The bound is tested before the next unit is read, so a high surrogate at the very end of
        // the text falls to the other branch and is kept as a point of its own.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            points.append(QChar::surrogateToUcs4(unit, text.at(i + 1)));
            // Steps over the low surrogate, which would otherwise be added a second time.
            ++i;
        } else {
            points.append(unit.unicode());
        }
    }
    return points;
}

QString fromCodePoints(const QList<char32_t>& points) {
    QString text;
    text.reserve(points.size());
    for (char32_t c : points) {
        text.append(ofCodePoint(c));
    }
    return text;
}

// Splits the text into what a reader sees as single characters, a base with its combining marks.
// Empty text gives an empty list.
QStringList clustersOf(const QString& text) {
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        // Skips an empty stretch, so callers never receive an empty cluster from here.
        if (end > start) {
            clusters.append(text.mid(start, end - start));
        }
        start = end;
    }
    return clusters;
}

// Reversing whole clusters keeps a combining mark behind its own letter and the two halves of a
// surrogate pair in order; reversing the units would break both.
QString reversedByCluster(const QString& text) {
    QStringList clusters = clustersOf(text);
    std::reverse(clusters.begin(), clusters.end());
    return clusters.join(QString());
}

// A cluster that begins with a Latin letter (or other Latin-script character) or an ASCII digit.
bool marked(const QString& cluster) {
    // Two units are enough to hold the first code point, even when it is a surrogate pair.
    const QList<char32_t> points = codePoints(cluster.left(2));
    if (points.isEmpty()) {
        return false;
    }
    const char32_t first = points.first();
    // Spaces, punctuation and letters of other scripts fail this test and so receive no mark.
    return (first >= '0' && first <= '9') || QChar::script(first) == QChar::Script_Latin;
}

// ASCII alone, as is isCapital(): the offsets in styled() hold for these 26 letters and no others.
bool isSmall(char32_t c) {
    return c >= 'a' && c <= 'z';
}
bool isCapital(char32_t c) {
    return c >= 'A' && c <= 'Z';
}

enum class Case { lower, upper, none };

// Finds the case by converting both ways: a character that only toUpper() changes is lower, one
// that only toLower() changes is upper. Characters without a partner, such as digits or the
// mathematical letters, give none.
Case caseOf(char32_t c) {
    const QString text = ofCodePoint(c);
    const QString lower = text.toLower();
    const QString upper = text.toUpper();
    if (lower == text && upper != text) {
        return Case::lower;
    }
    if (upper == text && lower != text) {
        return Case::upper;
    }
    return Case::none;
}

// Positions rather than copies, which is sound because the list from NameFonts::all() is built
// once and doesn't change. The index is filled on the first call.
const QHash<QString, qsizetype>& indexById() {
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> byId;
        for (qsizetype i = 0; i < NameFonts::all().size(); ++i) {
            byId.insert(NameFonts::all().at(i).id, i);
        }
        return byId;
    }();
    return index;
}

// The marks of all mark fonts together, so that plain() can drop them without knowing which font
// was used.
const QSet<char32_t>& markIds() {
    static const QSet<char32_t> marks = [] {
        QSet<char32_t> all;
        for (const NameFont& font : NameFonts::all()) {
            if (font.mark) {
                all.insert(*font.mark);
            }
        }
        return all;
    }();
    return marks;
}

// One table from styled characters back to plain ones, merged from the fonts' own back() tables
// and built on first use.
const QHash<char32_t, char32_t>& plainOf() {
    static const QHash<char32_t, char32_t> map = [] {
        QHash<char32_t, char32_t> plain;
        for (const NameFont& font : NameFonts::all()) {
            // Lookalike fonts write real letters of other scripts or plain ASCII; with them in the
            // table, plain() would rewrite names that were never styled. Mark fonts have nothing
            // to map, as plain() removes their marks itself.
            if (font.lookalike || font.isMark()) {
                continue;
            }
            const QHash<char32_t, char32_t>& back = font.back();
            for (auto it = back.constBegin(); it != back.constEnd(); ++it) {
                // The first font in registry order keeps a character that several fonts write.
                if (!plain.contains(it.key())) {
                    plain.insert(it.key(), it.value());
                }
            }
        }
        // No font in the registry writes 0x1F170 to 0x1F189, but names that contain them should
        // still read as letters: 0x1F171 gives 'B'.
        for (char32_t i = 0; i < 26; ++i) {
            if (!plain.contains(0x1F170 + i)) {
                plain.insert(0x1F170 + i, 'A' + i);
            }
        }
        return plain;
    }();
    return map;
}

}  // namespace

// Built on the first call and kept until the program ends, so the NameFont pointers given out by
// byId() and fontOf() stay valid and can be held.
const QList<NameFont>& NameFonts::all() {
    static const QList<NameFont> fonts = buildRegistry();
    return fonts;
}

// Returns null for an id that isn't in the registry.
const NameFont* NameFonts::byId(const QString& id) {
    const auto found = indexById().constFind(id);
    return found == indexById().constEnd() ? nullptr : &all().at(*found);
}

// Gives the font's form of one character, or nothing when the font leaves it as it is; apply()
// then keeps the original. Mark fonts do their work in apply() instead.
std::optional<char32_t> NameFont::styled(char32_t c) const {
    const auto lookup = [](const QHash<char32_t, char32_t>& map, char32_t key) -> std::optional<char32_t> {
        const auto found = map.constFind(key);
        return found == map.constEnd() ? std::nullopt : std::optional(*found);
    };
    switch (style) {
        case Style::table: {
            std::optional<char32_t> r = lookup(table, c);
            // The exact entry comes first; then a capital may borrow the small form, 32 code
            // points further on in ASCII. So font.tiny writes 'A' like 'a'.
            if (!r && isCapital(c) && lowerOnly) {
                r = lookup(table, c + 32);
            }
            if (r) {
                return r;
            }
            if (isSmall(c) && upperOnly) {
                return lookup(table, c - 32);
            }
            return std::nullopt;
        }
        case Style::smallCaps:
            if (isSmall(c) && kSmallCaps[c - 'a'] != 0) {
                return kSmallCaps[c - 'a'];
            }
            return std::nullopt;
        case Style::block:
        case Style::mark:
            break;
    }
    // With lowerOnly a capital takes the small letter's place in the block: in font.parens both
    // 'C' and 'c' give 0x249C + 2 = 0x249E.
    if (isCapital(c) && lowerOnly) {
        return lowerStart ? std::optional<char32_t>(c - 'A' + *lowerStart) : std::nullopt;
    }
    if (isCapital(c) || (isSmall(c) && upperOnly)) {
        if (!upperStart) {
            return std::nullopt;
        }
        // The index from 0 to 25, the same for both cases, so a small letter in an upperOnly font
        // lands on its capital's form: 'c' in font.blackcircled gives 0x1F150 + 2 = 0x1F152.
        const char32_t i = isCapital(c) ? c - 'A' : c - 'a';
        // Looked up by the capital even when c is small, since the capital's form is what gets
        // written.
        if (const auto exception = lookup(exceptions, 'A' + i)) {
            return exception;
        }
        return *upperStart + i;
    }
    if (isSmall(c)) {
        if (!lowerStart) {
            return std::nullopt;
        }
        // Must come before the sum: italic 'h' would be 0x1D44E + 7 = 0x1D455, which is
        // unassigned, and is 0x210E instead.
        if (const auto exception = lookup(exceptions, c)) {
            return exception;
        }
        return c - 'a' + *lowerStart;
    }
    if (c >= '0' && c <= '9') {
        if (circledDigits) {
            // The circled zero lies apart from the other digits, which run from 0x2460 for '1';
            // '7' gives 0x2466.
            return c == '0' ? char32_t(0x24EA) : char32_t(c - '1' + 0x2460);
        }
        return digitStart ? std::optional<char32_t>(c - '0' + *digitStart) : std::nullopt;
    }
    return std::nullopt;
}

// Expects plain text. A mark font used on its own output would add a second mark to each letter,
// which is why NameStyling reduces a name to its base first.
QString NameFont::apply(const QString& text) const {
    if (isMark()) {
        QString out;
        for (const QString& cluster : clustersOf(text)) {
            // The mark follows the whole cluster, after any accents the letter already has, so it
            // can't come between a letter and its accent.
            out.append(cluster);
            if (marked(cluster)) {
                out.append(ofCodePoint(*mark));
            }
        }
        return out;
    }
    QList<char32_t> points = codePoints(text);
    for (char32_t& c : points) {
        if (const std::optional<char32_t> s = styled(c)) {
            c = *s;
        }
    }
    const QString out = fromCodePoints(points);
    // The whole text is turned round, including characters the font has no form for.
    return reversed ? reversedByCluster(out) : out;
}

// The reverse of apply(), as far as it can be: where two letters share a form, back() knows one of
// them. Upside down, "Bob" becomes "qoq", which reads back as "bob".
QString NameFont::unapply(const QString& text) const {
    if (isMark()) {
        QString out = text;
        // Takes out each occurrence of the mark, also those that were in the text before the font
        // was applied.
        return out.remove(ofCodePoint(*mark));
    }
    QList<char32_t> points = codePoints(text);
    const QHash<char32_t, char32_t>& map = back();
    for (char32_t& c : points) {
        c = map.value(c, c);
    }
    const QString out = fromCodePoints(points);
    return reversed ? reversedByCluster(out) : out;
}

// The non-ASCII code points that betray this font in a text; fontOf() and uses() look for them.
// The cache goes by id, so a font changed after its first call here would still get the old set.
const QSet<char32_t>& NameFont::writes() const {
    // Node-based, so the references handed out stay valid as the cache grows; nothing is erased, so
    // they outlive the lock (plates may be drawn on several threads).
    static QMutex lock;
    static std::map<QString, QSet<char32_t>> cache;
    const QMutexLocker locked(&lock);
    if (const auto found = cache.find(id); found != cache.end()) {
        return found->second;
    }
    QSet<char32_t> written;
    if (isMark()) {
        written.insert(*mark);
    } else {
        for (char32_t c = 32; c <= 126; ++c) {
            // ASCII results are left out. Upside down turns 'b' into 'q', and counting that would
            // make any plain name with a 'q' look styled.
            if (const std::optional<char32_t> s = styled(c); s && *s > 127) {
                written.insert(*s);
            }
        }
    }
    return cache.emplace(id, std::move(written)).first->second;
}

// Maps each styled character to the one plain character it is read as. Cached by id under a lock
// of its own; the lock isn't recursive, so nothing called from here may come back to this method.
const QHash<char32_t, char32_t>& NameFont::back() const {
    static QMutex lock;
    static std::map<QString, QHash<char32_t, char32_t>> cache;
    const QMutexLocker locked(&lock);
    if (const auto found = cache.find(id); found != cache.end()) {
        return found->second;
    }
    QList<char32_t> sources;
    // In a lowerOnly font capitals share the small letters' forms, and without them here the forms
    // read back as small letters.
    if (!lowerOnly) {
        for (char32_t c = 'A'; c <= 'Z'; ++c) {
            sources.append(c);
        }
    }
    for (char32_t c = 'a'; c <= 'z'; ++c) {
        sources.append(c);
    }
    for (char32_t c = '0'; c <= '9'; ++c) {
        sources.append(c);
    }
    QList<char32_t> order;  // styled values in first-seen order
    QHash<char32_t, QList<char32_t>> sourcesOf;
    if (!isMark()) {
        for (char32_t s : sources) {
            if (const std::optional<char32_t> v = styled(s)) {
                if (!sourcesOf.contains(*v)) {
                    order.append(*v);
                }
                sourcesOf[*v].append(s);
            }
        }
    }
    QHash<char32_t, char32_t> map;
    for (char32_t v : order) {
        // value() returns a copy, and binding it to a const reference keeps that copy alive for
        // the rest of the loop body.
        const QList<char32_t>& list = sourcesOf.value(v);
        std::optional<char32_t> picked;
        // When several letters share a form, its own case decides: 'q' stands for both 'B' and 'b'
        // upside down, is lower case itself and so reads as 'b'.
        const Case kind = caseOf(v);
        for (char32_t s : list) {
            const bool small = isSmall(s);
            if ((kind == Case::lower && small) || (kind == Case::upper && !small)) {
                picked = s;
                break;
            }
        }
        if (!picked) {
            if (upperOnly) {
                // Capitals were added first, so this is the capital: 0x1F150 has no case, comes
                // from 'A' and 'a', and reads as 'A'.
                picked = list.first();
            } else {
                for (char32_t s : list) {
                    if (isSmall(s)) {
                        picked = s;
                        break;
                    }
                }
                if (!picked) {
                    // Reached when no small letter is among the sources, as for a digit or for a
                    // form that belongs to a capital alone.
                    picked = list.first();
                }
            }
        }
        map.insert(v, *picked);
    }
    return cache.emplace(id, std::move(map)).first->second;
}

// Picks the font that wrote the most characters of the text, or null when none did. Lookalikes are
// passed over, since a name in real Cyrillic or Greek would match them.
const NameFont* NameFonts::fontOf(const QString& text) {
    const QList<char32_t> points = codePoints(text);
    const NameFont* best = nullptr;
    int bestCount = 0;
    for (const NameFont& font : all()) {
        if (font.lookalike) {
            continue;
        }
        const QSet<char32_t>& written = font.writes();
        int count = 0;
        for (char32_t c : points) {
            count += written.contains(c) ? 1 : 0;
        }
        // A strict comparison, so a tie stays with the earlier font. For bold "A1",
        // font.boldscript matches just the digit and counts 1; font.bold counts 2 and replaces it.
        if (count > bestCount) {
            best = &font;
            bestCount = count;
        }
    }
    return best;
}

// Undoes a mixture of fonts character by character. Lookalike text comes out as it went in;
// partsOf() runs unapply() first when it knows that such a font was chosen.
QString NameFonts::plain(const QString& text) {
    QList<char32_t> kept;
    for (char32_t c : codePoints(text)) {
        if (markIds().contains(c)) {
            continue;
        }
        kept.append(plainOf().value(c, c));
    }
    return fromCodePoints(kept);
}

// The texts that a name might stand for if a lookalike font had been used, one for each such font
// with a character in it. They are possibilities: a name really written in Cyrillic gets one as
// well.
QStringList NameFonts::readings(const QString& text) {
    QStringList found;
    for (const NameFont& font : all()) {
        if (font.lookalike && uses(text, font)) {
            found.append(font.unapply(text));
        }
    }
    return found;
}

// A single character is enough. Text whose styled forms are all ASCII, like "qoq" for an
// upside-down "Bob", isn't recognised.
bool NameFonts::uses(const QString& text, const NameFont& font) {
    const QSet<char32_t>& written = font.writes();
    for (char32_t c : codePoints(text)) {
        if (written.contains(c)) {
            return true;
        }
    }
    return false;
}

// The font goes on before the frame, so the frame's own characters are never styled. A null font
// or frame means none.
QString NameFonts::compose(const QString& text, const NameFont* font, const NameFrame* frame) {
    const QString styled = font ? font->apply(text) : text;
    return frame ? frame->wrap(styled) : styled;
}

NameParts NameStyling::partsOf(const QString& name) const {
    // The name is exactly what apply() last returned, so its parts are known and needn't be
    // guessed. After an upside-down "Bob" the text "qoq" would otherwise be taken for a plain
    // base, and the next font would style "qoq".
    if (lastParts_ && lastText_ == name) {
        return *lastParts_;
    }
    // The frame comes off first, so that its characters don't count when the font is looked for.
    const NameFrame* frame = NameFrames::frameOf(name);
    const QString inner = frame ? frame->unwrap(name) : name;
    // A lookalike font is accepted only if it was the last one chosen here and the name still
    // contains its characters; the text by itself can't prove it.
    if (font_ && font_->lookalike && NameFonts::uses(inner, *font_)) {
        return NameParts{NameFonts::plain(font_->unapply(inner)), font_, frame};
    }
    return NameParts{NameFonts::plain(inner), NameFonts::fontOf(inner), frame};
}

// Replaces either the font or the frame and keeps the other as read from the name. A null choice
// takes that part away.
QString NameStyling::apply(const QString& name, const NameChoice& choice) {
    const NameParts parts = partsOf(name);
    const NameFont* font = parts.font;
    const NameFrame* frame = parts.frame;
    if (choice.isFont) {
        font = choice.font;
        // Remembers the explicit choice, as opposed to a font merely detected in the name;
        // partsOf() and toOwn() rely on the difference.
        font_ = choice.font;
    } else {
        frame = choice.frame;
        frame_ = choice.frame;
    }
    const QString text = NameFonts::compose(parts.base, font, frame);
    // Text and parts are stored together after partsOf() has run, as they are the memory it
    // answers from. Any later edit of the name makes the comparison there fail and the name is
    // read afresh.
    lastText_ = text;
    lastParts_ = NameParts{parts.base, font, frame};
    return text;
}

// The ids of the font and frame that were chosen here and are still present in the name. A choice
// edited away since is left out, and so is a style the name had already without being chosen.
QStringList NameStyling::toOwn(const QString& name) const {
    const NameFrame* frame = NameFrames::frameOf(name);
    const QString inner = frame ? frame->unwrap(name) : name;
    QStringList ids;
    if (font_ && NameFonts::uses(inner, *font_)) {
        ids.append(font_->id);
    }
    // Frames are compared by address. The null test is needed because a name without a frame and
    // no chosen frame would compare equal.
    if (frame_ && frame == frame_) {
        ids.append(frame_->id);
    }
    return ids;
}

}  // namespace zt

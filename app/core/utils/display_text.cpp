/*
 * Turns display names into keys for sorting and searching, and picks the grapheme that stands for
 * a name. Text is split into code points, and each one is looked up in fixed tables or ranges that
 * give a plain letter, a folded letter or nothing. searchKey does the decorated letters and
 * foldAccents the accents; sortKey runs both on the unframed name, and matchesSearch puts name and
 * query through the same steps so that they stay comparable. initialOf works on whole graphemes
 * instead, so that a base and its marks stay together. The tables are built on first use and only
 * read afterwards.
 */
#include "core/utils/display_text.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QTextBoundaryFinder>

#include "core/cosmetics/name_frames.h"

namespace zt {

namespace {

// Both start and length count UTF-16 units, not code points, so start can be passed straight to
// QString functions such as mid.
struct CodePoint {
    char32_t value;
    qsizetype start;
    qsizetype length;
};

// Code points of a text; an unpaired surrogate is one code point of its own.
QList<CodePoint> codePointsOf(const QString& text) {
    QList<CodePoint> points;
    points.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // falls to the other branch. D83D followed by DE42 becomes one entry, U+1F642, with length
        // 2.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            points.append(CodePoint{QChar::surrogateToUcs4(c, text.at(i + 1).unicode()), i, 2});
            // Steps over the low half, which would otherwise be added again as a code point of its
            // own.
            ++i;
        } else {
            points.append(CodePoint{c, i, 1});
        }
    }
    return points;
}

void append(QString& out, char32_t cp) {
    if (QChar::requiresSurrogates(cp)) {
        out += QChar(QChar::highSurrogate(cp));
        out += QChar(QChar::lowSurrogate(cp));
    } else {
        out += QChar(char16_t(cp));
    }
}

bool isMark(char32_t cp) {
    return QChar::isMark(cp);
}
bool isLetterOrDigit(char32_t cp) {
    return QChar::isLetterOrNumber(cp);
}
bool isSymbol(char32_t cp) {
    return QChar::isSymbol(cp);
}
bool isRegionalIndicator(char32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// The keys are lower-case forms only, so text has to be lower-cased before a lookup. Values are
// strings because some letters fold to two, as ß does to "ss".
const QHash<char32_t, QString>& accentless() {
    static const QHash<char32_t, QString> table = [] {
        const std::pair<const char*, const char*> rows[] = {
            {"a", "àáâãäåāăąǎǟǡǻȁȃȧạảấầẩẫậắằẳẵặ"},
            {"c", "çćĉċč"},
            {"d", "ďđð"},
            {"e", "èéêëēĕėęěȅȇȩẹẻẽếềểễệ"},
            {"g", "ĝğġģǧǵ"},
            {"h", "ĥħ"},
            {"i", "ìíîïĩīĭįıǐȉȋỉị"},
            {"j", "ĵǰ"},
            {"k", "ķǩ"},
            {"l", "ĺļľŀł"},
            {"n", "ñńņňŉǹ"},
            {"o", "òóôõöøōŏőơǒǫǭǿȍȏȫȭȯȱọỏốồổỗộớờởỡợ"},
            {"r", "ŕŗřȑȓ"},
            {"s", "śŝşšș"},
            {"t", "ţťŧț"},
            {"u", "ùúûüũūŭůűųưǔǖǘǚǜȕȗụủứừửữự"},
            {"w", "ŵẁẃẅ"},
            {"y", "ýÿŷỳỵỷỹ"},
            {"z", "źżž"},
            {"ss", "ß"},
            {"ae", "æǣǽ"},
            {"oe", "œ"},
            {"th", "þ"},
            {"ij", "ĳ"},
            {"α", "ά"},
            {"ε", "έ"},
            {"η", "ή"},
            {"ι", "ίϊΐ"},
            {"ο", "ό"},
            {"υ", "ύϋΰ"},
            {"ω", "ώ"},
            {"е", "ё"},
        };
        QHash<char32_t, QString> map;
        for (const auto& [base, forms] : rows) {
            const QString baseText = QString::fromUtf8(base);
            for (const CodePoint& cp : codePointsOf(QString::fromUtf8(forms))) {
                map.insert(cp.value, baseText);
            }
        }
        return map;
    }();
    return table;
}

// Modifier letters and superscript digits: the initial table.
const QHash<char32_t, char>& initialTable() {
    // Also merged into plainSingles, so a new row changes search and sort keys as well as
    // initials.
    static const QHash<char32_t, char> table{
        {0x1D43, 'a'}, {0x1D47, 'b'}, {0x1D9C, 'c'}, {0x1D48, 'd'}, {0x1D49, 'e'}, {0x1DA0, 'f'},
        {0x1D4D, 'g'}, {0x02B0, 'h'}, {0x2071, 'i'}, {0x02B2, 'j'}, {0x1D4F, 'k'}, {0x02E1, 'l'},
        {0x1D50, 'm'}, {0x207F, 'n'}, {0x1D52, 'o'}, {0x1D56, 'p'}, {0x02B3, 'r'}, {0x02E2, 's'},
        {0x1D57, 't'}, {0x1D58, 'u'}, {0x1D5B, 'v'}, {0x02B7, 'w'}, {0x02E3, 'x'}, {0x02B8, 'y'},
        {0x1DBB, 'z'}, {0x2070, '0'}, {0x00B9, '1'}, {0x00B2, '2'}, {0x00B3, '3'}, {0x2074, '4'},
        {0x2075, '5'}, {0x2076, '6'}, {0x2077, '7'}, {0x2078, '8'}, {0x2079, '9'},
    };
    return table;
}

// Letter-like symbols and small capitals (the other single code points of the plain form).
const QHash<char32_t, char>& plainSingles() {
    // Values keep the case of the symbol, so U+212C gives 'B' while U+212F gives 'e'. Callers that
    // need one case must convert the result themselves.
    static const QHash<char32_t, char> table = [] {
        QHash<char32_t, char> map{
            {0x210E, 'h'}, {0x212C, 'B'}, {0x2130, 'E'}, {0x2131, 'F'}, {0x210B, 'H'}, {0x2110, 'I'},
            {0x2112, 'L'}, {0x2133, 'M'}, {0x211B, 'R'}, {0x212F, 'e'}, {0x210A, 'g'}, {0x2134, 'o'},
            {0x212D, 'C'}, {0x210C, 'H'}, {0x2111, 'I'}, {0x211C, 'R'}, {0x2128, 'Z'}, {0x2102, 'C'},
            {0x210D, 'H'}, {0x2115, 'N'}, {0x2119, 'P'}, {0x211A, 'Q'}, {0x211D, 'R'}, {0x2124, 'Z'},
            {0x1D00, 'a'}, {0x0299, 'b'}, {0x1D04, 'c'}, {0x1D05, 'd'}, {0x1D07, 'e'}, {0xA730, 'f'},
            {0x0262, 'g'}, {0x029C, 'h'}, {0x026A, 'i'}, {0x1D0A, 'j'}, {0x1D0B, 'k'}, {0x029F, 'l'},
            {0x1D0D, 'm'}, {0x0274, 'n'}, {0x1D0F, 'o'}, {0x1D18, 'p'}, {0x01EB, 'q'}, {0x0280, 'r'},
            {0xA731, 's'}, {0x1D1B, 't'}, {0x1D1C, 'u'}, {0x1D20, 'v'}, {0x1D21, 'w'}, {0x028F, 'y'},
            {0x1D22, 'z'},
        };
        map.insert(initialTable());
        return map;
    }();
    return table;
}

QString letter(char c) {
    return QString(QLatin1Char(c));
}

QString unframed(const QString& name) {
    const NameFrame* frame = NameFrames::frameOf(name);
    return frame ? frame->unwrap(name) : name;
}

// Name, readings and query all go through here with the same flag; keys built in different ways
// would not compare.
QString keyOf(const QString& text, bool ignoreAccents) {
    const QString key = searchKey(text);
    return ignoreAccents ? foldAccents(key) : key;
}

bool containsAny(const QString& text, bool (*test)(char32_t)) {
    for (const CodePoint& cp : codePointsOf(text)) {
        if (test(cp.value)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Contiguous alphabets are computed from their offset, and scattered characters come from
// plainSingles. The case is kept, and nullopt means that the caller should treat the code point as
// it is.
std::optional<QString> plainFormOf(char32_t cp) {
    // Thirteen alphabets of 52 letters lie end to end here, capitals first. U+1D4DC is at offset
    // 220, and 220 % 52 = 12 gives 'M'; U+1D4EA is at 234, remainder 26, which gives 'a'. Letters
    // that Unicode encodes outside this block, such as U+210E, are in plainSingles.
    if (cp >= 0x1D400 && cp <= 0x1D6A3) {
        const int offset = int((cp - 0x1D400) % 52);
        return letter(char(offset < 26 ? 'A' + offset : 'a' + offset - 26));
    }
    if (cp == 0x1D6A4) {
        return letter('i');
    }
    if (cp == 0x1D6A5) {
        return letter('j');
    }
    // Five runs of ten digits: U+1D7D8 is at offset 10, and 10 % 10 gives '0'.
    if (cp >= 0x1D7CE && cp <= 0x1D7FF) {
        return letter(char('0' + (cp - 0x1D7CE) % 10));
    }
    // This run starts at one, not zero; the circled zero sits apart at U+24EA and has its own test
    // below.
    if (cp >= 0x2460 && cp <= 0x2468) {
        return letter(char('1' + (cp - 0x2460)));
    }
    if (cp == 0x24EA) {
        return letter('0');
    }
    if (cp >= 0x249C && cp <= 0x24B5) {
        return letter(char('a' + (cp - 0x249C)));
    }
    if (cp >= 0x24B6 && cp <= 0x24CF) {
        return letter(char('A' + (cp - 0x24B6)));
    }
    if (cp >= 0x24D0 && cp <= 0x24E9) {
        return letter(char('a' + (cp - 0x24D0)));
    }
    // Full-width forms mirror ASCII 0x21 to 0x7E, so punctuation is converted here as well as
    // letters and digits.
    if (cp >= 0xFF01 && cp <= 0xFF5E) {
        return letter(char(0x21 + (cp - 0xFF01)));
    }
    for (const char32_t base : {char32_t(0x1F130), char32_t(0x1F150), char32_t(0x1F170)}) {
        if (cp >= base && cp <= base + 25) {
            return letter(char('A' + (cp - base)));
        }
    }
    // A flag is a pair of these, so in a search key U+1F1E9 U+1F1EA reads as "de". initialOf
    // excludes them to keep the flag whole.
    if (isRegionalIndicator(cp)) {
        return letter(char('A' + (cp - 0x1F1E6)));
    }
    if (const auto it = plainSingles().constFind(cp); it != plainSingles().cend()) {
        return letter(it.value());
    }
    return std::nullopt;
}

QString foldAccents(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Lower-casing comes first because the table has no capitals: "Ё" must become "ё" before it
    // can be found.
    for (const CodePoint& cp : codePointsOf(text.toLower())) {
        if (const auto it = accentless().constFind(cp.value); it != accentless().cend()) {
            out += it.value();
        } else if (!isMark(cp.value)) {
            append(out, cp.value);
        }
    }
    return out;
}

QString searchKey(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const CodePoint& cp : codePointsOf(text)) {
        if (const std::optional<QString> plain = plainFormOf(cp.value)) {
            // A decorated letter may give a capital here, which is why lower-casing waits until
            // the whole text is built.
            out += *plain;
        } else if (!isMark(cp.value)) {
            append(out, cp.value);
        }
    }
    return out.toLower();
}

QString sortKey(const QString& name) {
    // searchKey has to run before foldAccents, which knows nothing of decorated letters and would
    // leave them in the key.
    const QString key = foldAccents(searchKey(unframed(name)));
    for (const CodePoint& cp : codePointsOf(key)) {
        if (isLetterOrDigit(cp.value)) {
            // For "★Ⓑob" the key is "★bob"; the first letter starts at unit 1, so "bob" is
            // returned.
            return cp.start > 0 ? key.mid(cp.start) : key;
        }
    }
    return key;
}

bool matchesSearch(const QString& name, const QString& query, bool ignoreAccents) {
    const QString q = keyOf(query.trimmed(), ignoreAccents);
    // The test is on the key rather than the query, so a query of combining marks alone also
    // matches every name.
    if (q.isEmpty() || keyOf(name, ignoreAccents).contains(q)) {
        return true;
    }
    // Reached only when the name's own key lacks the query; one matching reading is enough.
    for (const QString& reading : NameFonts::readings(name)) {
        if (keyOf(reading, ignoreAccents).contains(q)) {
            return true;
        }
    }
    return false;
}

// Walks the graphemes from the left and stops at the first letter, digit or decorated letter. A
// symbol is only remembered on the way, so a letter after an emoji still wins: "🙂 bob" gives "B".
QString initialOf(const QString& name, const QString& fallback) {
    const QString text = unframed(name);
    std::optional<QString> chosen;
    std::optional<QString> firstSymbol;
    if (!text.isEmpty()) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0;
        while (!chosen) {
            const qsizetype end = finder.toNextBoundary();
            // The finder answers -1 past the last boundary, which ends the walk with nothing
            // chosen.
            if (end < 0) {
                break;
            }
            const QString grapheme = text.mid(start, end - start);
            start = end;
            if (containsAny(grapheme, &isLetterOrDigit)) {
                chosen = grapheme;
                break;
            }
            const char32_t first = codePointsOf(grapheme).first().value;
            // Circled letters are symbols to Unicode, so the letter test above misses them and
            // plainFormOf has to recognise them. Without the regional indicator test a flag would
            // be chosen here as a letter.
            if (!isRegionalIndicator(first) && plainFormOf(first) && !isLetterOrDigit(first)) {
                chosen = grapheme;
                break;
            }
            if (!firstSymbol && containsAny(grapheme, &isSymbol)) {
                firstSymbol = grapheme;
            }
        }
    }
    if (!chosen) {
        return firstSymbol.value_or(fallback);
    }
    const char32_t first = codePointsOf(*chosen).first().value;
    // Modifier letters have no capitals of their own, so toUpper would leave them small. The table
    // turns U+1D47 into 'b', which is then raised to "B".
    if (const auto it = initialTable().constFind(first); it != initialTable().cend()) {
        return letter(it.value()).toUpper();
    }
    const QString upper = chosen->toUpper();
    for (const CodePoint& cp : codePointsOf(upper)) {
        // The capital of U+0250 is U+2C6F, inside the first range, so the small letter is
        // returned.
        if ((cp.value >= 0x2C60 && cp.value <= 0x2C7F) || (cp.value >= 0xA720 && cp.value <= 0xA7FF)) {
            return *chosen;  // a rare capital many fonts lack: the small letter reads better
        }
    }
    return upper;
}

}  // namespace zt

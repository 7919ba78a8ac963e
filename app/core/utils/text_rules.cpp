/*
 * Measures, trims and screens short texts on two levels: graphemes, found with Qt's boundary
 * finder, and code points, found by one shared walker over the UTF-16 units. The walker hands code
 * points to a callback and stops once the callback returns false, so the yes/no checks end at
 * their first hit. tooLong combines both counts, and refused builds on invisible. No state is kept
 * between calls.
 */
#include "core/utils/text_rules.h"

#include <QChar>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace zt {

namespace {

// Walks the code points of a text; unpaired surrogates come out as themselves.
template <typename F>
void forEachCodePoint(const QString& text, F&& f) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            const char32_t cp = QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
            // The low half is already part of cp; without this step it would be reported again as
            // an unpaired surrogate.
            ++i;
            if (!f(cp)) {
                return;
            }
        } else if (!f(char32_t(c))) {
            return;
        }
    }
}

bool isWhiteSpace(char32_t cp) {
    // The White_Space property: QChar::isSpace covers Zs, Zl, Zp and the ASCII/Latin-1 controls,
    // plus U+0085; U+180E is no longer white space.
    return QChar::isSpace(cp);
}

}  // namespace

int TextRules::count(const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int graphemes = 0;
    // The finder starts at 0, so a step lands on the end of a cluster: "abc" gives 1, 2, 3 and
    // then -1.
    while (finder.toNextBoundary() != -1) {
        ++graphemes;
    }
    return graphemes;
}

QString TextRules::leftGraphemes(const QString& text, int max) {
    if (max <= 0) {
        return QString();
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    qsizetype end = 0;
    while (taken < max) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out before max clusters were taken, so there is nothing to cut.
        if (next == -1) {
            return text;
        }
        end = next;
        ++taken;
    }
    // end is a cluster boundary, so the cut cannot split a surrogate pair or part a letter from
    // its accent.
    return text.left(end);
}

int TextRules::codePoints(const QString& text) {
    int n = 0;
    forEachCodePoint(text, [&](char32_t) {
        ++n;
        return true;
    });
    return n;
}

// The early exit covers both limits: n code units hold at most n graphemes and n code points, and
// with a factor of at least 1 the code point limit is no lower than max.
bool TextRules::tooLong(const QString& text, int max, int factor) {
    // Cheap bound first: a text with fewer code units than the limit cannot exceed it.
    if (factor >= 1 && text.size() <= max) {
        return false;
    }
    if (count(text) > max) {
        return true;
    }
    // Widened to 64 bits so the product cannot overflow int. With max 50 and factor 3, 150 code
    // points pass and 151 do not.
    return qint64(codePoints(text)) > qint64(max) * factor;
}

// A space is held back until the next other code point arrives, so trailing white space is never
// written. While out is empty nothing is held back, which drops leading white space.
QString TextRules::tidy(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    forEachCodePoint(text, [&](char32_t cp) {
        if (isWhiteSpace(cp)) {
            pendingSpace = !out.isEmpty();
            return true;
        }
        if (pendingSpace) {
            out += QLatin1Char(' ');
            pendingSpace = false;
        }
        // Code points above U+FFFF need two code units; an unpaired surrogate fits in one and
        // passes through unchanged.
        if (QChar::requiresSurrogates(cp)) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        return true;
    });
    return out;
}

bool TextRules::hasVisible(const QString& text) {
    bool found = false;
    forEachCodePoint(text, [&](char32_t cp) {
        // The category alone decides, so a letter that draws nothing, such as U+3164, counts here;
        // refused is the check that catches it.
        if (QChar::isLetterOrNumber(cp) || QChar::isSymbol(cp)) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

bool TextRules::refused(const QString& text) {
    bool found = false;
    forEachCodePoint(text, [&](char32_t cp) {
        const QChar::Category cat = QChar::category(cp);
        if (cat == QChar::Other_Control || cat == QChar::Other_PrivateUse ||
            cat == QChar::Other_NotAssigned || invisible(cp)) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

bool TextRules::invisible(char32_t cp) {
    switch (cp) {
        case 0x00AD:
        case 0x034F:
        case 0x061C:
        case 0x115F:
        case 0x1160:
        case 0x17B4:
        case 0x17B5:
        case 0x200B:
        case 0x200E:
        case 0x200F:
        case 0x2800:
        case 0x3164:
        case 0xFEFF:
        case 0xFFA0:
            return true;
        default:
            break;
    }
    // U+2065 lies between two of these ranges and is not listed; refused still catches it as an
    // unassigned code point.
    return (cp >= 0x180B && cp <= 0x180F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x206F) || (cp >= 0xFFF9 && cp <= 0xFFFB);
}

}  // namespace zt

/*
 * Cuts message text into links, actions and emoji, and strips the marks of links and actions. The
 * split functions and JumboEmoji::of go through a StringMemo over a compute function that depends
 * on the text alone, while emojiRuns scans directly. Pieces come in text order and leave out only
 * the marks, which is why withoutLinkMarks and withoutActionMarks can simply join them.
 */
#include "features/chat/domain/message_text.h"

#include <algorithm>

#include "core/utils/string_memo.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Labelled form first (groups 1 and 2), then the bare form (group 3). Letters, digits and white space
// are the ASCII classes here, so no Unicode property matching.
const QRegularExpression& linkPattern() {
    static const QRegularExpression re(
        uR"(\[([^\[\]\r\n]{1,300})\]\((https?://[^\s()<>]+(?:\([^\s()<>]*\)[^\s()<>]*)*)\))"
        uR"(|(?<![A-Za-z0-9_@/.])((?:https?://|www\.)[^\s<>"]+))"_s,
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& actionPattern() {
    // An underscore with a letter or digit on its outer side is no mark, so "snake_case_name"
    // stays plain. The marks must also touch the words inside: "_ waves_" is no action.
    static const QRegularExpression re(
        uR"((?<![\p{L}\p{N}_])_(?![\s_])([^_\n]+?)(?<!\s)_(?![\p{L}\p{N}_]))"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& emojiPattern() {
    // A joined sequence is one match: emoji held together by U+200D, a flag of two regional
    // indicators or a keycap such as "1" + U+20E3 count once. A plain digit does not match.
    static const QRegularExpression re(
        uR"(\p{Regional_Indicator}{2}|[0-9#*]\x{FE0F}?\x{20E3})"
        uR"(|\p{Extended_Pictographic}[\x{FE0E}\x{FE0F}]?\p{Emoji_Modifier}?(?:[\x{E0020}-\x{E007E}]+\x{E007F})?)"
        uR"((?:\x{200D}\p{Extended_Pictographic}[\x{FE0E}\x{FE0F}]?\p{Emoji_Modifier}?)*)"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& emojiFormPattern() {
    // Stricter than emojiPattern: a sign that is text by default, such as U+00A9, matches only
    // when U+FE0F or a skin tone follows, and one that U+FE0E turns into text is left out.
    static const QRegularExpression re(
        uR"(\p{Regional_Indicator}{2}|[0-9#*]\x{FE0F}?\x{20E3})"
        uR"(|(?:\p{Emoji_Presentation}(?!\x{FE0E})|\p{Extended_Pictographic}(?=\x{FE0F}|\p{Emoji_Modifier})))"
        uR"(\x{FE0F}?\p{Emoji_Modifier}?(?:[\x{E0020}-\x{E007E}]+\x{E007F})?)"
        uR"((?:\x{200D}\p{Extended_Pictographic}[\x{FE0E}\x{FE0F}]?\p{Emoji_Modifier}?)*)"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& blankPattern() {
    static const QRegularExpression re(uR"(^\s*$)"_s, QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// A closing bracket is not in this set, as it may belong to the address; computeLinks decides
// about it.
bool isTrailingPunctuation(QChar c) {
    switch (c.unicode()) {
        case '.':
        case ',':
        case '!':
        case '?':
        case ';':
        case ':':
        case '\'':
        case '"':
        case '*':
            return true;
        default:
            return false;
    }
}

QString stripTrailingPunctuation(QString s) {
    qsizetype end = s.size();
    while (end > 0 && isTrailingPunctuation(s.at(end - 1))) {
        --end;
    }
    s.truncate(end);
    return s;
}

std::optional<QUrl> webAddress(const QString& address) {
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme();
    if (scheme != "http"_L1 && scheme != "https"_L1) {
        return std::nullopt;
    }
    const QString host = url.host();
    if (host.isEmpty() || !host.contains(QLatin1Char('.'))) {
        return std::nullopt;
    }
    return url;
}

QList<LinkPiece> computeLinks(const QString& text) {
    QList<LinkPiece> pieces;
    qsizetype cursor = 0;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart(0);
        if (start < cursor) {
            continue;
        }
        QString shown;
        QString address;
        qsizetype next = 0;
        if (m.capturedStart(1) >= 0) {
            shown = m.captured(1);
            address = m.captured(2);
            next = m.capturedEnd(0);
        } else {
            shown = stripTrailingPunctuation(m.captured(3));
            if (shown.endsWith(QLatin1Char(')')) && !shown.contains(QLatin1Char('('))) {
                shown.chop(1);
                shown = stripTrailingPunctuation(shown);
            }
            address = shown.startsWith("www."_L1, Qt::CaseInsensitive) ? "https://"_L1 + shown : shown;
            next = start + shown.size();
        }
        auto url = webAddress(address);
        if (!url) {
            // The cursor stays put, so a refused match becomes part of the next plain piece.
            continue;
        }
        if (start > cursor) {
            pieces.append({std::nullopt, text.mid(cursor, start - cursor)});
        }
        pieces.append({*url, shown});
        cursor = next;
    }
    if (cursor < text.size()) {
        pieces.append({std::nullopt, text.mid(cursor)});
    }
    return pieces;
}

QList<ActionPiece> computeActions(const QString& text) {
    QList<ActionPiece> pieces;
    qsizetype cursor = 0;
    auto it = actionPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(0) > cursor) {
            pieces.append({false, text.mid(cursor, m.capturedStart(0) - cursor)});
        }
        // Only the inside is kept: "He _waves_ now" gives "He ", "waves" and " now".
        pieces.append({true, m.captured(1)});
        cursor = m.capturedEnd(0);
    }
    if (cursor < text.size()) {
        pieces.append({false, text.mid(cursor)});
    }
    return pieces;
}

// Counts the Unicode emoji of a stretch; none when anything but white space is left besides them.
std::optional<int> emojiOnly(QStringView stretch) {
    int count = 0;
    QString rest;
    qsizetype cursor = 0;
    auto it = emojiPattern().globalMatch(stretch);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        rest += stretch.mid(cursor, m.capturedStart(0) - cursor);
        cursor = m.capturedEnd(0);
        ++count;
    }
    rest += stretch.mid(cursor);
    if (!blankPattern().match(rest).hasMatch()) {
        return std::nullopt;
    }
    // Zero for a blank stretch, which is not the same as none: the caller may still go on.
    return count;
}

std::optional<JumboEmoji> computeJumbo(const QString& text) {
    int count = 0;
    qsizetype cursor = 0;
    auto it = customEmojiCode().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Custom codes are cut out first, because their letters and digits would fail the blank
        // check in emojiOnly.
        auto n = emojiOnly(QStringView(text).mid(cursor, m.capturedStart(0) - cursor));
        if (!n) {
            return std::nullopt;
        }
        // The code itself adds one to the emoji before it: one emoji, a code and two more emoji
        // make 2 here and 4 after the tail.
        count += *n + 1;
        cursor = m.capturedEnd(0);
        if (count > JumboEmoji::kMaxCount) {
            return std::nullopt;
        }
    }
    auto n = emojiOnly(QStringView(text).mid(cursor));
    if (!n) {
        return std::nullopt;
    }
    count += *n;
    // A blank or empty text arrives here with a count of 0 and gives none.
    if (count < 1 || count > JumboEmoji::kMaxCount) {
        return std::nullopt;
    }
    return JumboEmoji{count};
}

}  // namespace

const QRegularExpression& customEmojiCode() {
    // Group 1 takes in its own colon and may be absent; group 2 is the UUID without the colons.
    static const QRegularExpression re(
        u":([es]:)?([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}):"_s,
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QList<LinkPiece> splitLinks(const QString& text) {
    static StringMemo<QList<LinkPiece>> memo(computeLinks);
    return memo.call(text);
}

QString withoutLinkMarks(const QString& text) {
    QString out;
    for (const LinkPiece& p : splitLinks(text)) {
        out += p.text;
    }
    return out;
}

QList<ActionPiece> splitActions(const QString& text) {
    static StringMemo<QList<ActionPiece>> memo(computeActions);
    return memo.call(text);
}

QString withoutActionMarks(const QString& text) {
    QString out;
    for (const ActionPiece& p : splitActions(text)) {
        out += p.text;
    }
    return out;
}

std::optional<JumboEmoji> JumboEmoji::of(const QString& text) {
    static StringMemo<std::optional<JumboEmoji>> memo(computeJumbo);
    return memo.call(text);
}

QList<TextRun> emojiRuns(const QString& text) {
    // Every emoji lies at or above U+00A9: a text below that has none, and most lines are such.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0xA9; })) {
        return {};
    }
    QList<TextRun> runs;
    auto it = emojiFormPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Offset and length are in UTF-16 units, so a single emoji often has a length of two or
        // more.
        runs.append({m.capturedStart(0), m.capturedLength(0)});
    }
    return runs;
}

}  // namespace zt

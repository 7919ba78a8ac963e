/*
 * Reads the mentions of a message from JSON, writes them back, and finds where their "@" tokens
 * stand in its text. Reading drops unusable entries and repeats; the resulting list is then
 * matched against the text. What counts as a whole word is decided in findWholeWord alone, which
 * mentionsIn, mentionsMe and splitMentions share, so they agree with each other.
 */
#include "features/chat/domain/mention.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Marks count as word characters, so a name followed by a combining accent is not taken for the
// bare name: in "@Ann" + U+0301 the accent belongs to the last letter.
bool isWordCodePoint(char32_t cp) {
    if (cp == U'_') {
        return true;
    }
    return QChar::isLetter(cp) || QChar::isMark(cp) || QChar::isNumber(cp);
}

// The code point that ends right before `pos` (a surrogate pair as a whole), or none at the start.
std::optional<char32_t> codePointBefore(const QString& text, qsizetype pos) {
    if (pos <= 0 || pos > text.size()) {
        return std::nullopt;
    }
    const char16_t last = text.at(pos - 1).unicode();
    // Half of a surrogate pair is not a letter by category, so without the joining a letter such
    // as U+1D400 would pass for a word boundary.
    if (QChar::isLowSurrogate(last) && pos >= 2 && QChar::isHighSurrogate(text.at(pos - 2).unicode())) {
        return QChar::surrogateToUcs4(text.at(pos - 2).unicode(), last);
    }
    return char32_t(last);
}

// The code point that starts at `pos`, or none at the end.
std::optional<char32_t> codePointAt(const QString& text, qsizetype pos) {
    if (pos < 0 || pos >= text.size()) {
        return std::nullopt;
    }
    const char16_t first = text.at(pos).unicode();
    if (QChar::isHighSurrogate(first) && pos + 1 < text.size() &&
        QChar::isLowSurrogate(text.at(pos + 1).unicode())) {
        return QChar::surrogateToUcs4(first, text.at(pos + 1).unicode());
    }
    return char32_t(first);
}

}  // namespace

QString mentionKindName(MentionKind kind) {
    return kind == MentionKind::user ? u"user"_s : u"character"_s;
}

bool Mention::isFor(const std::optional<QString>& someUserId) const {
    // An empty id is refused because a Mention built by hand may hold an empty id too, and the two
    // would compare equal.
    if (!someUserId || someUserId->isEmpty()) {
        return false;
    }
    if (kind == MentionKind::user && id == *someUserId) {
        return true;
    }
    // The player is checked for both kinds, so a user mention that carries a userId also matches
    // that user.
    return userId && *userId == *someUserId;
}

std::optional<Mention> Mention::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    const QString kind = o.value("kind"_L1).toString();  // empty for a non-text
    Mention m;
    if (kind == "user"_L1) {
        m.kind = MentionKind::user;
    } else if (kind == "character"_L1) {
        m.kind = MentionKind::character;
    } else {
        return std::nullopt;
    }
    const QJsonValue id = o.value("id"_L1);
    if (!id.isString() || id.toString().isEmpty()) {
        return std::nullopt;
    }
    m.id = id.toString();
    auto name = wire::nonBlankText(o.value("name"_L1));
    if (!name) {
        return std::nullopt;
    }
    m.name = *name;
    const QJsonValue userId = o.value("user_id"_L1);
    // An empty or non-text player is dropped and the mention kept, unlike a bad id or name, which
    // rejects the whole entry.
    if (userId.isString() && !userId.toString().isEmpty()) {
        m.userId = userId.toString();
    }
    return m;
}

QJsonObject Mention::toJson() const {
    QJsonObject o{{"kind"_L1, mentionKindName(kind)}, {"id"_L1, id}, {"name"_L1, name}};
    if (userId) {
        o.insert("user_id"_L1, *userId);
    }
    return o;
}

QList<Mention> mentionsFromJson(const QJsonValue& json) {
    if (!json.isArray()) {
        return {};
    }
    QList<Mention> out;
    QSet<QString> taken;
    for (const QJsonValue& v : json.toArray()) {
        auto m = Mention::tryFromJson(v);
        if (!m) {
            continue;
        }
        // The kind is part of the key, so a user and a character with the same id both stay.
        // Neither kind name holds a line break, so two different pairs cannot form one key.
        const QString key = mentionKindName(m->kind) + QLatin1Char('\n') + m->id;
        if (taken.contains(key)) {
            continue;
        }
        taken.insert(key);
        out.append(*m);
        // Checked after an append, so skipped entries do not use up the limit.
        if (out.size() >= kMaxMentions) {
            break;
        }
    }
    return out;
}

qsizetype findWholeWord(const QString& text, const QString& token, qsizetype from) {
    if (token.isEmpty()) {
        return -1;
    }
    qsizetype at = text.indexOf(token, from);
    while (at >= 0) {
        auto before = codePointBefore(text, at);
        auto after = codePointAt(text, at + token.size());
        if ((!before || !isWordCodePoint(*before)) && (!after || !isWordCodePoint(*after))) {
            return at;
        }
        // A rejected hit does not end the search: for "@Ann" in "@Anna and @Ann" the hit at 0 is
        // followed by "a", and the one at 10 is returned.
        at = text.indexOf(token, at + 1);
    }
    return -1;
}

QList<Mention> mentionsIn(const QString& text, const QList<Mention>& mentions) {
    QList<Mention> out;
    for (const Mention& m : mentions) {
        if (findWholeWord(text, m.token()) >= 0) {
            out.append(m);
        }
    }
    return out;
}

bool mentionsMe(const std::optional<QString>& me, const QList<Mention>& mentions, const QString& authorId,
                const QString& text) {
    // Authors are not mentioned by their own lines, even when a line names a character they play.
    if (!me || mentions.isEmpty() || authorId == *me) {
        return false;
    }
    return std::any_of(mentions.begin(), mentions.end(),
                       [&](const Mention& m) { return m.isFor(me) && findWholeWord(text, m.token()) >= 0; });
}

QList<MentionPiece> splitMentions(const QString& text, const QList<Mention>& mentions) {
    if (mentions.isEmpty() || !text.contains(QLatin1Char('@'))) {
        return {MentionPiece{std::nullopt, text}};
    }
    QList<const Mention*> byLength;
    byLength.reserve(mentions.size());
    for (const Mention& m : mentions) {
        byLength.append(&m);
    }
    // Longer names claim their spans first. The sort is stable, so of two mentions with the same
    // name the earlier in the list gets the span.
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const Mention* a, const Mention* b) { return a->name.size() > b->name.size(); });

    struct Span {
        qsizetype start;
        qsizetype end;
        const Mention* mention;
    };
    QList<Span> spans;
    for (const Mention* m : byLength) {
        const QString token = m->token();
        qsizetype from = 0;
        while (true) {
            const qsizetype at = findWholeWord(text, token, from);
            if (at < 0) {
                break;
            }
            const qsizetype end = at + token.size();
            // Half-open ranges overlap when each starts before the other ends. In "@Ann Lee and
            // @Ann" the longer token holds 0 to 8, so "@Ann" at 0 is refused and the one at 13 is
            // kept.
            const bool overlaps = std::any_of(spans.begin(), spans.end(),
                                              [&](const Span& s) { return at < s.end && s.start < end; });
            if (!overlaps) {
                spans.append({at, end, m});
            }
            // Moves on after a refused hit too; a token has at least its "@", so the loop ends.
            from = end;
        }
    }
    if (spans.isEmpty()) {
        return {MentionPiece{std::nullopt, text}};
    }
    // Spans were gathered by name length, but the cursor below needs text order. As they do not
    // overlap, the pieces joined together give the text back.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    QList<MentionPiece> pieces;
    qsizetype cursor = 0;
    for (const Span& s : spans) {
        if (s.start > cursor) {
            pieces.append({std::nullopt, text.mid(cursor, s.start - cursor)});
        }
        pieces.append({*s.mention, text.mid(s.start, s.end - s.start)});
        cursor = s.end;
    }
    if (cursor < text.size()) {
        pieces.append({std::nullopt, text.mid(cursor)});
    }
    return pieces;
}

bool startsMention(const QString& text, qsizetype position) {
    auto before = codePointBefore(text, position);
    return !before || !isWordCodePoint(*before);
}

}  // namespace zt

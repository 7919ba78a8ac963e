/*
 * Keeps a list of mentions, as offset ranges, in step with a text that changes under them. The
 * controller passes each text change to followEdit, which works out the edit from the two texts
 * and the caret, then moves, drops or cuts out the mentions it met. insertMention shifts the
 * ranges itself, since it knows exactly what it replaces. Both update the mentions before store
 * emits valueChanged, so a listener that calls mentions() or runs() sees ranges that belong to the
 * new text.
 */
#include "features/chat/presentation/mentions/mention_text_controller.h"

#include <QHashFunctions>
#include <QSet>
#include <algorithm>
#include <utility>

#include "core/theme/theme_scope.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// runs() depends on this order: it skips a mention that starts before the previous drawn one
// ended.
void sortByStart(QList<ComposerMention>& mentions) {
    std::stable_sort(mentions.begin(), mentions.end(),
                     [](const ComposerMention& a, const ComposerMention& b) { return a.start < b.start; });
}

struct Cut {
    int from;
    int to;
};

// Where offset `x` of the text lands once the (sorted, merged) ranges are cut out of it.
int mapThroughCuts(int x, const QList<Cut>& cuts) {
    // An offset inside a cut falls back to the cut's start. With the cut 3-6, offset 8 becomes 5,
    // and 4 becomes 3. Overlapping ranges would count the same units twice, so they must be merged
    // first.
    int lost = 0;
    for (const Cut& c : cuts) {
        if (x >= c.to) {
            lost += c.to - c.from;
        } else if (x > c.from) {
            lost += x - c.from;
        }
    }
    return x - lost;
}

}  // namespace

bool ComposerMention::standsIn(const QString& text) const {
    // The length test also protects at(start) below: a range at least one unit long that ends
    // within the text has a valid start.
    if (start < 0 || end > text.size() || end - start != mention.name.size() + 1) {
        return false;
    }
    return text.at(start) == u'@' && QStringView(text).mid(start + 1, end - start - 1) == mention.name;
}

QString ComposerMention::toString() const {
    return u"ComposerMention(%1 %2-%3)"_s.arg(mention.token()).arg(start).arg(end);
}

size_t qHash(const ComposerMention& m, size_t seed) {
    return qHashMulti(seed, int(m.mention.kind), m.mention.id, m.mention.name,
                      m.mention.userId.value_or(QString()), m.start, m.end);
}

// Treats the change as one replaced range: [p, oldEnd) of the old text became `inserted` units at
// p. Mentions outside that range are kept, and those it touches are dropped or cut out.
FollowedEdit followEdit(const TextEditingValue& old, const TextEditingValue& next,
                        const QList<ComposerMention>& mentions) {
    if (mentions.isEmpty() || old.text == next.text) {
        return {next, mentions};
    }
    const QString& a = old.text;
    const QString& b = next.text;
    const int oldLen = int(a.size());
    const int newLen = int(b.size());

    std::optional<int> caret;
    if (next.selection.isValid() && next.selection.isCollapsed()) {
        caret = std::clamp(next.selection.base, 0, newLen);
    }

    const int shorter = std::min(oldLen, newLen);
    int p = 0;
    while (p < shorter && a.at(p) == b.at(p)) {
        ++p;
    }
    // The caret says where the edit happened when the texts alone cannot ("aa" → "a").
    if (caret && *caret < p) {
        p = *caret;
    }
    // The suffix may not reach into the prefix, or repeated letters would be counted on both
    // sides.
    int s = 0;
    while (s < shorter - p && a.at(oldLen - 1 - s) == b.at(newLen - 1 - s)) {
        ++s;
    }
    // Text before the caret cannot belong to the untouched suffix, so the edit is stretched to
    // reach the caret.
    if (caret && newLen - s < *caret) {
        s = newLen - *caret;
    }
    const int oldEnd = oldLen - s;        // E
    const int inserted = newLen - s - p;  // R
    const int delta = newLen - oldLen;

    QList<ComposerMention> kept;
    QList<Cut> cuts;
    for (const ComposerMention& m : mentions) {
        // Touching the edit is not overlapping it: a letter typed right after a token leaves it
        // alone, and one typed right before the "@" falls to the next branch, which shifts it.
        if (m.end <= p) {
            kept.append(m);
        } else if (m.start >= oldEnd) {
            ComposerMention moved = m;
            moved.start += delta;
            moved.end += delta;
            kept.append(moved);
        } else if (inserted > 0) {
            // Typed or pasted into the token: its letters stay as plain text.
        } else if (m.start >= p && m.end <= oldEnd) {
            // Deleted whole.
        } else {
            // The cut is in offsets of the new text. "Hi @Ann " losing its "A" has p 4 and oldEnd
            // 5, so Ann at 3-7 gives the cut 3-6, the leftover "@nn". If the deletion ran through
            // the token's end, the leftover stops at p.
            const int to = m.end > oldEnd ? m.end - (oldEnd - p) : p;
            cuts.append({std::min(m.start, p), to});
        }
    }
    if (cuts.isEmpty()) {
        return {next, kept};
    }

    std::sort(cuts.begin(), cuts.end(), [](const Cut& x, const Cut& y) { return x.from < y.from; });
    QList<Cut> merged;
    for (const Cut& c : cuts) {
        // Touching cuts are joined too: "@Ann @Bob" turned into "@Aob" gives 0-2 and 2-4, merged
        // into 0-4.
        if (!merged.isEmpty() && c.from <= merged.last().to) {
            merged.last().to = std::max(merged.last().to, c.to);
        } else {
            merged.append(c);
        }
    }

    QString text;
    text.reserve(b.size());
    int at = 0;
    for (const Cut& c : merged) {
        const int from = std::clamp(c.from, 0, newLen);
        const int to = std::clamp(c.to, from, newLen);
        text += QStringView(b).mid(at, from - at);
        at = std::max(at, to);
    }
    text += QStringView(b).mid(at);

    // The composing range is dropped because its offsets were measured before the cuts.
    TextEditingValue value{text, next.selection, {}};
    if (next.selection.isValid()) {
        value.selection = {mapThroughCuts(next.selection.base, merged),
                           mapThroughCuts(next.selection.extent, merged)};
    }
    // Kept mentions already have offsets in the new text, so they go through the same cuts as the
    // selection.
    for (ComposerMention& m : kept) {
        m.start = mapThroughCuts(m.start, merged);
        m.end = mapThroughCuts(m.end, merged);
    }
    return {value, kept};
}

std::optional<MentionQuery> mentionQueryAt(const QString& text, int caret,
                                           const QList<ComposerMention>& mentions) {
    if (caret < 1 || caret > text.size()) {
        return std::nullopt;
    }
    const int floor = std::max(caret - 120, 0);
    for (int i = caret - 1; i >= floor; --i) {
        const QChar c = text.at(i);
        if (c == u'\n' || c == u'\r') {
            return std::nullopt;
        }
        if (c != u'@') {
            continue;
        }
        // The nearest "@" decides. The search does not go on to an earlier one when this one
        // cannot start a mention.
        if (!startsMention(text, i)) {
            return std::nullopt;
        }
        for (const ComposerMention& m : mentions) {
            // Tests for overlap with [i, caret). A mention that ends right at this "@" does not
            // block the query.
            if (m.start < caret && m.end > i) {
                return std::nullopt;
            }
        }
        const QString query = text.mid(i + 1, caret - i - 1);
        // An empty query is still a result, so a bare "@" counts as a query, while "@ Ann" does
        // not.
        if (!query.isEmpty() && query.at(0).isSpace()) {
            return std::nullopt;
        }
        return MentionQuery{query, i};
    }
    return std::nullopt;
}

QTextCharFormat composerMentionStyle(const QWidget* context, QTextCharFormat style) {
    const QColor primary = ThemeScope::of(context)->scheme.primary;
    QColor background = primary;
    background.setAlphaF(0.12f);
    style.setForeground(primary);
    style.setFontWeight(600);
    style.setBackground(background);
    return style;
}

MentionTextEditingController::MentionTextEditingController(QObject* parent) : QObject(parent) {}

void MentionTextEditingController::setValue(const TextEditingValue& value) {
    // A change of selection or composing range alone cannot move a mention, so it is stored
    // directly.
    if (!mentions_.isEmpty() && value.text != value_.text) {
        FollowedEdit followed = followEdit(value_, value, mentions_);
        mentions_ = std::move(followed.mentions);
        store(std::move(followed.value));
        return;
    }
    store(value);
}

// With the caret at the end, followEdit takes everything from the first difference onwards as
// edited. Replacing "Hi @Ann " by "Yo @Ann " therefore loses the mention, although its token is
// still in the text.
void MentionTextEditingController::setText(const QString& text) {
    setValue({text, TextSelection::collapsed(int(text.size())), {}});
}

void MentionTextEditingController::clear() {
    setValue({QString(), TextSelection::collapsed(0), {}});
}

// An equal value emits nothing, which keeps listeners that write back from going round in circles.
void MentionTextEditingController::store(TextEditingValue value) {
    if (value == value_) {
        return;
    }
    value_ = std::move(value);
    Q_EMIT valueChanged();
}

QList<Mention> MentionTextEditingController::mentions() const {
    QList<Mention> out;
    QSet<std::pair<int, QString>> seen;
    for (const ComposerMention& m : mentions_) {
        if (out.size() >= kMaxMentions) {
            break;
        }
        // Tested before the key is recorded, so a mention that no longer stands neither hides a
        // later standing one with the same key nor uses up the limit.
        if (!m.standsIn(value_.text)) {
            continue;
        }
        const std::pair<int, QString> key{int(m.mention.kind), m.mention.id};
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        out.append(m.mention);
    }
    return out;
}

// `end` comes before `start` in the arguments. Swapped values are not rejected: the clamps turn
// them into an empty range, and the token is inserted without replacing the query.
void MentionTextEditingController::insertMention(const Mention& mention, int end, int start) {
    const QString& current = value_.text;
    start = std::clamp(start, 0, int(current.size()));
    end = std::clamp(end, start, int(current.size()));
    const QString token = mention.token();
    QString tail = current.mid(end);
    if (!tail.startsWith(u' ')) {
        tail.prepend(u' ');
    }
    const QString text = current.left(start) + token + tail;
    // Includes the space if one was added. Replacing 7-9 of "@Cy Hi @Ann @Bob " by "@Cyd" and a
    // space gives 3, so Bob moves from 12 to 15.
    const int delta = int(text.size()) - int(current.size());

    QList<ComposerMention> next;
    for (const ComposerMention& m : mentions_) {
        if (m.end <= start) {
            next.append(m);
        } else if (m.start < end) {
            // Overlapped by the replaced query.
        } else {
            next.append({m.mention, m.start + delta, m.end + delta});
        }
    }
    next.append({mention, start, start + int(token.size())});
    sortByStart(next);
    mentions_ = std::move(next);
    // The extra 1 steps over the space after the token, whether it was added or already there.
    store({text, TextSelection::collapsed(start + int(token.size()) + 1), {}});
}

QList<MentionRun> MentionTextEditingController::runs(bool withComposing) const {
    const QString& text = value_.text;
    const int length = int(text.size());
    const bool composing = withComposing && value_.isComposing();
    QList<MentionRun> out;
    if (!composing) {
        int at = 0;
        for (const ComposerMention& m : mentions_) {
            // Skipped mentions leave `at` alone, so their letters fall into the next plain run.
            // "Hi @Ann " with Ann at 3-7 gives plain 0-3, mention 3-7 and plain 7-8.
            if (m.start < at || !m.standsIn(text)) {
                continue;
            }
            if (m.start > at) {
                out.append({at, m.start - at, false});
            }
            out.append({m.start, m.end - m.start, true});
            at = m.end;
        }
        if (!out.isEmpty() && at < length) {
            out.append({at, length - at, false});
        }
    }
    if (out.isEmpty()) {
        out.append({0, length, false});
    }
    return out;
}

}  // namespace zt

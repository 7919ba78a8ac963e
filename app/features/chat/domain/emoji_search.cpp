/*
 * Searches emojis by name and ranks the hits, with a separate function for custom emojis. The
 * constructor turns names into folded keys, searchScored folds the query the same way and scores
 * its terms against them, and search drops the scores. checkPlatform finds out on a worker thread
 * which emojis the emoji font can draw. It may store them in supported_, which all instances share
 * and searchScored uses as a filter.
 */
#include "features/chat/domain/emoji_search.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFutureWatcher>
#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <map>

#include "core/utils/display_text.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kEmojiFont = u"Noto Color Emoji"_s;

QStringList splitNames(const QString& names) {
    return names.split(" | "_L1, Qt::SkipEmptyParts);
}

QString customFold(const QString& text) {
    return foldAccents(searchKey(text));
}

}  // namespace

bool containsCjk(const QString& text) {
    // toUcs4 joins surrogate pairs, so each step sees a whole code point. The ranges cover kana
    // and the ideographs of the BMP; Hangul is outside them, so score gives it no substring match.
    for (const char32_t code : text.toUcs4()) {
        if ((code >= 0x3040 && code <= 0x30FF) || (code >= 0x3400 && code <= 0x4DBF) ||
            (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0xF900 && code <= 0xFAFF))
            return true;
    }
    return false;
}

// Used for index keys and query terms alike. score compares plain strings, so changing the folding
// of one side alone would break matching.
QString EmojiSearch::key(const QString& word) {
    return foldAccents(word.trimmed());
}

// A language must be in this list and also have a set in the data; otherwise the result is null
// and the constructor indexes the default names alone.
const QHash<QString, QString>* EmojiSearch::localSet(const QString& language, const EmojiData& data) {
    static const QSet<QString> kLanguages{u"de"_s, u"es"_s, u"fr"_s, u"it"_s,
                                          u"ja"_s, u"pt"_s, u"ru"_s, u"zh"_s};
    if (!kLanguages.contains(language))
        return nullptr;
    return data.localNames(language);
}

EmojiSearch::EmojiSearch(const EmojiData& data, const QString& language) {
    const QHash<QString, QString>* local = localSet(language, data);
    QSet<QString> indexed;
    for (const EmojiCategoryRecords& category : data.defaultSet()) {
        for (const Emoji& emoji : category.emojis) {
            // A repeated emoji text is taken from its first record, so it cannot appear twice in
            // the results.
            if (indexed.contains(emoji.emoji))
                continue;
            indexed.insert(emoji.emoji);
            QStringList raw;
            if (local)
                raw = splitNames(local->value(emoji.emoji));
            raw += splitNames(emoji.name);
            Entry entry{emoji, {}};
            for (const QString& name : raw) {
                const QString folded = key(name);
                if (!folded.isEmpty() && !entry.keys.contains(folded))
                    entry.keys.append(folded);
            }
            entries_.append(std::move(entry));
        }
    }
}

EmojiSearch& EmojiSearch::forLanguage(const QString& language) {
    static std::map<QString, std::unique_ptr<EmojiSearch>> byLanguage;
    // An index is built on first request and kept for the process. It sits behind a unique_ptr, so
    // returned references stay valid as other languages are added.
    std::unique_ptr<EmojiSearch>& slot = byLanguage[language];
    if (!slot)
        slot = std::make_unique<EmojiSearch>(EmojiData::builtIn(), language);
    return *slot;
}

// Gives the lowest rank over the keys: 0 for the whole key, 1 for its start, 2 for the start of a
// later word, 3 for anywhere inside when the term is CJK, where words are not set apart by spaces.
// For the term "cat", the key "cat" gives 0, "cat face" 1, "black cat" 2, and "education" no
// match.
std::optional<int> EmojiSearch::score(const QString& term, bool cjk, const QStringList& keys) {
    std::optional<int> best;
    const QString afterSpace = u' ' + term;
    const QString afterHyphen = u'-' + term;
    for (const QString& k : keys) {
        if (k == term)
            return 0;
        int s = -1;
        if (k.startsWith(term))
            s = 1;
        else if (k.contains(afterSpace) || k.contains(afterHyphen))
            s = 2;
        else if (cjk && k.contains(term))
            s = 3;
        if (s >= 0 && (!best || s < *best))
            best = s;
    }
    return best;
}

QList<EmojiSearch::Match> EmojiSearch::searchScored(const QString& query) const {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QRegularExpression spaces(u"\\s+"_s);
    QStringList terms;
    QList<bool> cjk;
    for (const QString& piece : trimmed.split(spaces, Qt::SkipEmptyParts)) {
        const QString folded = key(piece);
        if (!folded.isEmpty()) {
            terms.append(folded);
            cjk.append(containsCjk(folded));
        }
    }
    struct Found {
        qsizetype position;
        int score;
    };
    std::vector<Found> found;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_.at(i);
        if (supported_ && !supported_->contains(entry.emoji.emoji))
            continue;
        // A query that is the emoji itself gets -1, ahead of name matches, whose totals start at
        // 0.
        if (trimmed == entry.emoji.emoji) {
            found.push_back({i, -1});
            continue;
        }
        if (terms.isEmpty())
            continue;
        int total = 0;
        bool all = true;
        // Every term must match some key, and the ranks add up. With the keys "black cat" and
        // "cat", the query "black cat" scores 1 for "black" and 0 for "cat", so 1 in total.
        for (qsizetype t = 0; t < terms.size() && all; ++t) {
            const std::optional<int> s = score(terms.at(t), cjk.at(t), entry.keys);
            if (s)
                total += *s;
            else
                all = false;
        }
        if (all)
            found.push_back({i, total});
    }
    // The sort is stable, so equal scores keep the order of the data.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.score < b.score; });
    QList<Match> out;
    out.reserve(qsizetype(found.size()));
    for (const Found& f : found)
        out.append({entries_.at(f.position).emoji, f.score});
    return out;
}

QList<Emoji> EmojiSearch::search(const QString& query) const {
    QList<Emoji> out;
    for (const Match& match : searchScored(query))
        out.append(match.emoji);
    return out;
}

QSet<QString> EmojiSearch::drawableEmojis(const EmojiData& data) {
    QSet<QString> drawable;
    QFont font(kEmojiFont);
    font.setPixelSize(32);
#ifdef Q_OS_WIN
    // Outline faces only, as the program's font: Qt's GDI engine reads garbage outline metrics for a
    // bitmap-only face (the colour-bitmap Noto Color Emoji is one) and may end the program there.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::ForceOutline));
#else
    // Without merging, a glyph the emoji font lacks is not borrowed from another font, which would
    // hide the gap.
    font.setStyleStrategy(QFont::NoFontMerging);
#endif
    // If the font is not installed, the request resolves to another family. Every emoji then
    // counts as drawable, so nothing is filtered out.
    const bool installed = QFontInfo(font).family() == kEmojiFont;
    for (const EmojiCategoryRecords& category : data.defaultSet()) {
        for (const Emoji& emoji : category.emojis) {
            if (!installed) {
                drawable.insert(emoji.emoji);
                continue;
            }
            QTextLayout layout(emoji.emoji, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            qsizetype glyphs = 0;
            bool missing = false;
            for (const QGlyphRun& run : layout.glyphRuns()) {
                const QList<quint32> indexes = run.glyphIndexes();
                glyphs += indexes.size();
                missing = missing || std::find(indexes.cbegin(), indexes.cend(), 0u) != indexes.cend();
            }
            // A sequence the font cannot join comes out as several glyphs, and index 0 stands for
            // a missing glyph, so only a single real glyph counts.
            if (glyphs == 1 && !missing)
                drawable.insert(emoji.emoji);
        }
    }
    return drawable;
}

async::SharedResult<void> EmojiSearch::checkPlatform() {
    static async::Completer<void>* check = nullptr;
    static async::SharedResult<void> result;
    if (check)
        return result;
    check = new async::Completer<void>();  // lives as long as the process
    result = check->result();
    auto* watcher = new QFutureWatcher<QSet<QString>>();
    // Connected before setFuture, so a quick finish cannot be missed. The lambda runs in the
    // watcher's thread, so supported_ is not written from the worker.
    QObject::connect(watcher, &QFutureWatcher<QSet<QString>>::finished, watcher, [watcher] {
        const QSet<QString> drawable = watcher->result();
        watcher->deleteLater();
        qsizetype total = 0;
        QSet<QString> distinct;
        for (const EmojiCategoryRecords& category : EmojiData::builtIn().defaultSet()) {
            total += category.emojis.size();
            for (const Emoji& emoji : category.emojis)
                if (drawable.contains(emoji.emoji))
                    distinct.insert(emoji.emoji);
        }
        // When every record is drawable and no text repeats, the counts are equal and no filter is
        // set.
        if (distinct.size() < total)
            supported_ = distinct;
        // Completed last, so whoever waits on the result finds the filter already decided.
        check->complete();
    });
    const EmojiData& data = EmojiData::builtIn();
    watcher->setFuture(QtConcurrent::run([&data] { return drawableEmojis(data); }));
    return result;
}

QList<CustomEmoji> searchCustomEmojis(const QList<CustomEmoji>& emojis, const QString& query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString folded = customFold(trimmed);
    struct Ranked {
        qsizetype position;
        int rank;
    };
    std::vector<Ranked> kept;
    for (qsizetype i = 0; i < emojis.size(); ++i) {
        const CustomEmoji& emoji = emojis.at(i);
        // matchesSearch decides what is kept; the folded comparison below only ranks it: 0 for an
        // equal name or slug, 1 for one that starts with the query, 2 for the rest. Ties keep the
        // given order.
        if (!matchesSearch(emoji.name, trimmed, true) && !matchesSearch(emoji.slug, trimmed, true))
            continue;
        const QString name = customFold(emoji.name);
        const QString slug = customFold(emoji.slug);
        int rank = 2;
        if (name == folded || slug == folded)
            rank = 0;
        else if (name.startsWith(folded) || slug.startsWith(folded))
            rank = 1;
        kept.push_back({i, rank});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    QList<CustomEmoji> out;
    for (const Ranked& r : kept)
        out.append(emojis.at(r.position));
    return out;
}

}  // namespace zt

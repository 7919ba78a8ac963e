#pragma once
// Search over the standard emojis (one index per interface language: its own names first, then the
// English ones) and over the user's custom emojis, best matches first, without a cap.
//
//     const QList<Emoji> found = EmojiSearch::forLanguage(u"de"_s).search(u"lachen"_s);
//     const QList<CustomEmoji> mine = searchCustomEmojis(state.userEmojis, u"cat"_s);
//
// Standard search: the query is split at white space into terms, each accent-folded and
// lower-cased; an emoji matches when every term matches one of its keys (0 equal, 1 a prefix, 2 the
// start of a later word after a space or hyphen, 3 anywhere inside but only for CJK terms), and
// scores the sum; the emoji itself typed as the query scores -1. Ties keep the default set's order.
// Custom search ranks 0 for an equal name or slug, 1 for a prefix, 2 for any other match.
//
// The indexes are built on first use and kept for the life of the process. `checkPlatform` finds out
// once per process, on a worker thread, which emojis the emoji font draws; from then on searches
// leave the others out (until then nothing is filtered). UI thread only, apart from that worker.

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "features/chat/domain/emoji_data.h"
#include "features/emojis/domain/custom_emoji.h"
#include "libs/async/shared_result.h"

namespace zt {

class EmojiSearch {
public:
    struct Match {
        Emoji emoji;
        int score = 0;
    };

    // The index of a language code ("de", "en"), built on the first request.
    static EmojiSearch& forLanguage(const QString& language);
    // The local name set of de, es, fr, it, ja, pt, ru or zh; null for every other code.
    static const QHash<QString, QString>* localSet(const QString& language,
                                                   const EmojiData& data = EmojiData::builtIn());
    // The one shared run of the platform check, started by the first call.
    static async::SharedResult<void> checkPlatform();
    // The emoji texts the platform draws, when it draws fewer than the whole default set.
    static const std::optional<QSet<QString>>& supported() { return supported_; }
    // Tests: the platform's answer as if the check had given it.
    static void setSupported(std::optional<QSet<QString>> supported) { supported_ = std::move(supported); }
    // Which records of the data the emoji font draws: no glyph missing, a sequence shaped to one glyph.
    // All of them when the font is not installed. Safe on a worker thread.
    static QSet<QString> drawableEmojis(const EmojiData& data);

    // An index over `data` for a language (forLanguage uses the built-in data).
    EmojiSearch(const EmojiData& data, const QString& language);

    QList<Emoji> search(const QString& query) const;
    QList<Match> searchScored(const QString& query) const;

    qsizetype size() const { return entries_.size(); }
    const QStringList& keysOf(qsizetype entry) const { return entries_.at(entry).keys; }

    // The search form of a word: trimmed, lower-cased, accents folded.
    static QString key(const QString& word);

private:
    struct Entry {
        Emoji emoji;
        QStringList keys;
    };
    // Lower is better; none when no key matches.
    static std::optional<int> score(const QString& term, bool cjk, const QStringList& keys);

    QList<Entry> entries_;
    static inline std::optional<QSet<QString>> supported_;
};

// Whether the text holds a Hiragana, Katakana or CJK ideograph character (Hangul is not).
bool containsCjk(const QString& text);

// The custom emojis whose name or slug contains the query, ranked.
QList<CustomEmoji> searchCustomEmojis(const QList<CustomEmoji>& emojis, const QString& query);

}  // namespace zt

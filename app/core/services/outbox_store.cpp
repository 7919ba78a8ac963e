/*
 * Turns a user's queued entries into one JSON text in the preferences and back. Writing joins
 * per-entry texts from a cache keyed by temporary id, and a counter raised at each write marks the
 * cached texts the current list still uses. Reading changes neither cache nor store and only
 * reports what it left out. It is the caller who must run keepBackup before the next write,
 * because write replaces the raw text.
 */
#include "core/services/outbox_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <variant>

#include "core/services/transport_log.h"
#include "features/chat/domain/json_values.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

QString OutboxStore::storageKey(const QString& userId) {
    return prefs::key(u"message_outbox.v1.", userId);
}

QString OutboxStore::backupKey(const QString& userId) {
    return storageKey(userId) + u".backup"_s;
}

OutboxStore::Loaded OutboxStore::read(const QString& userId) const {
    Loaded loaded;
    const std::optional<QString> text = preferences_.getString(storageKey(userId));
    if (!text) {
        // An absent key is simply an empty outbox, while a key present without a string value
        // counts as one unreadable item, so the caller can tell the two apart.
        if (preferences_.contains(storageKey(userId))) {
            loaded.unreadable = 1;
            loaded.problem = u"the stored value is not a text"_s;
        }
        return loaded;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Covers both a parse failure and valid JSON of another shape: {} parses without error and is
    // reported as "not a list".
    if (!document.isArray()) {
        loaded.unreadable = 1;
        loaded.problem = error.error != QJsonParseError::NoError ? error.errorString() : u"not a list"_s;
        return loaded;
    }
    const QJsonArray list = document.array();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue item = list.at(i);
        // The throw below lands in the same handler as a failure from fromJson, so one bad element
        // is counted and the loop goes on.
        try {
            if (!item.isObject()) {
                throw JsonTypeError(u"element %1 is not an object"_s.arg(i));
            }
            loaded.entries.append(OutboxEntry::fromJson(item.toObject()));
        } catch (const std::exception& e) {
            // The old count is compared, so only the first failure sets the text: with elements 1
            // and 3 bad, the count ends at 2 and the problem names element 1.
            if (loaded.unreadable++ == 0) {
                loaded.problem = u"element %1: "_s.arg(i) + QString::fromUtf8(e.what());
            }
        }
    }
    return loaded;
}

void OutboxStore::write(const QString& userId, const QList<OutboxEntry>& entries) {
    QElapsedTimer spent;
    spent.start();
    ++generation_;
    QString text;
    text.reserve(lastLength_ + 64);
    text.append(QLatin1Char('['));
    for (const OutboxEntry& entry : entries) {
        auto it = encoded_.find(entry.tempId);
        // The whole entry is compared, not just its id, because an entry can change while keeping
        // its temporary id.
        if (it == encoded_.end() || !(it->entry == entry)) {
            it = encoded_.insert(entry.tempId, Encoded{entry, QString::fromUtf8(entry.toStoredText()), 0});
        }
        it->generation = generation_;
        if (text.size() > 1) {
            text.append(QLatin1Char(','));
        }
        text.append(it->text);
    }
    text.append(QLatin1Char(']'));
    // With distinct ids, a cache larger than the list holds leftovers. After a, b, c, writing a, c
    // gives 3 > 2, and b, still stamped with an older generation, is dropped.
    if (encoded_.size() > entries.size()) {
        encoded_.removeIf([this](const auto& item) { return item.value().generation != generation_; });
    }
    lastLength_ = text.size();
    preferences_.setString(storageKey(userId), text);
    ++writes_;
    writeNanos_ += spent.nsecsElapsed();
}

void OutboxStore::keepBackup(const QString& userId) {
    // Fetched untyped, so a value that read rejects for not being a string is backed up too.
    const std::optional<prefs::Value> raw = preferences_.get(storageKey(userId));
    if (!raw) {
        return;
    }
    const QString text = std::visit(
        [](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>) {
                return v;
            } else if constexpr (std::is_same_v<V, QStringList>) {
                return v.join(QLatin1Char('\n'));
            } else {
                return QVariant::fromValue(v).toString();
            }
        },
        *raw);
    QStringList kept = preferences_.getStringList(backupKey(userId)).value_or(QStringList());
    // Backing up the same unreadable text again would otherwise push older, different texts out of
    // the limited list.
    if (!kept.isEmpty() && kept.last() == text) {
        return;
    }
    kept.append(text);
    while (kept.size() > kMaxBackups) {
        kept.removeFirst();
    }
    preferences_.setStringList(backupKey(userId), kept);
}

}  // namespace zt

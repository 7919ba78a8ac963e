#pragma once
// The outbox's per-account store in the preferences: one text value under "message_outbox.v1." and
// the user id, holding the JSON list of the stored entries in queue order (outbox_entry.h).
//
// Writes are synchronous and replace the whole list, so the stored list is always the last one
// handed to `write`: an older list can never land after a newer one. Entries that did not change
// since the last write reuse their encoded text, which keeps a long queue cheap to rewrite.
//
// Reading skips only what cannot be read: an element that is not an object or not a readable entry
// is left out (and counted), the others keep their order. When anything was left out, the raw text
// is kept under the backup key before the store is rewritten, so nothing the user wrote is lost
// for good. UI thread only.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "core/services/outbox_entry.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class OutboxStore {
public:
    // Raw texts kept under the backup key, newest last.
    static constexpr int kMaxBackups = 5;

    explicit OutboxStore(prefs::Preferences& preferences) : preferences_(preferences) {}

    // "message_outbox.v1." followed by the id (ids other than letters, digits and "-" are encoded, so
    // one account can never address another's key).
    static QString storageKey(const QString& userId);
    // The storage key followed by ".backup": a list of raw texts that could not be read whole.
    static QString backupKey(const QString& userId);

    struct Loaded {
        QList<OutboxEntry> entries;  // in stored order
        int unreadable = 0;          // elements left out
        QString problem;             // what made the first of them unreadable; "" when none
    };
    Loaded read(const QString& userId) const;

    void write(const QString& userId, const QList<OutboxEntry>& entries);
    // Appends the raw stored text to the backup list (the oldest go beyond kMaxBackups).
    void keepBackup(const QString& userId);

    // What writing has cost so far (for the benchmark).
    qint64 writes() const { return writes_; }
    qint64 writeNanos() const { return writeNanos_; }

private:
    struct Encoded {
        OutboxEntry entry;
        QString text;
        quint64 generation = 0;  // the last write that used it
    };

    prefs::Preferences& preferences_;
    QHash<QString, Encoded> encoded_;  // by temporary id
    quint64 generation_ = 0;
    qsizetype lastLength_ = 0;
    qint64 writes_ = 0;
    qint64 writeNanos_ = 0;
};

}  // namespace zt

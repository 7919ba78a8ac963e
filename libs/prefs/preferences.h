#pragma once
// The application's key-value preferences store: typed values (see value.h) under text keys.
//
// Reads are served from memory. Changes apply to memory at once and are written to the file on the next
// event-loop turn, so a burst of changes costs one write; `flush()` writes now. Every write replaces the
// whole file atomically (QSaveFile): a crash or a full disk leaves the previous file intact. The destructor,
// and the application's `aboutToQuit` (for a store made while an application object exists), write
// whatever is still pending. While writes are held (`holdWrites()`), changes wait for `resumeWrites()`
// instead of the next turn and are then written together; `flush()`, `reload()`, the destructor and
// `aboutToQuit` write them at once as ever.
//
// Keys keep their insertion order: setting an existing key keeps its place, removing and setting it again
// moves it to the end. Any text is a valid key and is stored as it is (keys are never split or used as
// paths); compose keys from outside ids with `prefs::key()` (keys.h).
//
// Failures:
//  - A file that cannot be read or decoded is logged, kept aside under "<file>.broken-<time>" (never
//    overwritten), and the store starts with the entries that could be salvaged from it (the complete
//    ones before the damage, see prefs_file.h; none when it could not be read at all), which are written
//    as a complete file on the next turn; `loadError()` says what happened and what was lost. If it
//    cannot even be moved aside, writes are refused for this run so the file survives for inspection.
//  - A file with some malformed entries loads the rest; a copy of the original is kept aside the same way.
//  - A failed write (read-only folder, full disk) keeps every value in memory and the change pending,
//    returns false from `flush()`, sets `lastError()` and emits `writeFailed`; the next change or `flush()`
//    tries again.
//
// Not thread-safe: use it on the thread it lives on (the UI thread). Values are never logged.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "libs/prefs/value.h"

namespace zt::prefs {

class Preferences : public QObject {
    Q_OBJECT

public:
    // Opens the store kept in `filePath`, loading it now (a missing file is an empty store).
    explicit Preferences(QString filePath, QObject* parent = nullptr);
    ~Preferences() override;

    // "<AppDataLocation>/preferences.json".
    static QString defaultFilePath();
    // The store in the default location.
    static std::unique_ptr<Preferences> openDefault();

    const QString& filePath() const { return filePath_; }

    // Typed reads: nothing when the key is missing or holds another type.
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    // The value whatever its type.
    std::optional<Value> get(const QString& key) const;

    bool contains(const QString& key) const { return values_.contains(key); }
    // In insertion order.
    QStringList keys() const;
    bool isEmpty() const { return order_.empty(); }
    qsizetype size() const { return static_cast<qsizetype>(order_.size()); }

    // Writes replace the value and its type. Setting a key to the value it holds changes nothing.
    void setBool(const QString& key, bool value) { set(key, Value(value)); }
    void setInt(const QString& key, qint64 value) { set(key, Value(value)); }
    void setDouble(const QString& key, double value) { set(key, Value(value)); }
    void setString(const QString& key, const QString& value) { set(key, Value(value)); }
    void setStringList(const QString& key, const QStringList& value) { set(key, Value(value)); }
    void set(const QString& key, const Value& value);

    // Returns whether the key existed.
    bool remove(const QString& key);
    void clear();

    // Writes pending changes now. True when the file holds every change (also when nothing was pending).
    bool flush();
    bool hasPendingWrite() const { return dirty_; }

    // Changes made while writes are held are written on the turn after `resumeWrites()`, all in one
    // write, instead of on the turn after each change: for a stretch of work (the start before its first
    // frame) whose steps change a few values on turns of their own, each write waiting for the disk.
    // A write failed then is reported as any other. Holding twice needs one resumption.
    void holdWrites();
    void resumeWrites();
    bool writesHeld() const { return writesHeld_; }

    // Writes pending changes, then reads the file again and announces every key whose value changed.
    // False when the pending write failed (nothing is read then) or the file turned out broken (it is kept
    // aside and the values in memory stay, to be written afresh).
    bool reload();

    // What went wrong with the last load ("" when it was fine) and where the original was kept.
    const QString& loadError() const { return loadError_; }
    const QString& keptAsidePath() const { return keptAsidePath_; }
    // The error of the last failed write, "" after a successful one.
    const QString& lastError() const { return lastError_; }

Q_SIGNALS:
    // A key was set to a different value, removed, or changed by a reload.
    void valueChanged(const QString& key);
    // A write failed; the values stay in memory and the change stays pending.
    void writeFailed(const QString& error);

private:
    struct Loaded;

    Loaded readFile();
    void adopt(Loaded loaded);
    void markDirty();
    void scheduleWrite();
    bool write(bool announce);

    QString filePath_;
    std::vector<QString> order_;
    QHash<QString, Value> values_;
    bool dirty_ = false;
    bool flushScheduled_ = false;
    bool writesHeld_ = false;
    bool writesBlocked_ = false;
    QString loadError_;
    QString keptAsidePath_;
    QString lastError_;
};

}  // namespace zt::prefs

/*
 * Keeps preferences in memory and mirrors them to one file. Reading goes through readFile(), which
 * sets a damaged file aside, and adopt(), which fills order_ and values_; these two hold the same
 * keys, one for the order and one for lookup. Changes mark the store dirty, and a zero timer
 * gathers the changes of one event loop turn into one write(). A failed write leaves the store
 * dirty and the values in memory. The quit signal and the destructor save what the timer has not.
 */
#include "libs/prefs/preferences.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#include "libs/prefs/prefs_file.h"
#include "libs/private_files/private_files.h"

Q_LOGGING_CATEGORY(lcPrefs, "zt.prefs")

namespace zt::prefs {

struct Preferences::Loaded {
    std::vector<file::Entry> entries;
    bool broken = false;    // the file did not parse (`entries` holds what was salvaged of it)
    bool salvaged = false;  // some complete entries were read from the broken file
    bool blocked = false;   // a problem file could not be kept aside: do not overwrite it
    // Also set for a file that parsed but had entries skipped, so a text here does not imply
    // broken.
    QString error;
    QString asidePath;
};

namespace {

// Finds a name that is still free. A second file set aside within the same second gets "-2" at the
// end, a third "-3", so an earlier copy is not replaced.
QString asideName(const QString& path) {
    const QString base = path + QStringLiteral(".broken-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        candidate = base + u'-' + QString::number(n);
    }
    return candidate;
}

}  // namespace

Preferences::Preferences(QString filePath, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)) {
    Loaded loaded = readFile();
    // Worked out before loaded is moved from. When the damaged file could not be moved away, no
    // write is scheduled, as write() would refuse it.
    const bool salvaged = loaded.salvaged && !loaded.blocked;
    adopt(std::move(loaded));
    if (salvaged) {
        // The damaged file is kept aside: a complete one with what was salvaged takes its place.
        markDirty();
    }
    // The write of the last turn's changes would never come once the event loop has ended.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { write(true); });
    }
}

Preferences::~Preferences() {
    if (dirty_) {
        // Without the signal: the object is going away, and a failure is just logged.
        write(false);
    }
}

QString Preferences::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/preferences.json");
}

std::unique_ptr<Preferences> Preferences::openDefault() {
    return std::make_unique<Preferences>(defaultFilePath());
}

Preferences::Loaded Preferences::readFile() {
    Loaded loaded;
    // No file yet is the normal first start: empty, without an error.
    if (!QFileInfo::exists(filePath_)) {
        return loaded;
    }
    QString problem;
    QByteArray bytes;
    QFile input(filePath_);
    if (!input.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot be read (%1)").arg(input.errorString());
    } else {
        bytes = input.readAll();
        // readAll() returns what it got before a failure, so the error has to be asked for;
        // otherwise a partial read would be taken for the file.
        if (input.error() != QFileDevice::NoError) {
            problem = QStringLiteral("cannot be read (%1)").arg(input.errorString());
        }
        input.close();
    }
    file::Decoded decoded;
    if (problem.isEmpty()) {
        decoded = file::decode(bytes);
        if (!decoded.ok) {
            problem = decoded.error;
            // A file cut short still holds most entries whole: the unsent messages among them too.
            file::Salvaged salvaged = file::salvage(bytes);
            if (salvaged.ok) {
                loaded.entries = std::move(salvaged.entries);
                loaded.salvaged = true;
                problem += QStringLiteral("; ") + salvaged.error;
                if (!salvaged.lostKeys.isEmpty()) {
                    problem += QStringLiteral(" (among them the keys ") + salvaged.lostKeys.join(u", ") +
                               QStringLiteral(")");
                }
            }
        }
    }
    if (!problem.isEmpty()) {
        loaded.broken = true;
        loaded.error = problem;
        const QString aside = asideName(filePath_);
        // Moving the damaged file away frees its name for the next write. If that fails, blocked
        // stops this store from overwriting the one copy there is.
        if (QFile::rename(filePath_, aside)) {
            loaded.asidePath = aside;
        } else {
            loaded.blocked = true;
        }
        return loaded;
    }
    loaded.entries = std::move(decoded.entries);
    if (decoded.skipped > 0) {
        // The good entries are used, but the next write would drop the rest: keep the original.
        loaded.error = decoded.error;
        const QString aside = asideName(filePath_);
        // A copy rather than a rename, as the file is still good to read and stays in place until
        // the next write.
        if (QFile::copy(filePath_, aside)) {
            loaded.asidePath = aside;
        } else {
            loaded.blocked = true;
        }
    }
    return loaded;
}

// Replaces the whole content without a signal; reload() works out the differences itself. The
// blocked flag is taken over too, so a later load without trouble lifts it.
void Preferences::adopt(Loaded loaded) {
    order_.clear();
    values_.clear();
    for (file::Entry& entry : loaded.entries) {
        order_.push_back(entry.key);
        values_.insert(entry.key, std::move(entry.value));
    }
    loadError_ = loaded.error;
    keptAsidePath_ = loaded.asidePath;
    writesBlocked_ = loaded.blocked;
    if (loaded.error.isEmpty()) {
        return;
    }
    if (loaded.blocked) {
        qCCritical(lcPrefs).noquote()
            << "preferences file" << filePath_ << ":" << loaded.error
            << "; it could not be kept aside, so it will not be overwritten in this run";
    } else {
        qCWarning(lcPrefs).noquote() << "preferences file" << filePath_ << ":" << loaded.error
                                     << "; the original is kept as" << loaded.asidePath;
    }
}

std::optional<Value> Preferences::get(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

namespace {

// Gives a value just when it is stored as exactly this type, without conversion: a stored qint64 3
// asked for as a double gives nothing, the same as a missing key.
template <typename T>
std::optional<T> typed(const QHash<QString, Value>& values, const QString& key) {
    const auto it = values.constFind(key);
    if (it == values.constEnd()) {
        return std::nullopt;
    }
    if (const T* value = std::get_if<T>(&*it)) {
        return *value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<bool> Preferences::getBool(const QString& key) const {
    return typed<bool>(values_, key);
}
std::optional<qint64> Preferences::getInt(const QString& key) const {
    return typed<qint64>(values_, key);
}
std::optional<double> Preferences::getDouble(const QString& key) const {
    return typed<double>(values_, key);
}
std::optional<QString> Preferences::getString(const QString& key) const {
    return typed<QString>(values_, key);
}
std::optional<QStringList> Preferences::getStringList(const QString& key) const {
    return typed<QStringList>(values_, key);
}

QStringList Preferences::keys() const {
    return QStringList(order_.begin(), order_.end());
}

void Preferences::set(const QString& key, const Value& value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Setting an equal value causes neither a write nor a signal.
        if (sameValue(*it, value)) {
            return;
        }
        *it = value;
    } else {
        values_.insert(key, value);
        order_.push_back(key);
    }
    // The store is updated and dirty before the signal, so a slot that reads the key or calls
    // flush() works with the new value.
    markDirty();
    Q_EMIT valueChanged(key);
}

bool Preferences::remove(const QString& key) {
    if (!values_.remove(key)) {
        return false;
    }
    // The key is sure to be found, since order_ and values_ change together; erase() must not be
    // given end().
    order_.erase(std::find(order_.begin(), order_.end(), key));
    markDirty();
    Q_EMIT valueChanged(key);
    return true;
}

void Preferences::clear() {
    if (order_.empty()) {
        return;
    }
    // The keys are moved out first, so slots see an empty store and may call set() without
    // disturbing the loop over removed.
    const std::vector<QString> removed = std::move(order_);
    order_.clear();
    values_.clear();
    markDirty();
    for (const QString& key : removed) {
        Q_EMIT valueChanged(key);
    }
}

void Preferences::markDirty() {
    dirty_ = true;
    if (!writesHeld_) {
        scheduleWrite();
    }
}

void Preferences::scheduleWrite() {
    if (flushScheduled_) {
        return;
    }
    // Set until the timer fires: ten calls of set() in one turn start one timer and give one
    // write.
    flushScheduled_ = true;
    // One write for every change made during this turn of the event loop.
    QTimer::singleShot(0, this, [this] {
        flushScheduled_ = false;
        // Writes may have been held after the timer was started. The store then stays dirty, and
        // resumeWrites() schedules anew.
        if (!writesHeld_) {
            write(true);
        }
    });
}

// Holds back the timed writes alone; flush(), reload(), quitting and the destructor still write.
// Holds are not counted, so one resumeWrites() ends several.
void Preferences::holdWrites() {
    writesHeld_ = true;
}

void Preferences::resumeWrites() {
    if (!writesHeld_) {
        return;
    }
    writesHeld_ = false;
    if (dirty_) {
        scheduleWrite();
    }
}

bool Preferences::flush() {
    return write(true);
}

bool Preferences::write(bool announce) {
    if (!dirty_) {
        return true;
    }
    QString error;
    if (writesBlocked_) {
        error = QStringLiteral("the earlier file could not be kept aside and is not overwritten");
    } else if (const QString folder = QFileInfo(filePath_).absolutePath();
               !private_files::ensureFolder(folder)) {
        error = QStringLiteral("cannot create the folder %1").arg(folder);
    } else {
        std::vector<file::Entry> entries;
        entries.reserve(order_.size());
        for (const QString& key : order_) {
            entries.push_back({key, values_.value(key)});
        }
        const QByteArray bytes = file::encode(entries);
        // QSaveFile writes to a temporary file and replaces the real one in commit(), so a failure
        // before that leaves the old file whole. restrict() must succeed before the values are
        // written.
        QSaveFile output(filePath_);
        if (!output.open(QIODevice::WriteOnly) || !private_files::restrict(output)) {
            error = output.errorString();
        } else if (output.write(bytes) != bytes.size()) {
            error = output.errorString();
            output.cancelWriting();
        } else if (!output.commit()) {
            error = output.errorString();
        }
    }
    // dirty_ stays true here. Nothing retries on its own: the next change, flush(), reload() or
    // the end of the program does.
    if (!error.isEmpty()) {
        lastError_ = QStringLiteral("cannot write %1: %2").arg(filePath_, error);
        qCWarning(lcPrefs).noquote() << lastError_ << "(the values stay in memory)";
        if (announce) {
            Q_EMIT writeFailed(lastError_);
        }
        return false;
    }
    dirty_ = false;
    lastError_.clear();
    return true;
}

bool Preferences::reload() {
    // Unsaved changes go to disk first, or the file's older values would replace them. If that
    // fails, memory stays as it is.
    if (dirty_ && !write(true)) {
        return false;
    }
    Loaded loaded = readFile();
    // Memory is more complete than a damaged file, so even salvaged entries are left unused here.
    if (loaded.broken) {
        loadError_ = loaded.error;
        keptAsidePath_ = loaded.asidePath;
        writesBlocked_ = loaded.blocked;
        qCWarning(lcPrefs).noquote() << "preferences file" << filePath_ << ":" << loaded.error
                                     << "; keeping the values in memory";
        // The file is gone (kept aside): write what memory holds as the new one.
        markDirty();
        return false;
    }
    // Copies, because adopt() clears both members and the comparison needs the old state.
    const std::vector<QString> oldOrder = order_;
    const QHash<QString, Value> oldValues = values_;
    adopt(std::move(loaded));
    QStringList changed;
    // Removed and altered keys come first in their old order, then new ones. From a=1, b=2 to b=3,
    // c=4 the list is a, b, c.
    for (const QString& key : oldOrder) {
        const auto now = values_.constFind(key);
        if (now == values_.constEnd() || !sameValue(*now, oldValues.value(key))) {
            changed.append(key);
        }
    }
    for (const QString& key : order_) {
        if (!oldValues.contains(key)) {
            changed.append(key);
        }
    }
    // Signals wait until the list is complete, so a slot that changes the store cannot upset the
    // comparison.
    for (const QString& key : changed) {
        Q_EMIT valueChanged(key);
    }
    return true;
}

}  // namespace zt::prefs

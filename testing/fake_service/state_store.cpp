/*
 * Keeps registered states in one JSON file and skips writes that would change nothing. `open`
 * checks the whole file before it hands any part to the entries' `load`; later `changed` starts a
 * timer that ends in `save`, which gathers every entry through `snapshot`. `lastWritten_` holds
 * the file's text as last read or written and decides whether a write is due. Entries must be
 * added before `open`, since nothing is loaded afterwards.
 */
#include "testing/fake_service/state_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimer>

#include "testing/fake_service/fake_service_log.h"

namespace zt::fake {

namespace {

using namespace Qt::Literals::StringLiterals;

// Written by `snapshot` and required by `open`: raising it makes files with the earlier number
// count as damaged.
constexpr int kFormat = 1;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

StateStore::StateStore(QObject* parent) : QObject(parent), debounce_(new QTimer(this)) {
    debounce_->setSingleShot(true);
    debounce_->setInterval(200);
    connect(debounce_, &QTimer::timeout, this, [this] { save(); });
}

// Writes nothing itself: a change still waiting for the timer is lost unless the owner calls
// `save` first.
StateStore::~StateStore() = default;

void StateStore::add(Entry entry) {
    for (Entry& known : entries_) {
        if (known.name == entry.name) {
            known = std::move(entry);
            return;
        }
    }
    entries_.push_back(std::move(entry));
}

bool StateStore::has(const QString& name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
}

QString StateStore::filePath() const {
    return folder_.isEmpty() ? QString() : QDir(folder_).filePath(u"state.json"_s);
}

StateStore::Opened StateStore::open(const QString& folder, QString* error) {
    QDir dir(folder);
    if (!dir.exists()) {
        if (!QDir().mkpath(folder)) {
            if (error) {
                *error = u"cannot make the state folder %1"_s.arg(folder);
            }
            // `folder_` has not been set yet, so a store that was closed stays closed and `save`
            // does nothing.
            return Opened::empty;
        }
        // Only a folder made here is restricted; an existing one keeps its permissions. The
        // execute bit is needed to enter it.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Set before the file is read, so that after a damaged file the store is open and can write a
    // new one.
    folder_ = dir.absolutePath();
    movedAside_.clear();
    lastWritten_.clear();

    QFile file(filePath());
    if (!file.exists()) {
        return Opened::empty;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        moveAside(file.errorString());
        return Opened::damaged;
    }
    const QByteArray text = file.readAll();
    file.close();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        moveAside(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                               : u"not a JSON object"_s);
        return Opened::damaged;
    }
    const QJsonObject root = document.object();
    const QJsonValue states = root.value("states"_L1);
    // A missing or non-numeric "format" reads as 0 and so fails too.
    if (root.value("format"_L1).toInt() != kFormat || !states.isObject()) {
        moveAside(u"not a state file of format %1"_s.arg(kFormat));
        return Opened::damaged;
    }
    // Checks all entries before loading one, so that a bad file never leaves some states filled
    // and others not. A missing name is fine.
    for (const Entry& entry : entries_) {
        const QJsonValue value = states.toObject().value(entry.name);
        if (!value.isUndefined() && !value.isObject()) {
            moveAside(u"\"%1\" is not an object"_s.arg(entry.name));
            return Opened::damaged;
        }
    }
    for (const Entry& entry : entries_) {
        const QJsonValue value = states.toObject().value(entry.name);
        if (value.isObject()) {
            entry.load(value.toObject());
        }
    }
    // Lets the first `save` skip writing when the loaded states give the same text.
    lastWritten_ = text;
    return Opened::loaded;
}

void StateStore::moveAside(const QString& why) {
    const QString aside =
        filePath() + u".damaged-"_s + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    // `movedAside_` is set only when the rename works; after a removal it stays empty.
    if (QFile::rename(filePath(), aside)) {
        movedAside_ = aside;
        qCWarning(lcFakeService).noquote() << "the state file is damaged (" + why + "); moved to" << aside
                                           << "and the world is seeded again";
    } else {
        QFile::remove(filePath());
        qCWarning(lcFakeService).noquote()
            << "the state file is damaged (" + why + "); it could not be moved aside and was removed";
    }
}

void StateStore::changed() {
    // A running timer is not restarted, so steady changes cannot put the write off: with 200 ms,
    // changes at 0, 150 and 190 are written together at about 200.
    if (isOpen() && !debounce_->isActive()) {
        debounce_->start();
    }
}

void StateStore::setDebounceMs(int ms) {
    debounce_->setInterval(ms);
}

QJsonObject StateStore::snapshot() const {
    QJsonObject states;
    for (const Entry& entry : entries_) {
        states.insert(entry.name, entry.save());
    }
    return {{"format"_L1, kFormat}, {"states"_L1, states}};
}

bool StateStore::save() {
    debounce_->stop();
    if (!isOpen()) {
        // Having no folder counts as success, so callers need not ask first.
        return true;
    }
    const QByteArray text = QJsonDocument(snapshot()).toJson(QJsonDocument::Indented);
    if (text == lastWritten_) {
        return true;
    }
    QSaveFile file(filePath());
    // Permissions are narrowed before any text is written. Until `commit` renames the temporary
    // file, the old file stays whole.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) ||
        file.write(text) != text.size() || !file.commit()) {
        qCWarning(lcFakeService).noquote() << "cannot write" << filePath() << ":" << file.errorString();
        return false;
    }
    // Updated only after success, so a failed write is tried again by the next `save`.
    lastWritten_ = text;
    return true;
}

}  // namespace zt::fake

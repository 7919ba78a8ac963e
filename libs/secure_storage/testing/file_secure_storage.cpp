/*
 * Keeps the whole store as one JSON object in a file, with no copy in memory. A read loads the
 * file and looks the key up; write and remove load it, change the hash and save it whole, so
 * another instance over the same path sees the change. None of the coroutines suspends, so on one
 * thread no other operation falls between a load and its save.
 */
#include "libs/secure_storage/testing/file_secure_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace zt::secure_storage::testing {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw SecureStorageError(SecureStorageError::Kind::failed,
                             QStringLiteral("file secure storage: ") + message);
}

}  // namespace

FileSecureStorage::FileSecureStorage(QString filePath) : filePath_(std::move(filePath)) {}

QHash<QString, QString> FileSecureStorage::load() const {
    QHash<QString, QString> values;
    // A missing file is an empty store, while an unreadable one throws, which stops a write before
    // save() can replace the contents.
    if (!QFileInfo::exists(filePath_)) {
        return values;
    }
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1 (%2)").arg(filePath_, file.errorString()));
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        fail(QStringLiteral("%1 is not a JSON object").arg(filePath_));
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // toString() would turn such a value into an empty text, and the next save would write
        // that back over it.
        if (!it.value().isString()) {
            fail(QStringLiteral("%1 holds a value that is not text").arg(filePath_));
        }
        values.insert(it.key(), it.value().toString());
    }
    return values;
}

void FileSecureStorage::save(const QHash<QString, QString>& values) const {
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it) {
        object.insert(it.key(), it.value());
    }
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    // QSaveFile writes to a temporary file that replaces the old one only in commit(), so a failed
    // write leaves the earlier contents in place.
    QSaveFile file(filePath_);
    const QByteArray bytes = QJsonDocument(object).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        fail(QStringLiteral("cannot write %1 (%2)").arg(filePath_, file.errorString()));
    }
}

QCoro::Task<std::optional<QString>> FileSecureStorage::read(QString key) {
    requireValidKey(key);
    const QHash<QString, QString> values = load();
    const auto it = values.constFind(key);
    co_return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> FileSecureStorage::write(QString key, QString value) {
    requireValidKey(key);
    QHash<QString, QString> values = load();
    values.insert(key, value);
    save(values);
    co_return;
}

QCoro::Task<void> FileSecureStorage::remove(QString key) {
    requireValidKey(key);
    QHash<QString, QString> values = load();
    // An absent key needs no save, so removing it neither creates nor rewrites the file.
    if (values.remove(key) > 0) {
        save(values);
    }
    co_return;
}

QCoro::Task<void> FileSecureStorage::removeAll() {
    // Deletes the file without loading it, so this works on a broken file too.
    if (QFileInfo::exists(filePath_) && !QFile::remove(filePath_)) {
        fail(QStringLiteral("cannot delete %1").arg(filePath_));
    }
    co_return;
}

}  // namespace zt::secure_storage::testing

/*
 * Gives one way to read a picked file, whether it lies on disk or in memory. Whether bytes_ holds
 * a value decides the source in each reading method: bytes are served directly, a path is checked
 * against the file system on every call and failures are thrown as Exception.
 */
#include "core/utils/picked_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include "core/errors/app_exception.h"

namespace zt {

PickedFile::PickedFile(QString path, qint64 chunkSize)
    : path_(std::move(path)), chunkSize_(chunkSize > 0 ? chunkSize : kDefaultChunkSize) {}

PickedFile PickedFile::fromBytes(QByteArray bytes, QString name, std::optional<QString> mimeType,
                                 std::optional<qint64> length) {
    PickedFile file{QString()};
    // Even an empty array sets bytes_, so a file of zero bytes still counts as in memory and its
    // empty path is never opened.
    file.bytes_ = std::move(bytes);
    file.name_ = std::move(name);
    file.mimeType_ = std::move(mimeType);
    file.reportedLength_ = length;
    return file;
}

QString PickedFile::name() const {
    return bytes_ ? name_ : QFileInfo(path_).fileName();
}

PickedFile PickedFile::withMimeType(std::optional<QString> mimeType) const {
    PickedFile copy = *this;
    copy.mimeType_ = std::move(mimeType);
    return copy;
}

std::unique_ptr<QIODevice> PickedFile::openRead() const {
    if (bytes_) {
        auto buffer = std::make_unique<QBuffer>();
        // The buffer holds its own implicitly shared copy, so the device may outlive this object.
        buffer->setData(*bytes_);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    auto file = std::make_unique<QFile>(path_);
    if (!QFileInfo(path_).isFile() || !file->open(QIODevice::ReadOnly)) {
        throw Exception(QStringLiteral("Cannot open file: %1 (%2)")
                            .arg(QFileInfo(path_).fileName(), file->errorString()));
    }
    return file;
}

QByteArray PickedFile::readAsBytes() const {
    if (bytes_) {
        return *bytes_;
    }
    const std::unique_ptr<QIODevice> file = openRead();
    QByteArray bytes = file->readAll();
    // readAll returns what it got and reports a failure only through error(), so a partial read
    // would otherwise pass as the whole file. The cast holds because openRead returns a QFile
    // whenever bytes_ is empty.
    if (static_cast<QFile*>(file.get())->error() != QFileDevice::NoError) {
        throw Exception(QStringLiteral("Cannot read file: %1 (%2)")
                            .arg(QFileInfo(path_).fileName(), file->errorString()));
    }
    return bytes;
}

qint64 PickedFile::length() const {
    if (bytes_) {
        return bytes_->size();
    }
    const QFileInfo info(path_);
    // Checked first because QFileInfo gives a missing file the size 0, which would look like an
    // empty one.
    if (!info.isFile() || !info.isReadable()) {
        throw Exception(QStringLiteral("Cannot read file: %1").arg(info.fileName()));
    }
    return info.size();
}

}  // namespace zt

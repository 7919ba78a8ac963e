#include "core/utils/picked_file.h"

#include <QFile>
#include <QFileInfo>

#include "core/errors/app_exception.h"

namespace zt {

PickedFile::PickedFile(QString path, qint64 chunkSize)
    : path_(std::move(path)), chunkSize_(chunkSize > 0 ? chunkSize : kDefaultChunkSize) {}

std::unique_ptr<QIODevice> PickedFile::openRead() const {
    auto file = std::make_unique<QFile>(path_);
    if (!QFileInfo(path_).isFile() || !file->open(QIODevice::ReadOnly)) {
        throw Exception(QStringLiteral("Cannot open file: %1 (%2)")
                            .arg(QFileInfo(path_).fileName(), file->errorString()));
    }
    return file;
}

QByteArray PickedFile::readAsBytes() const {
    const std::unique_ptr<QIODevice> file = openRead();
    QByteArray bytes = file->readAll();
    if (static_cast<QFile*>(file.get())->error() != QFileDevice::NoError) {
        throw Exception(QStringLiteral("Cannot read file: %1 (%2)")
                            .arg(QFileInfo(path_).fileName(), file->errorString()));
    }
    return bytes;
}

qint64 PickedFile::length() const {
    const QFileInfo info(path_);
    if (!info.isFile() || !info.isReadable()) {
        throw Exception(QStringLiteral("Cannot read file: %1").arg(info.fileName()));
    }
    return info.size();
}

}  // namespace zt

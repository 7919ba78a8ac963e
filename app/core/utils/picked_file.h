#pragma once
// A file the user picked, read whole or as a stream of chunks. The length is always the file's own,
// asked of the file system at the moment it is needed.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

namespace zt {

class PickedFile {
public:
    static constexpr qint64 kDefaultChunkSize = 64 * 1024;

    explicit PickedFile(QString path, qint64 chunkSize = kDefaultChunkSize);

    const QString& path() const { return path_; }
    // The size of a stream chunk in bytes.
    qint64 chunkSize() const { return chunkSize_; }

    // Every byte of the file; throws zt::Exception when it cannot be read.
    QByteArray readAsBytes() const;
    // The file's size in bytes; throws zt::Exception when it is missing or not a readable file.
    qint64 length() const;
    // The file opened for reading; throws zt::Exception when it cannot be opened.
    std::unique_ptr<QIODevice> openRead() const;

private:
    QString path_;
    qint64 chunkSize_;
};

}  // namespace zt

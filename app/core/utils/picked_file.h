#pragma once
// A file the user picked (file picker, image picker, camera): a path on disk, or bytes in memory; an
// optional MIME type and an optional length; its name is the last segment of the path. Read whole or
// as a stream of chunks.
//
//     PickedFile onDisk(path);                                   // length asked of the file system
//     PickedFile inMemory = PickedFile::fromBytes(bytes, "a.png", "image/png");
//     PickedFile typed = onDisk.withMimeType("image/gif");       // same file, named type
//
// The length of a file on disk is always the file's own, asked when needed; bytes in memory are their
// own length. Reading throws zt::Exception when the file is missing or unreadable.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <optional>

namespace zt {

class PickedFile {
public:
    static constexpr qint64 kDefaultChunkSize = 64 * 1024;

    explicit PickedFile(QString path, qint64 chunkSize = kDefaultChunkSize);
    // Bytes in memory; `name` gives the file name (a path is not required).
    static PickedFile fromBytes(QByteArray bytes, QString name = {},
                                std::optional<QString> mimeType = std::nullopt,
                                std::optional<qint64> length = std::nullopt);

    // Empty for bytes in memory.
    const QString& path() const { return path_; }
    // The last segment of the path (or the name given with the bytes).
    QString name() const;
    const std::optional<QString>& mimeType() const { return mimeType_; }
    // The same file carrying `mimeType`.
    PickedFile withMimeType(std::optional<QString> mimeType) const;
    bool inMemory() const { return bytes_.has_value(); }
    // The length the picker reported (none when it did not).
    const std::optional<qint64>& reportedLength() const { return reportedLength_; }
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
    std::optional<QByteArray> bytes_;
    QString name_;
    std::optional<QString> mimeType_;
    std::optional<qint64> reportedLength_;
};

}  // namespace zt

#pragma once
// Whether a video is HEVC, told from its MP4 box structure alone: the first video track's first
// sample entry. Only box headers (and the few payload bytes named below) are read, in 64 KiB blocks
// fetched on demand, each at most once, so a 200 MB file costs a handful of reads.
//
//     const bool hevc = co_await isHevcVideo(path);   // false too when the file cannot be parsed
//
// A parse gives up (answering none) after 64 blocks or 10,000 box headers. UI thread; no state is
// shared between parses.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <optional>

namespace zt {

// Random access to the bytes of one file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The size in bytes; throws std::runtime_error when it cannot be read.
    virtual qint64 length() = 0;
    // The bytes from `start` up to, not including, `end` (fewer at the end of the file); throws on a
    // read error.
    virtual QByteArray read(qint64 start, qint64 end) = 0;
};

// A local file read with QFile.
class XFileByteSource final : public ByteSource {
public:
    explicit XFileByteSource(QString path) : path_(std::move(path)) {}
    qint64 length() override;
    QByteArray read(qint64 start, qint64 end) override;

private:
    QString path_;
};

constexpr qint64 kMp4BlockSize = 65536;
constexpr int kMp4MaxBlocks = 64;
constexpr int kMp4MaxBoxes = 10000;

// "hvc1", "hev1", "dvh1", "dvhe".
bool isHevcSampleEntry(const std::optional<QString>& type);
// The type of the first sample entry of the first video track that has one; none when there is none
// or the file cannot be read (the error is logged).
QCoro::Task<std::optional<QString>> mp4VideoSampleEntry(ByteSource& source);
std::optional<QString> mp4VideoSampleEntryNow(ByteSource& source);
QCoro::Task<bool> isHevcVideo(QString path);

}  // namespace zt

/*
 * Finds the sample entry type of an MP4's first usable video track by walking box headers, without
 * decoding media. mp4VideoSampleEntryNow makes one Boxes per parse, goes down from moov to each
 * trak, checks its hdlr, then follows minf, stbl and stsd to the first entry. Headers are parsed
 * by boxAt, whose bytes come through blockAt, the one place that reads from the ByteSource and
 * where blocks are cached. A malformed box just ends the walk at its level, while an exception
 * ends the whole parse, which logs it and answers none.
 */
#include "features/chat/video/mp4_boxes.h"

#include <QFile>
#include <QLoggingCategory>
#include <map>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcMp4Boxes, "zt.chat.video.boxes")

namespace zt {

qint64 XFileByteSource::length() {
    QFile file(path_);
    // QFile::size gives 0 for a missing file, which would pass for an empty one, so absence has to
    // throw here.
    if (!file.exists()) {
        throw std::runtime_error("no such file: " + path_.toStdString());
    }
    return file.size();
}

// Opens the file anew on each call and keeps no handle in between; the block cache in Boxes keeps
// such calls few.
QByteArray XFileByteSource::read(qint64 start, qint64 end) {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot open " + path_.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    if (!file.seek(start)) {
        throw std::runtime_error("cannot seek in " + path_.toStdString());
    }
    return file.read(std::max<qint64>(0, end - start));
}

namespace {

// Derives from runtime_error so that the catch in mp4VideoSampleEntryNow turns it into none, just
// like a failed read.
class TooMuchReading : public std::runtime_error {
public:
    TooMuchReading() : std::runtime_error("gave up after reading 64 blocks") {}
};

struct Box {
    QString type;
    qint64 payload = 0;  // just after the header
    qint64 end = 0;      // exclusive
};

// The caller makes sure that four bytes exist at `at`. The quint8 casts keep bytes from 0x80 up
// from being sign-extended over the higher ones.
quint32 be32(const QByteArray& b, qsizetype at) {
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) |
           (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
}

std::optional<QString> fourccOf(const QByteArray& bytes, qsizetype offset) {
    if (bytes.size() < offset + 4) {
        return std::nullopt;
    }
    for (qsizetype i = offset; i < offset + 4; ++i) {
        const int c = quint8(bytes[i]);
        if (c < 32 || c > 126) {
            return std::nullopt;
        }
    }
    return QString::fromLatin1(bytes.mid(offset, 4));
}

// One parse: its own block cache and box count.
class Boxes {
public:
    explicit Boxes(ByteSource& source) : source_(source), length_(source.length()) {}

    // Joins the pieces of all blocks the range touches: 65530 to 65546 takes 6 bytes from block 0
    // and 10 from block 1. The answer can be shorter than asked, so callers check its size.
    QByteArray read(qint64 start, qint64 end) {
        end = std::min(end, length_);
        if (start < 0 || start >= end) {
            return {};
        }
        QByteArray answer;
        answer.reserve(end - start);
        for (qint64 i = start / kMp4BlockSize; i <= (end - 1) / kMp4BlockSize; ++i) {
            const QByteArray& block = blockAt(i);
            const qint64 blockStart = i * kMp4BlockSize;
            const qint64 from = std::max(start, blockStart);
            const qint64 to = std::min(end, blockStart + qint64(block.size()));
            if (to <= from) {
                break;
            }
            answer.append(block.constData() + (from - blockStart), to - from);
            // A block that came back short before `end` leaves a gap; stopping keeps later bytes
            // from being joined on at the wrong offset.
            if (block.size() < kMp4BlockSize && blockStart + block.size() < end) {
                break;
            }
        }
        return answer;
    }

    std::optional<QString> fourcc(qint64 start, qint64 end) {
        if (end - start < 4) {
            return std::nullopt;
        }
        return fourccOf(read(start, start + 4), 0);
    }

    std::optional<Box> boxAt(qint64 at, qint64 limit) {
        if (limit - at < 8) {
            return std::nullopt;
        }
        // Sixteen bytes cover both header forms. A small last box may yield only 8 to 15, which is
        // enough unless its size is a 64-bit one.
        const QByteArray h = read(at, std::min(at + 16, limit));
        if (h.size() < 8) {
            return std::nullopt;
        }
        const std::optional<QString> type = fourccOf(h, 4);
        if (!type) {
            return std::nullopt;
        }
        const quint32 size32 = be32(h, 0);
        qint64 size = 0;
        qint64 header = 8;
        if (size32 == 1) {
            if (h.size() < 16) {
                return std::nullopt;
            }
            const quint32 high = be32(h, 8);
            // Keeps the size below 2^52, so that `at + size` cannot overflow.
            if (high >= (1u << 20)) {
                return std::nullopt;
            }
            size = (qint64(high) << 32) + qint64(be32(h, 12));
            header = 16;
        } else if (size32 == 0) {
            size = limit - at;
        } else {
            size = size32;
        }
        // Guarantees that children() moves on by at least 8 bytes per box and cannot loop in
        // place.
        if (size < header) {
            return std::nullopt;
        }
        // A size past the parent is cut, not refused. Text starting "<html><b" reads as one huge
        // box of type "l><b" that ends with the file, so no moov is found.
        return Box{*type, at + header, std::min(at + size, limit)};
    }

    // The first child of `parent` (the whole file for none) of `type`, walking one box at a time.
    std::optional<Box> child(const std::optional<Box>& parent, const QString& type) {
        std::optional<Box> found;
        children(parent, [&](const Box& box) {
            if (box.type == type) {
                found = box;
                return false;
            }
            return true;
        });
        return found;
    }

    // Hands out the children one by one while `visit` answers true.
    template <typename Visit>
    void children(const std::optional<Box>& parent, Visit visit) {
        qint64 at = parent ? parent->payload : 0;
        const qint64 end = parent ? parent->end : length_;
        while (at < end) {
            // The count runs over the whole parse, nested walks included. Once it passes the
            // limit, every further walk ends at once, without an exception.
            if (++count_ > kMp4MaxBoxes) {
                return;
            }
            const std::optional<Box> box = boxAt(at, end);
            if (!box || !visit(*box)) {
                return;
            }
            // Jumps over the payload, so a large mdat ahead of moov is passed without fetching the
            // blocks in its middle.
            at = box->end;
        }
    }

private:
    const QByteArray& blockAt(qint64 index) {
        const auto it = blocks_.find(index);
        if (it != blocks_.end()) {
            return it->second;
        }
        // Cached blocks are still served at the limit; only a 65th distinct one throws. This also
        // bounds the cache to 4 MiB.
        if (int(blocks_.size()) >= kMp4MaxBlocks) {
            throw TooMuchReading();
        }
        const qint64 start = index * kMp4BlockSize;
        // The read is evaluated before the map entry is made, so a throwing source leaves no empty
        // block behind. Map nodes stay put, which keeps returned references valid as blocks are
        // added.
        return blocks_[index] = source_.read(start, std::min(start + kMp4BlockSize, length_));
    }

    ByteSource& source_;
    qint64 length_;
    std::map<qint64, QByteArray> blocks_;
    int count_ = 0;
};

}  // namespace

bool isHevcSampleEntry(const std::optional<QString>& type) {
    return type && (*type == "hvc1"_L1 || *type == "hev1"_L1 || *type == "dvh1"_L1 || *type == "dvhe"_L1);
}

std::optional<QString> mp4VideoSampleEntryNow(ByteSource& source) {
    try {
        // Built inside the try because the constructor asks the source for its length, which may
        // throw.
        Boxes boxes(source);
        const std::optional<Box> moov = boxes.child(std::nullopt, u"moov"_s);
        if (!moov) {
            return std::nullopt;
        }
        std::optional<QString> answer;
        bool answered = false;
        boxes.children(moov, [&](const Box& trak) {
            if (trak.type != "trak"_L1) {
                return true;
            }
            const std::optional<Box> mdia = boxes.child(trak, u"mdia"_s);
            const std::optional<Box> hdlr = mdia ? boxes.child(mdia, u"hdlr"_s) : std::nullopt;
            // The handler type follows two 4-byte fields. An unreadable one compares unequal to
            // "vide", so the track is skipped.
            if (!hdlr || boxes.fourcc(hdlr->payload + 8, hdlr->end) != u"vide"_s) {
                return true;
            }
            const std::optional<Box> minf = boxes.child(mdia, u"minf"_s);
            const std::optional<Box> stbl = minf ? boxes.child(minf, u"stbl"_s) : std::nullopt;
            const std::optional<Box> stsd = stbl ? boxes.child(stbl, u"stsd"_s) : std::nullopt;
            if (!stsd) {
                return true;
            }
            // Sixteen bytes hold version and flags (0), the entry count (4), the first entry's
            // size (8) and its type (12).
            const QByteArray head = boxes.read(stsd->payload, std::min(stsd->payload + 16, stsd->end));
            if (head.size() < 16 || be32(head, 4) == 0) {
                return true;
            }
            // The search ends at this track even when the type is unprintable; the answer is then
            // none.
            answer = fourccOf(head, 12);
            answered = true;
            return false;
        });
        return answered ? answer : std::nullopt;
    } catch (const std::exception& error) {
        qCWarning(lcMp4Boxes).noquote()
            << u"[mp4VideoSampleEntry] could not read the file: "_s + QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

// Never suspends: the parse runs in full on the calling thread. `source` is only referenced, so it
// must outlive the task.
QCoro::Task<std::optional<QString>> mp4VideoSampleEntry(ByteSource& source) {
    co_return mp4VideoSampleEntryNow(source);
}

QCoro::Task<bool> isHevcVideo(QString path) {
    // Lives in this coroutine's frame, so the reference given to the task stays valid across the
    // co_await.
    XFileByteSource source(path);
    QCoro::Task<std::optional<QString>> entry = mp4VideoSampleEntry(source);
    const std::optional<QString> type = co_await std::move(entry);
    co_return isHevcSampleEntry(type);
}

}  // namespace zt

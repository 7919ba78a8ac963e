/*
 * Parses a whole MP4 held in memory into a flat list of top-level boxes, patches a copy of the
 * index, and splices the pieces into a new array of the same length. Bounds are checked at each
 * nesting level before the code descends or writes, and a refusal travels up as none or false. The
 * file layer turns that refusal into "left alone" and throws only for file errors, which the
 * coroutine carries back from its worker as text.
 */
#include "zantu_desktop_video/mp4_fast_start.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>
#include <utility>
#include <vector>

#include "libs/private_files/private_files.h"

namespace zt {

namespace {

struct Box {
    QByteArray type;
    qint64 start = 0;
    qint64 end = 0;  // exclusive
    qint64 header = 8;
};

quint64 be(const char* p, int bytes) {
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | quint8(p[i]);
    }
    return v;
}

void putBe(char* p, quint64 v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = char(v & 0xff);
        v >>= 8;
    }
}

// The boxes lying one after another in [start, end), or none when they do not tile it exactly.
std::optional<std::vector<Box>> boxes(const QByteArray& bytes, qint64 start, qint64 end) {
    std::vector<Box> list;
    qint64 at = start;
    while (at < end) {
        // A box needs 4 bytes of size and 4 of type, so 5 stray bytes at the end refuse the whole
        // range. An empty range gives an empty list, not none.
        if (end - at < 8) {
            return std::nullopt;
        }
        const char* p = bytes.constData() + at;
        const quint32 size32 = quint32(be(p, 4));
        qint64 size = size32;
        qint64 header = 8;
        if (size32 == 1) {
            if (end - at < 16) {
                return std::nullopt;
            }
            size = qint64(be(p + 8, 8));  // signed: a huge value turns negative and is refused below
            header = 16;
        } else if (size32 == 0) {
            size = end - at;
        }
        // The lower bound also makes the loop advance by at least 8 bytes each round. Comparing
        // with end - at avoids overflowing at + size.
        if (size < header || size > end - at) {
            return std::nullopt;
        }
        list.push_back(Box{QByteArray(p + 4, 4), at, at + size, header});
        at += size;
    }
    return list;
}

bool isContainer(const QByteArray& type) {
    return type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl";
}

// Walks down through the containers and patches each offset table it meets; other boxes count as
// success. After false, earlier entries or tables may already be changed, so the caller must
// discard the array.
bool shiftOffsets(QByteArray& bytes, const Box& box, qint64 shift, qint64 from, qint64 to) {
    if (isContainer(box.type)) {
        const auto children = boxes(bytes, box.start + box.header, box.end);
        if (!children) {
            return false;
        }
        for (const Box& child : *children) {
            if (!shiftOffsets(bytes, child, shift, from, to)) {
                return false;
            }
        }
        return true;
    }
    const bool co64 = box.type == "co64";
    if (!co64 && box.type != "stco") {
        return true;
    }
    const qint64 payload = box.start + box.header;
    if (box.end < payload + 8) {
        return false;
    }
    const qint64 count = qint64(be(bytes.constData() + payload + 4, 4));
    const int entry = co64 ? 8 : 4;
    // Checked before the first write. The count has 32 bits, so count * entry stays far below the
    // qint64 limit.
    if (box.end < payload + 8 + count * entry) {
        return false;
    }
    char* data = bytes.data();
    for (qint64 i = 0; i < count; ++i) {
        char* p = data + payload + 8 + i * entry;
        quint64 offset = be(p, entry);
        // Offsets are absolute file positions. With media moving from [24, 132) and a 200-byte
        // index, 32 becomes 232, while 500 lies outside and stays.
        if (offset >= quint64(from) && offset < quint64(to)) {
            offset += quint64(shift);
            if (!co64 && offset > 0xffffffffULL) {
                return false;
            }
        }
        putBe(p, offset, entry);
    }
    return true;
}

}  // namespace

bool mp4ShiftChunkOffsets(QByteArray& moovBox, qint64 shift, qint64 from, qint64 to) {
    const auto top = boxes(moovBox, 0, moovBox.size());
    if (!top || top->size() != 1 || top->front().type != "moov") {
        return false;
    }
    return shiftOffsets(moovBox, top->front(), shift, from, to);
}

std::optional<QByteArray> mp4FastStartBytes(const QByteArray& bytes) {
    const auto top = boxes(bytes, 0, bytes.size());
    if (!top) {
        return std::nullopt;
    }
    const Box* moov = nullptr;
    const Box* mdat = nullptr;
    for (const Box& box : *top) {
        // The first box of each type wins; a second "mdat" before the index moves along with the
        // first.
        if (!moov && box.type == "moov") {
            moov = &box;
        }
        if (!mdat && box.type == "mdat") {
            mdat = &box;
        }
    }
    if (!moov || !mdat || moov->start < mdat->start) {
        return std::nullopt;
    }
    const qint64 moovSize = moov->end - moov->start;
    QByteArray copy = bytes.mid(moov->start, moovSize);
    // The copy starts at byte 0, so its box is rebased, but the range stays in positions of the
    // original file.
    if (!shiftOffsets(copy, Box{"moov", 0, moovSize, moov->header}, moovSize, mdat->start, moov->start)) {
        return std::nullopt;
    }
    QByteArray out;
    out.reserve(bytes.size());
    out.append(bytes.constData(), mdat->start);
    out.append(copy);
    out.append(bytes.constData() + mdat->start, moov->start - mdat->start);
    // Whatever followed the old index keeps its position, which is why offsets into it need no
    // shift.
    out.append(bytes.constData() + moov->end, bytes.size() - moov->end);
    return out;
}

bool fastStartFile(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + in.errorString().toStdString());
    }
    const QByteArray bytes = in.readAll();
    in.close();
    const std::optional<QByteArray> rewritten = mp4FastStartBytes(bytes);
    if (!rewritten) {
        return false;
    }
    const QString temporary = path + QStringLiteral(".faststart");
    QFile::remove(temporary);
    {
        QFile out(temporary);
        // The restriction is applied before any byte is written.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !private_files::restrict(out) ||
            out.write(*rewritten) != rewritten->size() || !out.flush()) {
            // Taken before close(), which clears the error text.
            const std::string why = out.errorString().toStdString();
            out.close();
            QFile::remove(temporary);
            throw std::runtime_error("cannot write " + temporary.toStdString() + ": " + why);
        }
    }
    if (!QFile::rename(temporary, path)) {
        // QFile does not rename over an existing file: take the old one away first.
        QFile::remove(path);
        if (!QFile::rename(temporary, path)) {
            throw std::runtime_error("cannot rename " + temporary.toStdString() + " over " +
                                     path.toStdString());
        }
    }
    return true;
}

// The path is taken by value because the coroutine and its worker can outlive the caller's string.
QCoro::Task<bool> mp4FastStart(QString path) {
    // The worker hands back its error as text: only values cross the thread.
    QFuture<std::pair<bool, QString>> work = QtConcurrent::run([path]() -> std::pair<bool, QString> {
        try {
            return {fastStartFile(path), QString()};
        } catch (const std::exception& error) {
            return {false, QString::fromUtf8(error.what())};
        }
    });
    const std::pair<bool, QString> outcome = co_await work;
    // Non-empty text is the only sign of failure; false with empty text means the file was left
    // alone.
    if (!outcome.second.isEmpty()) {
        throw std::runtime_error(outcome.second.toStdString());
    }
    co_return outcome.first;
}

}  // namespace zt

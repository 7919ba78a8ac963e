#pragma once
// A decoded picture: one frame for a still picture, every frame with its delay for an animated one
// (GIF, WebP), and the decode of bytes into it on a worker thread.
//
//     std::shared_ptr<const DecodedImage> image = co_await decodeImage(bytes, QSize(96, 96));
//     painter.drawImage(box, image->frameAt(clockMs));      // animated frames follow the clock
//
// Decoding runs on QThreadPool::globalInstance(): bytes in, frames out, nothing shared. The reader's
// allocation limit stays in force, and all frames together may not exceed it either: a picture too
// large to decode fails with DecodeError (never a crash, never a partial picture).

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zt::image_cache {

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DecodedImage {
    QList<QImage> frames;  // at least one
    QList<int> delaysMs;   // one per frame (animated pictures only)

    bool animated() const { return frames.size() > 1; }
    QSize size() const { return frames.isEmpty() ? QSize() : frames.first().size(); }
    qint64 bytes() const;
    // The frame shown `ms` into the animation (looping); the only frame of a still picture.
    const QImage& frameAt(qint64 ms) const;
    // The length of one loop in ms (0 for a still picture).
    qint64 loopMs() const;
};

// The decode box: the picture is scaled down to fit inside it with its aspect kept (a missing side
// follows from the aspect) and is never made larger than it is.
struct DecodeBox {
    std::optional<int> width;
    std::optional<int> height;
    bool any() const { return width.has_value() || height.has_value(); }
};

// The size a picture of `natural` size decodes to inside `box`.
QSize fittedSize(QSize natural, DecodeBox box);

// Decodes on the calling thread (the worker's body; benchmarks and tests).
std::shared_ptr<const DecodedImage> decodeNow(const QByteArray& bytes, DecodeBox box);
// Decodes on a QThreadPool worker; throws DecodeError.
QCoro::Task<std::shared_ptr<const DecodedImage>> decodeImage(QByteArray bytes, DecodeBox box);

}  // namespace zt::image_cache

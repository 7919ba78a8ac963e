/*
 * Turns encoded picture bytes into frames scaled to a box, and picks the frame to show at a given
 * time. decodeImage() hands the bytes to a pool worker running decodeNow(), which asks
 * fittedSize() for the target size before it reads a frame. A failure crosses back as text and is
 * thrown again on the awaiting side. frameAt() later maps a clock value onto the stored delays.
 */
#include "libs/image_cache/decoded_image.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace zt::image_cache {

namespace {

// Frames that name no delay (or a silly one) play at the pace browsers use.
constexpr int kDefaultFrameDelayMs = 100;
constexpr int kMinFrameDelayMs = 20;

}  // namespace

qint64 DecodedImage::bytes() const {
    qint64 total = 0;
    for (const QImage& frame : frames) {
        total += frame.sizeInBytes();
    }
    return total;
}

qint64 DecodedImage::loopMs() const {
    if (!animated()) {
        return 0;
    }
    qint64 total = 0;
    for (int delay : delaysMs) {
        total += delay;
    }
    return total;
}

const QImage& DecodedImage::frameAt(qint64 ms) const {
    const qint64 loop = loopMs();
    // A still picture has a loop of 0, so this return also keeps the modulo below from dividing by
    // zero.
    if (loop <= 0) {
        return frames.first();
    }
    // Adding loop brings a negative ms into range: with two 100 ms frames, -50 becomes 150 and
    // picks the second, 250 becomes 50 and picks the first.
    qint64 at = ((ms % loop) + loop) % loop;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (at < delaysMs[i]) {
            return frames[i];
        }
        at -= delaysMs[i];
    }
    return frames.last();
}

QSize fittedSize(QSize natural, DecodeBox box) {
    if (!natural.isValid() || natural.isEmpty() || !box.any()) {
        return natural;
    }
    const double w = natural.width();
    const double h = natural.height();
    // Starting at 1 rules out enlarging: 1000 × 500 in 96 × 96 takes min(0.096, 0.192) and gives
    // 96 × 48. A side of zero or less is ignored.
    double scale = 1;
    if (box.width && *box.width > 0) {
        scale = std::min(scale, *box.width / w);
    }
    if (box.height && *box.height > 0) {
        scale = std::min(scale, *box.height / h);
    }
    if (scale >= 1) {
        return natural;
    }
    // A very flat picture can round to nothing (3000 × 10 in 64 × 64 gives a height of 0.21), so
    // each side is held at 1 or more.
    return QSize(std::max(1, static_cast<int>(std::lround(w * scale))),
                 std::max(1, static_cast<int>(std::lround(h * scale))));
}

std::shared_ptr<const DecodedImage> decodeNow(const QByteArray& bytes, DecodeBox box) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (!reader.canRead() || !natural.isValid()) {
        throw DecodeError("not a picture this build can read");
    }
    const QSize target = fittedSize(natural, box);
    if (target != natural) {
        reader.setScaledSize(target);
    }
    // The whole animation counts against the same limit as one frame does.
    const qint64 limitBytes = static_cast<qint64>(QImageReader::allocationLimit()) * 1024 * 1024;
    auto image = std::make_shared<DecodedImage>();
    qint64 total = 0;
    // Only a count of exactly 1 means still; a reader that answers 0 or -1 gets its further frames
    // probed by the loop.
    const bool animated = reader.supportsAnimation() && reader.imageCount() != 1;
    while (true) {
        QImage frame = reader.read();
        if (frame.isNull()) {
            break;
        }
        total += frame.sizeInBytes();
        // An allocation limit of 0 means no limit, so the check is skipped.
        if (limitBytes > 0 && total > limitBytes) {
            throw DecodeError("the picture is too large to decode");
        }
        const int delay = reader.nextImageDelay();
        image->frames.append(std::move(frame));
        // A delay of 10 becomes 100, while 20 stays. A still picture gets an entry too, so
        // loopMs() has to test animated() first.
        image->delaysMs.append(delay < kMinFrameDelayMs ? kDefaultFrameDelayMs : delay);
        // Sequential formats (GIF) move on by reading; others need the jump.
        if (!animated || (!reader.canRead() && !reader.jumpToNextImage())) {
            break;
        }
    }
    if (image->frames.isEmpty()) {
        throw DecodeError(
            QString(QStringLiteral("could not decode the picture: ") + reader.errorString()).toStdString());
    }
    return image;
}

QCoro::Task<std::shared_ptr<const DecodedImage>> decodeImage(QByteArray bytes, DecodeBox box) {
    struct Outcome {
        std::shared_ptr<const DecodedImage> image;
        std::string error;
    };
    // The failure travels back as a value: nothing but bytes and frames crosses the threads.
    QFuture<Outcome> future = QtConcurrent::run(QThreadPool::globalInstance(), [bytes, box] {
        try {
            return Outcome{decodeNow(bytes, box), {}};
        } catch (const std::exception& e) {
            return Outcome{nullptr, e.what()};
        }
    });
    Outcome outcome = co_await future;
    if (!outcome.image) {
        throw DecodeError(outcome.error);
    }
    co_return outcome.image;
}

}  // namespace zt::image_cache

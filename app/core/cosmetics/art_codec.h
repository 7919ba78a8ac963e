#pragma once
// Decoding of the art index's pictures, off the UI thread: bytes in, frames out.
//
//     QImage still = co_await decodeArtStill(bytes, QSize(384, 120));   // first frame, scaled in the decoder
//     auto codec = co_await openArtCodec(bytes, std::nullopt);           // a live decoder of an animation
//     ArtFrame frame = co_await codec->nextFrame();                      // wraps round after the last
//
// Each decode runs as one job of the global thread pool and answers on the UI thread; a codec runs
// one job at a time (callers await each frame before asking for the next). Qt's image allocation
// limit stays on, so a picture too large to allocate fails like an unreadable one. Failures throw
// `ArtDecodeError` with the decoder's text.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zt::cosmetics {

class ArtDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ArtFrame {
    QImage image;  // premultiplied
    int durationMs = 0;
};

// A live decoder of one picture: its frames one by one, wrapping round to the first after the last.
class ArtCodec {
public:
    virtual ~ArtCodec();
    virtual int frameCount() const = 0;
    virtual QCoro::Task<ArtFrame> nextFrame() = 0;
};

// Opens a decoder, at `target` size when given (scaled in the decoder), else at full size.
using ArtCodecOpener =
    std::function<QCoro::Task<std::unique_ptr<ArtCodec>>(QByteArray, std::optional<QSize>)>;

// The decoder of the app: Qt's image readers on the thread pool.
QCoro::Task<std::unique_ptr<ArtCodec>> openArtCodec(QByteArray bytes, std::optional<QSize> target);
// The first frame of `bytes` at `target` (else full size), premultiplied.
QCoro::Task<QImage> decodeArtStill(QByteArray bytes, std::optional<QSize> target);

}  // namespace zt::cosmetics

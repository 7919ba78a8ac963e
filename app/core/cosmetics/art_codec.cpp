/*
 * Decodes picture bytes with QImageReader on the global thread pool and hands premultiplied frames
 * back to the awaiting coroutine. openArtCodec builds a shared ReaderState in a first job, and the
 * codec it returns runs one more job per nextFrame over that same state, so the read position
 * carries over from frame to frame. decodeArtStill needs one read, so its state lives and dies
 * inside its job. Jobs return failures as text in an Outcome, which the coroutines throw as
 * ArtDecodeError after the await.
 */
#include "core/cosmetics/art_codec.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace zt::cosmetics {

ArtCodec::~ArtCodec() = default;

namespace {

// The reader and the bytes it reads. Only one job touches it at a time; the job keeps it alive when
// the codec is dropped meanwhile.
struct ReaderState {
    QByteArray bytes;
    std::optional<QSize> target;
    // Declared before the reader so that it is destroyed after it: the reader holds a plain
    // pointer to this buffer.
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QImageReader> reader;
    int count = 0;

    // Goes back to the first frame with a new buffer and reader. The old reader must go first
    // because it still points to the old buffer, and the scaled size has to be set again because
    // it belongs to the reader.
    void rewind() {
        reader.reset();
        buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        reader = std::make_unique<QImageReader>(buffer.get());
        if (target) {
            reader->setScaledSize(*target);
        }
    }

    // The next frame; after the last, the first again. Throws ArtDecodeError.
    ArtFrame next() {
        QImage image;
        // A failed read counts as the end: with three frames, the fourth call fails here, rewinds
        // and returns the first. Only a failure on the fresh reader is an error.
        if (!reader->read(&image)) {
            rewind();
            if (!reader->read(&image)) {
                throw ArtDecodeError(reader->errorString().toStdString());
            }
        }
        const int delay = reader->nextImageDelay();
        return {image.convertToFormat(QImage::Format_ARGB32_Premultiplied), delay};
    }
};

template <typename T>
struct Outcome {
    T value{};
    std::string error;
};

class ReaderCodec final : public ArtCodec {
public:
    explicit ReaderCodec(std::shared_ptr<ReaderState> state) : state_(std::move(state)) {}

    int frameCount() const override { return state_->count; }

    QCoro::Task<ArtFrame> nextFrame() override {
        std::shared_ptr<ReaderState> state = state_;
        QFuture<Outcome<ArtFrame>> future = QtConcurrent::run(QThreadPool::globalInstance(), [state] {
            try {
                return Outcome<ArtFrame>{state->next(), {}};
            } catch (const std::exception& e) {
                return Outcome<ArtFrame>{{}, e.what()};
            }
        });
        Outcome<ArtFrame> outcome = co_await future;
        if (!outcome.error.empty()) {
            throw ArtDecodeError(outcome.error);
        }
        co_return outcome.value;
    }

private:
    std::shared_ptr<ReaderState> state_;
};

}  // namespace

QCoro::Task<std::unique_ptr<ArtCodec>> openArtCodec(QByteArray bytes, std::optional<QSize> target) {
    QFuture<Outcome<std::shared_ptr<ReaderState>>> future =
        QtConcurrent::run(QThreadPool::globalInstance(), [bytes, target] {
            auto state = std::make_shared<ReaderState>();
            state->bytes = bytes;
            state->target = target;
            state->rewind();
            if (!state->reader->canRead()) {
                return Outcome<std::shared_ptr<ReaderState>>{nullptr,
                                                             state->reader->errorString().toStdString()};
            }
            // QImageReader reports 0 images for formats without animation support, so a readable
            // picture counts as at least one frame.
            state->count = std::max(1, state->reader->imageCount());
            return Outcome<std::shared_ptr<ReaderState>>{state, {}};
        });
    Outcome<std::shared_ptr<ReaderState>> outcome = co_await future;
    if (!outcome.value) {
        throw ArtDecodeError(outcome.error);
    }
    co_return std::make_unique<ReaderCodec>(outcome.value);
}

QCoro::Task<QImage> decodeArtStill(QByteArray bytes, std::optional<QSize> target) {
    QFuture<Outcome<QImage>> future = QtConcurrent::run(QThreadPool::globalInstance(), [bytes, target] {
        ReaderState state;
        state.bytes = bytes;
        state.target = target;
        state.rewind();
        QImage image;
        if (!state.reader->read(&image)) {
            return Outcome<QImage>{{}, state.reader->errorString().toStdString()};
        }
        return Outcome<QImage>{image.convertToFormat(QImage::Format_ARGB32_Premultiplied), {}};
    });
    Outcome<QImage> outcome = co_await future;
    if (!outcome.error.empty()) {
        throw ArtDecodeError(outcome.error);
    }
    co_return outcome.value;
}

}  // namespace zt::cosmetics

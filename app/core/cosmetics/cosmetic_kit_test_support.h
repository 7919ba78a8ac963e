#pragma once
// Helpers for the tests of the drawing kit: draining the sprite registry and drawing into images.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include "core/cosmetics/shader_images.h"

namespace zt::cosmetics::testing {

// Runs the event loop until no sprite or picture is pending, for at most `timeoutMs`. Sprites drawn on
// this thread arrive within a turn or two, but pictures are decoded on the pool and arrive when their
// worker is done, which on a loaded machine can take many turns: a count of turns would return early
// there and leave a test looking at a frame without its picture.
inline void drainSprites(int timeoutMs = 30000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (ShaderImages::instance().pendingCount() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (ShaderImages::instance().pendingCount() > 0) {
            QThread::yieldCurrentThread();
        }
    }
}

// Empties the sprite registry for a test that counts what it makes. What an earlier test left out
// (a raster on the pool, a picture's load) lands first: cleared while out, it would land in this
// test's registry and fire `ready` there, late or not at all depending on the machine's load.
inline void freshImages() {
    drainSprites();
    ShaderImages::instance().clear();
}

// Keeps every worker of the application's pool busy until `release` (or the end of its scope), so
// what is handed to the pool meanwhile (a picture's decode) stays out until then.
class HeldPool {
public:
    HeldPool() : workers_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < workers_; ++i) {
            QThreadPool::globalInstance()->start([this] { gate_.acquire(); });
        }
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;
    // Lets the workers go, and waits until the pool did everything it was handed.
    void release() {
        gate_.release(workers_ - released_);
        released_ = workers_;
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    QSemaphore gate_;
    int workers_;
    int released_ = 0;
};

inline QImage transparentImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

}  // namespace zt::cosmetics::testing

#pragma once
// Rasterising a picture (picture.h) on a later turn of the event loop. Kept apart from the picture
// itself: benchmarks compile the canvas into their own binary for optimised code, and a QObject class
// compiled there a second time would not be the one the application library connects to.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include "libs/canvas/picture.h"

namespace zt::canvas {

// Rasterises a picture on a later turn of the event loop. The job emits `ready` with the image, or
// `failed` with the reason, then `finished`, and deletes itself afterwards.
class PictureRasterJob : public QObject {
    Q_OBJECT
public:
    static PictureRasterJob* start(const Picture& picture, QSize size, QObject* parent = nullptr);

    // Valid after `finished`: the image (null on failure) and the failure's text.
    const QImage& result() const { return result_; }
    const QString& errorString() const { return error_; }

Q_SIGNALS:
    void ready(const QImage& image);
    void failed(const QString& error);
    void finished();

private:
    PictureRasterJob(const Picture& picture, QSize size, QObject* parent);
    void run();

    Picture picture_;
    QSize size_;
    QImage result_;
    QString error_;
};

}  // namespace zt::canvas

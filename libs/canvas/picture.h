#pragma once
// Pictures: recorded canvas calls that can be replayed onto any canvas or rasterised to an image.
//
// A PictureRecorder hands out a recording canvas; every call made on it is stored with copies of its
// arguments (images, paths, vertices and paragraphs are shared, not copied), so the picture does not
// depend on anything the painter changes afterwards. `endRecording` gives the immutable Picture.
//
// Rasterising draws the picture at one image pixel per local unit onto a transparent premultiplied
// image, now (`toImage`) or on a later turn of the event loop (`PictureRasterJob`,
// picture_raster_job.h).

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "libs/canvas/canvas.h"

namespace zt::canvas {

class Picture {
public:
    Picture();

    void playback(Canvas& canvas) const;
    // The bounds given to the recorder, when any.
    const std::optional<QRectF>& cullRect() const;
    int operationCount() const;
    bool isEmpty() const { return operationCount() == 0; }

    // A width × height image of the picture. Sizes that are not positive or too large to allocate
    // (more than 16384 pixels a side or 64 megapixels, 256 MiB) give a null image and set `error`.
    QImage toImage(int width, int height, QString* error = nullptr) const;

    // Shares the recording: copies are cheap and replay the same calls.
    bool operator==(const Picture& other) const { return d_ == other.d_; }

    // The same calls recorded again with paths of their own, the pictures it draws laid in. Drawing a
    // path fills in what its QPainterPath keeps for it, so one picture must not be replayed by two
    // threads at once; a copy of this kind shares no path with it (nor with what it was recorded
    // from), and each thread may replay one of its own. Text is still shared: see `drawsText`.
    Picture withOwnPaths() const;
    // Whether it, or a picture it draws, lays out a paragraph (whose glyph outlines are shared paths).
    bool drawsText() const;

private:
    friend class PictureRecorder;
    struct Data;
    explicit Picture(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> d_;
};

class PictureRecorder {
public:
    PictureRecorder();
    ~PictureRecorder();
    PictureRecorder(const PictureRecorder&) = delete;
    PictureRecorder& operator=(const PictureRecorder&) = delete;

    // Starts (or restarts, dropping what was recorded) a recording and returns its canvas, which stays
    // valid until the recorder is destroyed.
    Canvas& beginRecording(const std::optional<QRectF>& cullRect = std::nullopt);
    bool isRecording() const;
    // The picture of everything recorded since `beginRecording`; the recorder is then idle. Without a
    // recording, an empty picture.
    Picture endRecording();

private:
    friend class Picture;
    class RecordingCanvas;
    std::unique_ptr<RecordingCanvas> canvas_;
};

}  // namespace zt::canvas

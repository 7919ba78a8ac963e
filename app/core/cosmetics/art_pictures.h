#pragma once
// The decoded pictures of the art index, asked for in the middle of painting.
//
//     if (QImage image = ArtPictures::frame(item, 96 * ratio, t); !image.isNull()) …   // never waits
//     ArtPictures::draw(canvas, item, rect, paint, t);                                // nothing until
//     decoded
//
// Each ask answers from memory at once: the decoded image of the item's size class (96, 160, 256,
// 384, 576, 864, 1280, 1920 device pixels, never wider than the picture; the picture's width beyond
// 1920), else the best other size of the same picture (the narrowest at least as wide, else the
// widest), else nothing, and the missing size is decoded in the background (one decode per size at a
// time, one read of the bytes per path for the process). When a decode lands the sprite registry's
// `ready` makes the views repaint. Decoded stills are held within 24 MiB, least recently used out
// first, never the one just stored. A path that could not be read or decoded is never tried again.
// Animated items at t ≥ 0 play through `ArtAnimations`; a negative or NaN t is the still picture.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

#include "core/cosmetics/art_items.h"
#include "libs/canvas/paint.h"

namespace zt {
class AssetSource;
}
namespace zt::canvas {
class Canvas;
}

namespace zt::cosmetics {

class ArtPictures {
public:
    static constexpr qint64 kBudget = 25'165'824;
    static constexpr int kClasses[] = {96, 160, 256, 384, 576, 864, 1280, 1920};

    // Read before the asset bundle; empty, and nothing in the app fills it (tests and tools do).
    static QHash<QString, QByteArray>& debugFiles();

    static int classFor(int pictureWidth, double pixelWidth);
    static QImage image(const ArtItem& item, double pixelWidth);
    static QImage frame(const ArtItem& item, double pixelWidth, double t);
    // The picture stretched into `rect`; nothing while none is decoded.
    static void draw(canvas::Canvas& canvas, const ArtItem& item, const QRectF& rect,
                     const canvas::Paint& paint, double t = -1);
    // Finished decodes of the item's picture (0 before the first).
    static int revision(const ArtItem& item);
    // Device pixels per logical unit of what `canvas` draws now.
    static double deviceScaleOf(const canvas::Canvas& canvas);

    static qint64 decodedBytes();
    static bool failed(const QString& path);
    static bool pending(const QString& path, int classWidth);
    static bool decoded(const QString& path, int classWidth);
    // How often the bytes of a path were read (tests).
    static int reads(const QString& path);

    // Tests: where bytes are read (null: published content over the build's assets), and a clean slate.
    static void useSource(AssetSource* source);
    static void clear();

    // One read of a path's bytes: the debug files, else the asset bundle; nothing (logged) on failure.
    // Callers go through the shared read of the path; this is the read itself.
    static QCoro::Task<std::optional<QByteArray>> read(QString path);

private:
    static QCoro::Task<void> request(ArtItem item, int classWidth);
};

}  // namespace zt::cosmetics

#pragma once
// The art of the breaking-wave border: a pre-rendered picture sequence of a wave breaking over the
// upper arc of the sea band, one picture set per size class ("card" for large avatars, "chat" for
// small ones), and the sampled height profile of the sea's edge under it.
//
//     WaveFrames::load();                            // the first call starts the one load
//     if (const WaveLoop* loop = WaveFrames::loop()) { int f = loop->frameAt(t); … }
//
// "assets/cosmetics/wave/wave.json", "profile.bin" (little-endian int16, frame-major, two
// interleaved channels: the surface and the surface under the open curl) and the pages are read
// once per process through the content bundle, under `loadCosmeticImage` ("wave"). The loop and the
// clips are set together only when everything loaded; any failure is logged as "Breaking Wave
// frames: " and the error, and nothing is set for the life of the process (never retried). Page
// names come from content that may be downloaded: only a plain file name is accepted. The pages
// decode on the application's pool; everything else, the stores included, is the UI thread's.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace zt {
class AssetSource;
}

namespace zt::cosmetics {

// The timing of one loop of the wave and its height profile.
struct WaveLoop {
    double period = 1;
    double fps = 1;
    int frames = 1;
    double a0 = -M_PI;
    double a1 = 0;
    int samples = 2;
    double scale = 1;
    int still = 0;
    std::vector<std::int16_t> values;

    // From the "loop" object and the profile's values; throws std::runtime_error for a missing or
    // mistyped key, a period, rate or frame count not above 0, fewer than two samples, or a value
    // count other than frames × samples × 2 ("profile.bin: " + count + " values").
    static WaveLoop from(const QJsonObject& loop, std::vector<std::int16_t> values);
    // The values of profile bytes: little-endian int16, an odd trailing byte ignored.
    static std::vector<std::int16_t> valuesOf(const QByteArray& bytes);

    // The frame at t: t mod period scaled to the frames, clamped.
    int frameAt(double t) const;
    // The height (a fraction of the calm sea radius) at fraction u (clamped) of the arc in `frame`,
    // from the curl's channel when `open`.
    double at(int frame, bool open, double u) const;
};

// One frame's picture: where its top-left lies in the clip's frame, the part of the arc where the
// curl is open, its page and its rectangle there.
struct WaveFrame {
    QPointF at;
    std::pair<double, double> open;
    int page = 0;
    QRectF src;
};

// One size class of pictures.
struct WaveClip {
    QString name;
    double cx = 0;
    double cy = 0;
    double sea = 1;
    std::vector<QImage> pages;
    std::map<int, WaveFrame> frames;

    // The smallest frame number with a picture (frames before it are the swell).
    int first() const { return frames.begin()->first; }

    // Reads one class object, decoding its pages from `source`; throws std::runtime_error when a key
    // is missing or mistyped, a page name is not a plain file name or a page cannot be decoded, the
    // class has no frames or a frame names a page it does not have. A later frame with the same "k"
    // replaces an earlier one.
    static QCoro::Task<WaveClip> load(AssetSource& source, QJsonObject object);
};

class WaveFrames {
public:
    static inline const QString kFolder = QStringLiteral("assets/cosmetics/wave");

    // Starts the one load of the process (later calls do nothing).
    static void load();
    static const WaveLoop* loop();
    static const WaveClip* card();
    static const WaveClip* chat();
    static bool finished();

    // Tests and the gallery: where the files are read from (null: the content bundle), and a fresh
    // start, with the number of loads started since.
    static void useSource(AssetSource* source);
    static void reset();
    static int loadsStarted();
};

}  // namespace zt::cosmetics

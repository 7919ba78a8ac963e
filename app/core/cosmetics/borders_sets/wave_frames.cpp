/*
 * Loads the wave's timing, height profile and pictures into one static state and answers lookups
 * on the profile. load() hands loadAll to the shared once-only starter; loadAll reads the files in
 * turn, builds everything in locals and fills the state in one stretch without suspending. Each
 * load carries a generation number that must match the state's before anything is written, so a
 * load overtaken by reset() drops its results. Parse errors from any depth end in the one handler
 * in loadAll. The accessors return pointers into the state, which hold only until reset().
 */
#include "core/cosmetics/borders_sets/wave_frames.h"

#include <qcoro/qcorofuture.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/content_assets.h"
#include "core/cosmetics/asset_json.h"
#include "core/cosmetics/once_load.h"
#include "core/cosmetics/shader_images.h"
#include "libs/async/detach.h"

namespace zt::cosmetics {

Q_LOGGING_CATEGORY(lcWaveFrames, "zt.cosmetics.wave")

namespace {

const AssetJson kJson(QStringLiteral("wave.json"));

struct WaveState : OnceLoad {
    std::optional<WaveLoop> loop;
    std::optional<WaveClip> card;
    std::optional<WaveClip> chat;
};

WaveState& state() {
    static WaveState s;
    return s;
}

QCoro::Task<void> loadAll(int generation) {
    WaveState& s = state();
    AssetSource& from = s.source ? *s.source : ContentAssets::bundle();
    try {
        const QString jsonPath = WaveFrames::kFolder + QStringLiteral("/wave.json");
        const QString text = co_await from.loadString(jsonPath, false);
        const QJsonObject root = kJson.root(text);
        const QString profilePath = WaveFrames::kFolder + QStringLiteral("/profile.bin");
        const QByteArray profile = co_await from.loadBytes(profilePath);
        WaveLoop loop =
            WaveLoop::from(kJson.objectOf(root.value(QStringLiteral("loop")), QStringLiteral("\"loop\"")),
                           WaveLoop::valuesOf(profile));
        std::map<QString, WaveClip> clips;
        const QJsonArray classes = kJson.listAt(root, QStringLiteral("classes"));
        for (const QJsonValue& c : classes) {
            // A reset while the last class's pages decoded may have taken the source away with it.
            if (generation != s.generation) {
                co_return;
            }
            const QJsonObject object = kJson.objectOf(c, QStringLiteral("a class"));
            WaveClip clip = co_await WaveClip::load(from, object);
            const QString name = clip.name;
            clips.insert_or_assign(name, std::move(clip));
        }
        // The check inside the loop runs before each class, so a reset during the last one is
        // caught here.
        if (generation == s.generation) {
            // A class the JSON does not list gives nullopt and no error: card() or chat() then
            // stays null although loop() is set.
            auto take = [&](const QString& name) -> std::optional<WaveClip> {
                auto it = clips.find(name);
                return it == clips.end() ? std::nullopt : std::optional<WaveClip>(std::move(it->second));
            };
            s.card = take(QStringLiteral("card"));
            s.chat = take(QStringLiteral("chat"));
            s.loop = std::move(loop);
        }
    } catch (const std::exception& e) {
        if (generation == s.generation) {
            qCDebug(lcWaveFrames).noquote() << "Breaking Wave frames: " + QString::fromUtf8(e.what());
        }
    }
    // Set after success and failure alike, so finished() tells that the load ended, not that there
    // is art to draw.
    if (generation == s.generation) {
        s.finished = true;
    }
}

}  // namespace

WaveLoop WaveLoop::from(const QJsonObject& object, std::vector<std::int16_t> values) {
    WaveLoop loop;
    loop.period = kJson.numberAt(object, QStringLiteral("period"));
    loop.fps = kJson.numberAt(object, QStringLiteral("fps"));
    loop.frames = kJson.integerAt(object, QStringLiteral("frames"));
    loop.a0 = kJson.numberAt(object, QStringLiteral("a0"));
    loop.a1 = kJson.numberAt(object, QStringLiteral("a1"));
    loop.samples = kJson.integerAt(object, QStringLiteral("samples"));
    loop.scale = kJson.numberAt(object, QStringLiteral("scale"));
    loop.still = kJson.integerAt(object, QStringLiteral("still"));
    // The negated comparison refuses NaN as well; frameAt() divides by the period.
    if (!(loop.period > 0) || !(loop.fps > 0)) {
        kJson.fail(QStringLiteral("the loop's period and rate must be above 0"));
    }
    // at() blends sample j with j + 1 and so needs two; frameAt() and at() clamp to frames - 1,
    // which must not be negative.
    if (loop.frames < 1 || loop.samples < 2) {
        kJson.fail(QStringLiteral("the loop needs a frame and two samples"));
    }
    // Multiplied in 64 bits, as large counts from the JSON could overflow int. For 10 frames of 50
    // samples the profile must hold 1000 values.
    const qint64 expected = qint64(loop.frames) * loop.samples * 2;
    if (qint64(values.size()) != expected) {
        throw std::runtime_error(
            QStringLiteral("profile.bin: %1 values").arg(qulonglong(values.size())).toStdString());
    }
    loop.values = std::move(values);
    return loop;
}

std::vector<std::int16_t> WaveLoop::valuesOf(const QByteArray& bytes) {
    std::vector<std::int16_t> values(size_t(bytes.size() / 2));
    for (size_t i = 0; i < values.size(); ++i) {
        // Going through uint8_t stops a signed char from spreading its sign bit over the high
        // byte. Bytes FE FF join to 0xFFFE, which is -2.
        const auto lo = std::uint8_t(bytes[qsizetype(2 * i)]);
        const auto hi = std::uint8_t(bytes[qsizetype(2 * i + 1)]);
        values[i] = std::int16_t(std::uint16_t(lo | (hi << 8)));
    }
    return values;
}

// Floor makes times before zero wrap forwards: with period 4 and 80 frames, t = -1 gives p = 3 and
// frame 60. A tiny negative t can round p up to the full period and so to frame 80; the clamp
// turns that into 79.
int WaveLoop::frameAt(double t) const {
    const double p = t - period * std::floor(t / period);
    return std::clamp(int(std::floor(p / period * frames)), 0, frames - 1);
}

// Sample j of frame fr sits at (fr * samples + j) * 2 + c, and the height is blended linearly
// between neighbours. With 5 samples, u = 0.625 gives x = 2.5, j = 2 and f = 0.5, halfway between
// samples 2 and 3.
double WaveLoop::at(int frame, bool open, double u) const {
    const double x = std::clamp(u, 0.0, 1.0) * (samples - 1);
    // At u = 1, x is the last sample; stopping j one short gives f = 1 and keeps j + 1 inside the
    // row.
    const int j = std::clamp(int(std::floor(x)), 0, samples - 2);
    const double f = x - j;
    const int c = open ? 1 : 0;
    const int fr = std::clamp(frame, 0, frames - 1);
    const double y0 = values[size_t((fr * samples + j) * 2 + c)];
    const double y1 = values[size_t((fr * samples + j + 1) * 2 + c)];
    return (y0 + (y1 - y0) * f) * scale;
}

// Takes the object by value because the coroutine still reads it after suspending; source is a
// reference and has to live until the last page's bytes are in.
QCoro::Task<WaveClip> WaveClip::load(AssetSource& source, QJsonObject object) {
    WaveClip clip;
    const QJsonArray pages = kJson.listAt(object, QStringLiteral("pages"));
    // Every page's bytes first, then the decodes on the pool: `source` is not touched once a decode
    // is out, so a reset meanwhile (which may take the source away) leaves nothing to read it.
    std::vector<std::pair<QString, QByteArray>> files;
    for (const QJsonValue& p : pages) {
        const QString file =
            kJson.textAt(kJson.objectOf(p, QStringLiteral("a page")), QStringLiteral("file"));
        if (!plainAssetName(file)) {
            kJson.fail(QStringLiteral("a page's \"file\" is not a plain file name"));
        }
        const QString path = WaveFrames::kFolder + u'/' + file;
        QByteArray bytes = co_await source.loadBytes(path);
        files.emplace_back(file, std::move(bytes));
    }
    for (const auto& file : files) {
        QFuture<DecodedFrame> decoding = decodeFirstFrameOnPool(file.second);
        // Each decode is awaited before the next starts, which keeps the pages in JSON order; the
        // frames' page numbers index that order.
        DecodedFrame decoded = co_await decoding;
        if (decoded.image.isNull()) {
            throw std::runtime_error(
                QString(QStringLiteral("page ") + file.first + QStringLiteral(": ") + decoded.error)
                    .toStdString());
        }
        clip.pages.push_back(std::move(decoded.image));
    }
    clip.name = kJson.textAt(object, QStringLiteral("name"));
    clip.cx = kJson.numberAt(object, QStringLiteral("cx"));
    clip.cy = kJson.numberAt(object, QStringLiteral("cy"));
    clip.sea = kJson.numberAt(object, QStringLiteral("sea"));
    if (!(clip.sea > 0)) {
        kJson.fail(QStringLiteral("\"sea\" is not above 0"));
    }
    for (const QJsonValue& f : kJson.listAt(object, QStringLiteral("frames"))) {
        const QJsonObject frame = kJson.objectOf(f, QStringLiteral("a frame"));
        WaveFrame record;
        const int k = kJson.integerAt(frame, QStringLiteral("k"));
        record.page = kJson.integerAt(frame, QStringLiteral("page"));
        if (record.page < 0 || record.page >= int(clip.pages.size())) {
            kJson.fail(QStringLiteral("frame %1 names page %2 of %3")
                           .arg(k)
                           .arg(record.page)
                           .arg(clip.pages.size()));
        }
        record.src =
            QRectF(kJson.numberAt(frame, QStringLiteral("x")), kJson.numberAt(frame, QStringLiteral("y")),
                   kJson.numberAt(frame, QStringLiteral("w")), kJson.numberAt(frame, QStringLiteral("h")));
        record.at =
            QPointF(kJson.numberAt(frame, QStringLiteral("dx")), kJson.numberAt(frame, QStringLiteral("dy")));
        record.open = {kJson.numberAt(frame, QStringLiteral("u0")),
                       kJson.numberAt(frame, QStringLiteral("u1"))};
        clip.frames.insert_or_assign(k, record);
    }
    // first() dereferences the map's beginning, so an empty clip must not leave this function.
    if (clip.frames.empty()) {
        kJson.fail(QStringLiteral("class \"%1\" has no frames").arg(clip.name));
    }
    co_return clip;
}

void WaveFrames::load() {
    state().startLoad(QStringLiteral("wave"), QStringLiteral("WaveFrames"), loadAll);
}

const WaveLoop* WaveFrames::loop() {
    return state().readable() && state().loop ? &*state().loop : nullptr;
}

const WaveClip* WaveFrames::card() {
    return state().readable() && state().card ? &*state().card : nullptr;
}

const WaveClip* WaveFrames::chat() {
    return state().readable() && state().chat ? &*state().chat : nullptr;
}

bool WaveFrames::finished() {
    return state().finished;
}

void WaveFrames::useSource(AssetSource* source) {
    state().source = source;
}

void WaveFrames::reset() {
    WaveState& s = state();
    s.loop.reset();
    s.card.reset();
    s.chat.reset();
    s.resetLoad();
}

int WaveFrames::loadsStarted() {
    return state().loads;
}

}  // namespace zt::cosmetics

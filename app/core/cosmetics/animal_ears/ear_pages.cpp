#include "core/cosmetics/animal_ears/ear_pages.h"

#include <qcoro/qcorofuture.h>

#include <QLoggingCategory>
#include <QThreadPool>
#include <array>
#include <functional>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/content_assets.h"
#include "core/cosmetics/once_load.h"
#include "core/cosmetics/shader_images.h"
#include "libs/async/detach.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

Q_LOGGING_CATEGORY(lcAnimalEars, "zt.cosmetics.ears")

namespace {

struct PageState : OnceLoad {
    std::array<QImage, 2> card;
    std::array<QImage, 2> chat;
};

PageState& state() {
    static PageState s;
    return s;
}

QString keyOf(int page, bool chat) {
    return EarPages::kPageNames[page] + (chat ? QStringLiteral(":chat") : QStringLiteral(":card"));
}

// What the registry rasterises for a page: the page as it decoded.
std::function<void(canvas::Canvas&)> drawingOf(const QImage& image) {
    return [image](canvas::Canvas& c) { c.drawImage(image, QPointF(0, 0), canvas::Paint()); };
}

// The registry's raster of a decoded page; the first ask starts it.
std::shared_ptr<const ShaderImage> rasterOf(int page, bool chat, const QImage& image) {
    return ShaderImages::instance().get(keyOf(page, chat), image.width(), image.height(), drawingOf(image));
}

struct DecodedPage {
    QImage image;
    QImage raster;  // the registry's raster of it
    QString error;
};

// Decoded and rasterised on the pool, so the first paint that asks for the ears does neither; the
// source is not touched once the decode is out (the caller checks the generation before asking it
// again).
QCoro::Task<DecodedPage> decode(AssetSource& from, QString name) {
    const QByteArray bytes = co_await from.loadBytes(EarPages::kFolder + name);
    // QImageReader keeps its allocation limit: an oversized page fails like an unreadable one. The
    // raster follows on the pool too: a continuation without one runs on this thread when the decode
    // ended before it was attached.
    QFuture<DecodedPage> decoding =
        decodeFirstFrameOnPool(bytes).then(QThreadPool::globalInstance(), [](DecodedFrame frame) {
            DecodedPage page{std::move(frame.image), {}, std::move(frame.error)};
            if (!page.image.isNull()) {
                page.raster =
                    ShaderImages::raster(page.image.width(), page.image.height(), drawingOf(page.image));
            }
            return page;
        });
    DecodedPage decoded = co_await decoding;
    if (decoded.image.isNull()) {
        throw std::runtime_error(QString(name + QStringLiteral(": ") + decoded.error).toStdString());
    }
    co_return decoded;
}

// Stores the page and its raster, which the registry then hands out without rasterising it again.
void store(QImage& slot, int page, bool chat, const DecodedPage& decoded) {
    slot = decoded.image;
    if (!decoded.raster.isNull()) {
        ShaderImages::instance().keep(
            {{keyOf(page, chat), std::make_shared<const ShaderImage>(decoded.raster)}});
    }
    // Asked at once, so the ears show on the repaint that the end of the load brings.
    rasterOf(page, chat, decoded.image);
}

QCoro::Task<void> loadAll(int generation) {
    PageState& s = state();
    AssetSource& from = s.source ? *s.source : ContentAssets::bundle();
    try {
        for (int page = 0; page < 2; ++page) {
            const QString name = EarPages::kPageNames[page];
            const DecodedPage card = co_await decode(from, name + QStringLiteral("_card.webp"));
            if (generation != s.generation) {
                co_return;
            }
            store(s.card[size_t(page)], page, false, card);
            const DecodedPage chat = co_await decode(from, name + QStringLiteral("_chat.webp"));
            if (generation != s.generation) {
                co_return;
            }
            store(s.chat[size_t(page)], page, true, chat);
        }
    } catch (const std::exception& e) {
        if (generation == s.generation) {
            qCDebug(lcAnimalEars).noquote() << "Animal ears: " + QString::fromUtf8(e.what());
        }
    }
    if (generation == s.generation) {
        s.finished = true;
    }
}

}  // namespace

void EarPages::load() {
    state().startLoad(QStringLiteral("ears"), QStringLiteral("EarPages"), loadAll);
}

std::optional<EarPages::Page> EarPages::pageFor(int page, double size) {
    load();
    if (page < 0 || page > 1) {
        return std::nullopt;
    }
    const bool chat = size < 120;
    const QImage image = decoded(page, !chat);
    if (image.isNull()) {
        return std::nullopt;
    }
    auto raster = rasterOf(page, chat, image);
    if (!raster) {
        return std::nullopt;
    }
    return Page{std::move(raster), chat ? 96.0 : 180.0};
}

QImage EarPages::decoded(int page, bool card) {
    if (page < 0 || page > 1 || !state().readable()) {
        return {};
    }
    return card ? state().card[size_t(page)] : state().chat[size_t(page)];
}

bool EarPages::finished() {
    return state().finished;
}

void EarPages::useSource(AssetSource* source) {
    state().source = source;
}

void EarPages::reset() {
    PageState& s = state();
    s.card = {};
    s.chat = {};
    s.resetLoad();
}

int EarPages::loadsStarted() {
    return state().loads;
}

}  // namespace zt::cosmetics

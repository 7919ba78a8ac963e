#include "core/cosmetics/animal_ears/ear_pages.h"

#include <QLoggingCategory>
#include <array>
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

// The registry's raster of a decoded page; the first ask starts it.
std::shared_ptr<const ShaderImage> rasterOf(int page, bool chat, const QImage& image) {
    const QString key =
        EarPages::kPageNames[page] + (chat ? QStringLiteral(":chat") : QStringLiteral(":card"));
    return ShaderImages::instance().get(key, image.width(), image.height(), [image](canvas::Canvas& c) {
        c.drawImage(image, QPointF(0, 0), canvas::Paint());
    });
}

QCoro::Task<QImage> decode(AssetSource& from, QString name) {
    const QByteArray bytes = co_await from.loadBytes(EarPages::kFolder + name);
    QString error;
    // QImageReader keeps its allocation limit: an oversized page fails like an unreadable one.
    QImage image = decodeFirstFrame(bytes, &error);
    if (image.isNull()) {
        throw std::runtime_error(QString(name + QStringLiteral(": ") + error).toStdString());
    }
    co_return image;
}

QCoro::Task<void> loadAll(int generation) {
    PageState& s = state();
    AssetSource& from = s.source ? *s.source : ContentAssets::bundle();
    try {
        for (int page = 0; page < 2; ++page) {
            const QString name = EarPages::kPageNames[page];
            QImage card = co_await decode(from, name + QStringLiteral("_card.webp"));
            if (generation != s.generation) {
                co_return;
            }
            s.card[size_t(page)] = card;
            // Rasterised at once, so the ears show on the repaint that the end of the load brings.
            rasterOf(page, false, card);
            QImage chat = co_await decode(from, name + QStringLiteral("_chat.webp"));
            if (generation != s.generation) {
                co_return;
            }
            s.chat[size_t(page)] = chat;
            rasterOf(page, true, chat);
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

#include "core/cosmetics/shader_images.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <exception>

#include "core/content/asset_source.h"
#include "core/content/content_assets.h"
#include "core/cosmetics/frame_ahead.h"
#include "libs/async/detach.h"
#include "libs/async/ui_thread.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/picture_raster_job.h"

namespace zt::cosmetics {

Q_LOGGING_CATEGORY(lcCosmeticImages, "zt.cosmetics.images")

std::shared_ptr<const canvas::Shader> ShaderImage::shader(canvas::FilterQuality filterQuality,
                                                          const canvas::Matrix4& matrix,
                                                          canvas::TileMode tmx) const {
    std::optional<canvas::Matrix4> m;
    if (matrix != canvas::identityMatrix4()) {
        m = matrix;
    }
    return canvas::Shader::image(image_, tmx, canvas::TileMode::Clamp, filterQuality, m);
}

namespace {

canvas::Picture recordingOf(int width, int height, const std::function<void(canvas::Canvas&)>& draw) {
    canvas::PictureRecorder recorder;
    canvas::Canvas& c = recorder.beginRecording(QRectF(0, 0, width, height));
    if (draw) {
        draw(c);
    }
    return recorder.endRecording();
}

}  // namespace

ShaderImages::ShaderImages() {
    connect(this, &ShaderImages::ready, this, [this] { ++readyCount_; });
}

ShaderImages& ShaderImages::instance() {
    // Lives for the process, on the UI thread even when a worker's bake asks for it first.
    static ShaderImages* images = [] {
        auto* made = new ShaderImages();
        if (QCoreApplication::instance() != nullptr) {
            made->moveToThread(QCoreApplication::instance()->thread());
        }
        return made;
    }();
    return *images;
}

std::shared_ptr<const ShaderImage> ShaderImages::get(const QString& key, int width, int height,
                                                     const std::function<void(canvas::Canvas&)>& draw) {
    ahead::RenderScope* bake = ahead::RenderScope::bake();
    if (!async::isUiThread() || bake != nullptr) {
        // A frame drawn ahead reads what is stored (its frame is dropped when a sprite is missing, and
        // the UI thread's own draw asks for it); a bake rasterises a missing one itself and keeps it
        // with what it baked; any other painter on a worker, a card frame's bake, draws its plain form.
        if (!ahead::onWorker()) {
            return nullptr;
        }
        {
            const QMutexLocker lock(&workers_);
            if (auto it = index_.constFind(key); it != index_.constEnd()) {
                return it.value()->second;
            }
        }
        if (bake == nullptr) {
            ahead::markIncomplete();
            return nullptr;
        }
        if (auto it = bake->sprites.constFind(key); it != bake->sprites.constEnd()) {
            return it.value();
        }
        // The very raster the UI thread's ask makes, on this thread. One that fails stays missing
        // here as it would there.
        QImage image = raster(width, height, draw);
        std::shared_ptr<const ShaderImage> made =
            image.isNull() ? nullptr : std::make_shared<const ShaderImage>(std::move(image));
        bake->sprites.insert(key, made);
        return made;
    }
    if (auto it = index_.find(key); it != index_.end()) {
        // A hit becomes the most recent.
        const QMutexLocker lock(&workers_);
        order_.splice(order_.end(), order_, it.value());
        return it.value()->second;
    }
    if (failed_.contains(key)) {
        return nullptr;
    }
    // What is drawn without it now is stale once it arrives.
    ahead::markIncomplete();
    if (pending_.contains(key)) {
        return nullptr;
    }
    const int w = std::max(1, width);
    const int h = std::max(1, height);
    const canvas::Picture picture = recordingOf(w, h, draw);
    pending_.insert(key);
    auto* job = canvas::PictureRasterJob::start(picture, QSize(w, h), this);
    connect(job, &canvas::PictureRasterJob::ready, this, [this, key](const QImage& image) {
        pending_.remove(key);
        store(key, image);
        Q_EMIT ready();
    });
    connect(job, &canvas::PictureRasterJob::failed, this, [this, key](const QString& error) {
        pending_.remove(key);
        failed_.insert(key);
        qCDebug(lcCosmeticImages).noquote() << "Sprite" << key << "failed:" << error;
    });
    return nullptr;
}

QImage ShaderImages::raster(int width, int height, const std::function<void(canvas::Canvas&)>& draw) {
    const int w = std::max(1, width);
    const int h = std::max(1, height);
    return recordingOf(w, h, draw).toImage(w, h);
}

void ShaderImages::keep(const QHash<QString, std::shared_ptr<const ShaderImage>>& made) {
    for (auto it = made.constBegin(); it != made.constEnd(); ++it) {
        // A raster of the UI thread's own, out for it, stores its image (the same pixels) when it ends.
        if (it.value() && !contains(it.key()) && !pending_.contains(it.key()) && !failed_.contains(it.key())) {
            store(it.key(), it.value()->image());
        }
    }
}

void ShaderImages::store(const QString& key, QImage image) {
    const QMutexLocker lock(&workers_);
    if (auto it = index_.find(key); it != index_.end()) {
        order_.erase(it.value());
        index_.erase(it);
    }
    order_.emplace_back(key, std::make_shared<const ShaderImage>(std::move(image)));
    index_[key] = std::prev(order_.end());
    while (int(order_.size()) > kCapacity) {
        index_.remove(order_.front().first);
        order_.pop_front();
    }
}

void ShaderImages::endLoad(const QString& key) {
    pending_.remove(key);
    Q_EMIT ready();
}

void ShaderImages::clear() {
    const QMutexLocker lock(&workers_);
    order_.clear();
    index_.clear();
    pending_.clear();
    failed_.clear();
}

QCoro::Task<void> loadCosmeticImage(QString key, std::function<QCoro::Task<void>()> load) {
    ShaderImages& images = ShaderImages::instance();
    images.markPending(key);
    std::exception_ptr failure;
    try {
        co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    images.endLoad(key);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

bool plainAssetName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QStringLiteral(".."));
}

QImage decodeFirstFrame(const QByteArray& bytes, QString* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull()) {
        if (error) {
            *error = reader.errorString();
        }
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QFuture<DecodedFrame> decodeFirstFrameOnPool(const QByteArray& bytes) {
    // The image plug-ins are found here first: a first look-up on a worker beside one on this thread
    // has raced inside the toolkit's plug-in loader before.
    static const bool pluginsFound = !QImageReader::supportedImageFormats().isEmpty();
    Q_UNUSED(pluginsFound);
#ifdef Q_OS_WIN
    // On Windows the libraries of the plug-ins are loaded here too: a reader given no format asks
    // every plug-in whether it reads the bytes, which loads each one, and a first load of a plug-in's
    // library on a worker beside a load on this thread has ended the Windows program.
    static const bool pluginsLoaded = [] {
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        QImageReader reader(&empty);
        return reader.canRead();
    }();
    Q_UNUSED(pluginsLoaded);
#endif
    return QtConcurrent::run(QThreadPool::globalInstance(), [bytes] {
        DecodedFrame decoded;
        decoded.image = decodeFirstFrame(bytes, &decoded.error);
        return decoded;
    });
}

namespace {

struct EffectState {
    // The decoded pictures, read by bakes on a worker too.
    QMutex mutex;
    QHash<QString, QImage> images;
    // The UI thread's alone.
    QSet<QString> loading;  // never emptied: every name is loaded at most once
    AssetSource* source = nullptr;
};

EffectState& effects() {
    static EffectState state;
    return state;
}

QCoro::Task<void> loadEffect(QString name) {
    AssetSource* source = effects().source;
    AssetSource& from = source ? *source : ContentAssets::startup();
    const QString path = EffectPictures::kFolder + name + QStringLiteral(".webp");
    try {
        const QByteArray bytes = co_await from.loadBytes(path);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "webp");
        QImage image = reader.read();  // the first frame at its own size
        if (image.isNull()) {
            qCDebug(lcCosmeticImages).noquote() << "Effect picture " + name + ": " + reader.errorString();
            co_return;
        }
        const QMutexLocker lock(&effects().mutex);
        effects().images.insert(name, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    } catch (const std::exception& e) {
        qCDebug(lcCosmeticImages).noquote() << "Effect picture " + name + ": " + QString::fromUtf8(e.what());
    }
}

}  // namespace

QImage EffectPictures::image(const QString& name) {
    EffectState& state = effects();
    {
        const QMutexLocker lock(&state.mutex);
        if (auto it = state.images.constFind(name); it != state.images.constEnd()) {
            return it.value();
        }
    }
    if (!async::isUiThread()) {
        // Loads are the UI thread's; a bake on a worker draws without the picture meanwhile, and a
        // frame drawn ahead without it is dropped.
        ahead::markIncomplete();
        async::postToUiThread([name] { EffectPictures::image(name); });
        return {};
    }
    // A draw without it is stale once it is loaded (and stays so for a file that is not there).
    ahead::markIncomplete();
    if (!state.loading.contains(name)) {
        state.loading.insert(name);
        async::detach(
            loadCosmeticImage(QStringLiteral("effect:") + name, [name] { return loadEffect(name); }),
            QStringLiteral("EffectPictures"));
    }
    return {};
}

QImage EffectPictures::page(const QString& name, int size, double width) {
    if (std::isnan(width) || width >= 1.2 * size) {
        return image(name + QStringLiteral("_card"));
    }
    return image(name + QStringLiteral("_chat"));
}

void EffectPictures::useSource(AssetSource* source) {
    effects().source = source;
}

void EffectPictures::reset() {
    const QMutexLocker lock(&effects().mutex);
    effects().images.clear();
    effects().loading.clear();
}

}  // namespace zt::cosmetics

/*
 * Decodes an uploaded picture, derives four colours from its average and dresses a die widget with
 * both. setBytes starts a detached build: the decode and the palette run on a pool worker, and
 * after the await the picture goes into DiceTextureCache and the swatch is created. generation_
 * ties a build to the bytes that started it, and theme_ remembers the cache key that release must
 * give back.
 */
#include "features/dice/presentation/widgets/dice_upload_preview.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QFuture>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "features/dice/presentation/painting/dice_texture.h"
#include "features/dice/presentation/widgets/dice_theme_swatch.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Undoes the sRGB transfer curve for one channel of 0 to 255: 128 gives about 0.216, and values up
// to 10 take the straight branch.
double linear(int c) {
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

int scaled(int c, double f) {
    return std::clamp(int(std::lround(c * f)), 0, 255);
}

// The first frame, decoded at most `side` × `side` with its aspect kept: the reader scales while it
// decodes where the format allows, so a large upload is never held at its full size.
QImage decodeAtMost(const QByteArray& bytes, int side) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && (natural.width() > side || natural.height() > side)) {
        // A 4000 × 3000 picture becomes 512 × 384. A 10000 × 5 one would scale to a height of 0,
        // so expandedTo keeps at least one pixel per side.
        reader.setScaledSize(natural.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    // Catches a picture whose size was not known beforehand and which was therefore decoded at
    // full size.
    if (!image.isNull() && (image.width() > side || image.height() > side)) {
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

}  // namespace

UploadPalette paletteFromRgba(const QByteArray& rgba, int width, int height) {
    if (width <= 0 || height <= 0) {
        return kFallbackUploadPalette;
    }
    // The step is at least 1, as a step of 0 would never end the loops: a width of 30 samples
    // every column, a width of 512 every tenth (52 samples).
    const int stepX = std::clamp(width / 48, 1, width);
    const int stepY = std::clamp(height / 48, 1, height);
    qint64 r = 0;
    qint64 g = 0;
    qint64 b = 0;
    qint64 count = 0;
    const auto* data = reinterpret_cast<const uchar*>(rgba.constData());
    for (int y = 0; y < height; y += stepY) {
        for (int x = 0; x < width; x += stepX) {
            const qint64 i = 4 * (qint64(y) * width + x);
            // Skips samples beyond the end of a buffer shorter than the given size. Alpha is not
            // read, so transparent pixels count with their stored colour.
            if (i + 2 < rgba.size()) {
                r += data[i];
                g += data[i + 1];
                b += data[i + 2];
                ++count;
            }
        }
    }
    count = std::max<qint64>(count, 1);
    const int ar = int(r / count);
    const int ag = int(g / count);
    const int ab = int(b / count);
    UploadPalette palette;
    palette.body = qRgb(ar, ag, ab);
    palette.bodyAlt = qRgb(scaled(ar, 0.45), scaled(ag, 0.45), scaled(ab, 0.45));
    palette.edge = qRgb(scaled(ar, 0.6), scaled(ag, 0.6), scaled(ab, 0.6));
    // The weights sum to 1, so a grey of 128 has luminance 0.216 and takes the light ink, while a
    // grey of 180 reaches 0.456 and takes the dark one.
    const double luminance = 0.2126 * linear(ar) + 0.7152 * linear(ag) + 0.0722 * linear(ab);
    palette.ink = luminance > 0.35 ? 0xFF1A1A1A : 0xFFF4F4F4;
    return palette;
}

UploadPalette paletteOf(const QImage& picture) {
    if (picture.isNull()) {
        return kFallbackUploadPalette;
    }
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        return kFallbackUploadPalette;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(rgba.width()) * rgba.height() * 4);
    // Rows are copied one by one because an image row may carry padding, while paletteFromRgba
    // expects exactly 4 × width bytes per row.
    for (int y = 0; y < rgba.height(); ++y) {
        bytes.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), qsizetype(rgba.width()) * 4);
    }
    return paletteFromRgba(bytes, rgba.width(), rgba.height());
}

DiceThemeSpec uploadPreviewTheme(const UploadPalette& palette, const QString& key) {
    DiceThemeSpec theme;
    theme.id = u"preview:upload"_s;
    theme.name = u"Preview"_s;
    theme.body = palette.body;
    theme.bodyAlt = palette.bodyAlt;
    theme.pip = palette.ink;
    theme.edge = palette.edge;
    theme.pattern = DicePattern::solid;
    theme.finish = DiceFinish::gloss;
    theme.glyph = DiceGlyph::numerals;
    theme.seed = 1;
    theme.custom = true;
    theme.textureUrl = key;
    theme.artStatus = DiceArtStatus::ready;
    theme.origin = DiceArtOrigin::uploaded;
    theme.customInk = false;
    return theme;
}

DecodedUpload decodeUploadNow(const QByteArray& bytes) {
    DecodedUpload decoded;
    decoded.picture = decodeAtMost(bytes, kUploadPictureSide);
    if (!decoded.picture.isNull()) {
        decoded.palette = paletteOf(decoded.picture);
    }
    return decoded;
}

QCoro::Task<DecodedUpload> decodeUpload(QByteArray bytes) {
    // Bytes in, a picture and four colours out: nothing is shared with the UI thread meanwhile.
    QFuture<DecodedUpload> decoding =
        QtConcurrent::run(QThreadPool::globalInstance(), [bytes] { return decodeUploadNow(bytes); });
    DecodedUpload decoded = co_await qCoro(decoding).waitForFinished();
    co_return decoded;
}

DiceThemeSpec provideUploadPreview(const DecodedUpload& decoded, const QByteArray& bytes) {
    static qint64 builds = 0;
    // The buffer's identity and the time (with a build count, so two builds of one buffer never share
    // a key) make the key.
    const qint64 micros = async::defaultClock().nowMs() * 1000 + (++builds % 1000);
    const QString key = kUploadPreviewPrefix + QString::number(quintptr(bytes.constData()), 16) + u'-' +
                        QString::number(micros);
    // The entry has to be given back with forgetTexture: release does so for the widget, and
    // buildUploadPreviewTheme leaves it to its caller.
    DiceTextureCache::instance().provideTexture(key, decoded.picture);
    return uploadPreviewTheme(decoded.palette, key);
}

QCoro::Task<std::optional<DiceThemeSpec>> buildUploadPreviewTheme(QByteArray bytes) {
    QCoro::Task<DecodedUpload> decoding = decodeUpload(bytes);
    const DecodedUpload decoded = co_await std::move(decoding);
    if (decoded.picture.isNull()) {
        co_return std::nullopt;
    }
    co_return provideUploadPreview(decoded, bytes);
}

DiceUploadPreview::DiceUploadPreview(QByteArray bytes, double size, QWidget* parent, DiceAtlasSource atlases)
    : QWidget(parent), size_(size), atlases_(std::move(atlases)) {
    setObjectName(u"dice-upload-preview"_s);
    setFixedSize(sizeHint());
    setBytes(std::move(bytes));
}

DiceUploadPreview::~DiceUploadPreview() {
    release();
}

QSize DiceUploadPreview::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void DiceUploadPreview::setBytes(QByteArray bytes) {
    // bytes_ keeps its buffer alive, so an equal address and size mean the same buffer, not a
    // reused address. A null bytes_ never matches, which lets the constructor's first call
    // through.
    if (!bytes_.isNull() && bytes.constData() == bytes_.constData() && bytes.size() == bytes_.size()) {
        return;
    }
    release();
    bytes_ = std::move(bytes);
    picture_ = QImage();  // shown once decoded, off the UI thread
    // A build still decoding for earlier bytes holds the old number, say 1 against 2 now, and
    // stops at its check in build.
    const int generation = ++generation_;
    update();
    async::detach(build(QPointer<DiceUploadPreview>(this), bytes_, generation), u"[DiceUploadPreview]"_s);
}

void DiceUploadPreview::release() {
    if (theme_ && theme_->textureUrl) {
        DiceTextureCache::instance().forgetTexture(*theme_->textureUrl);
    }
    theme_.reset();
    if (swatch_) {
        // deleteLater acts only once control is back in the event loop, so hiding takes the old
        // die off the view at once.
        swatch_->hide();
        swatch_->deleteLater();
        swatch_ = nullptr;
    }
}

// Static, with its arguments by value, because the widget may be destroyed during the await; self
// is then null. Nothing suspends after the check, so self stays valid to the end.
QCoro::Task<> DiceUploadPreview::build(QPointer<DiceUploadPreview> self, QByteArray bytes, int generation) {
    QCoro::Task<DecodedUpload> decoding = decodeUpload(bytes);
    const DecodedUpload decoded = co_await std::move(decoding);
    // Decoded for bytes no view shows any more: nothing was registered, nothing stays in the cache.
    if (!self || self->generation_ != generation || decoded.picture.isNull()) {
        co_return;
    }
    // One decode serves both: the picture shown until the die can be drawn, and the die's art.
    self->picture_ = decoded.picture;
    const DiceThemeSpec theme = provideUploadPreview(decoded, bytes);
    self->theme_ = theme;
    self->swatch_ = new DiceThemeSwatch(theme, 20, self->size_, true, self.data(), self->atlases_);
    self->swatch_->move(0, 0);
    self->swatch_->show();
    self->update();
}

void DiceUploadPreview::paintEvent(QPaintEvent*) {
    // The swatch lets what lies under it show until its die is at hand: the picture stays until then.
    if (picture_.isNull() || (swatch_ && swatch_->hasAtlas())) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 16, 16);
    painter.setClipPath(clip);
    // Cover the square: the shorter side fills it, the longer is cut at both ends.
    const QSizeF picture = picture_.size();
    // For a view of 160 and a picture of 512 × 384 the larger ratio is 160 / 384, so it is drawn
    // about 213 × 160 and starts near x = -27.
    const double scale = std::max(width() / picture.width(), height() / picture.height());
    const QSizeF drawn = picture * scale;
    const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    painter.drawImage(target, picture_);
}

}  // namespace zt

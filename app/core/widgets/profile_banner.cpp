/*
 * Reduces a url, a directly given image and a pending flag to one content key, and paints what
 * that key stands for. The setters for these store their input and end in contentChanged, which
 * starts a fade when the key differs from the one shown. A url goes through load, which hands its
 * result to take, either at once on a memory hit or later from the stream's settled signal. While
 * a fade runs, paintEvent lays the outgoing content first and the incoming one over it. picture_
 * and failed_ describe the current url and are reset when it changes.
 */
#include "core/widgets/profile_banner.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVariantAnimation>

#include "core/images/app_images.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"

namespace zt {

void FramedBanner::paint(QPainter& painter, const QRectF& box, const QImage& picture,
                         const BannerFraming& framing) {
    if (picture.isNull() || box.isEmpty()) {
        return;
    }
    // The clip and the smoothing hint end with restore, so paintEvent can go on to paint its shade
    // under its own clip.
    painter.save();
    painter.setClipRect(box);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF at = framing.imageRect(box.size(), QSizeF(picture.size())).translated(box.topLeft());
    painter.drawImage(at, picture);
    painter.restore();
}

ProfileBanner::ProfileBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profile-banner"));
    fader_ = new QVariantAnimation(this);
    fader_->setStartValue(0.0);
    fader_->setEndValue(1.0);
    fader_->setDuration(kFadeMs);
    connect(fader_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        fade_ = value.toDouble();
        update();
    });
    // Records the starting key without a fade: fade_ is still 1 and previousKey_ empty, so the
    // first paint draws one layer.
    shownKey_ = contentKey();
}

void ProfileBanner::setUrl(const std::optional<QString>& url) {
    if (url == url_) {
        return;
    }
    url_ = url;
    picture_ = QImage();
    // Cleared before load, which may set it again right away for an address it does not fetch.
    failed_ = false;
    load();
    // Needed even though take calls it too: load can return with no picture, or with failed_ set,
    // without updating the key.
    contentChanged();
}

void ProfileBanner::setPlaceholder(QWidget* placeholder) {
    if (placeholder_) {
        placeholder_->deleteLater();
    }
    placeholder_ = placeholder;
    if (placeholder_) {
        // The banner owns the placeholder from here. Reparenting hides a widget, so contentChanged
        // below has to show it again when the key is "fallback".
        placeholder_->setParent(this);
        placeholder_->setGeometry(rect());
        placeholder_->lower();
    }
    contentChanged();
}

void ProfileBanner::setPending(bool pending) {
    pending_ = pending;
    contentChanged();
}

void ProfileBanner::setFraming(const std::optional<BannerFraming>& framing) {
    framing_ = framing;
    // The picture only moves; a zoom that asks for another size loads that one, the shown picture
    // staying until it arrives.
    if (url_ && !url_->isEmpty() && !failed_ && AppImages::keyOf(provider()) != loadingKey_) {
        load();
    }
    update();
}

void ProfileBanner::setImage(const std::optional<QImage>& image) {
    image_ = image;
    contentChanged();
    if (image_ && !image_->isNull()) {
        Q_EMIT pictureReady(image_->size());
    }
}

// The order of the tests is the precedence. An empty url counts as none, so with pending set it
// gives "pending", while a url that failed gives "fallback" even when pending.
QString ProfileBanner::contentKey() const {
    if (image_ && !image_->isNull()) {
        return QStringLiteral("image");
    }
    const bool hasUrl = url_ && !url_->isEmpty();
    if (hasUrl && !failed_) {
        return QStringLiteral("banner:") + *url_;
    }
    if (!hasUrl && pending_) {
        return QStringLiteral("pending");
    }
    return QStringLiteral("fallback");
}

void ProfileBanner::contentChanged() {
    const QString key = contentKey();
    if (placeholder_) {
        placeholder_->setVisible(key == QStringLiteral("fallback"));
    }
    if (key != shownKey_) {
        previousKey_ = shownKey_;
        previousPicture_ = shownKey_ == QStringLiteral("image") ? QImage() : picture_;
        shownKey_ = key;
        fade_ = 0.0;
        // Starting a running animation does nothing, so it is stopped first to make the new fade
        // begin at 0.
        fader_->stop();
        fader_->start();
    }
    // Repaints even when the key stayed the same, as when one given image replaces another under
    // the key "image".
    update();
}

// The banner image of the url for the asked width × the framing's zoom at the screen's density,
// through the picture caches: the copy the profile warm-up decoded ahead, or any other banner
// showing the same picture at the same size bucket, is shown at once.
image_cache::ProviderPtr ProfileBanner::provider() const {
    // Callers must have checked that url_ holds a value.
    return AppImages::banner(*url_, askedWidth());
}

void ProfileBanner::load() {
    // Raised before the early returns, so clearing the url also outdates a load under way. If url
    // A loads as generation 1 and url B makes it 2, a late answer for A finds 2 and is dropped.
    const int generation = ++*generation_;
    stream_.reset();
    if (!url_ || url_->isEmpty()) {
        return;
    }
    // Only web addresses are fetched: the network layer would also read file: and qrc: addresses,
    // and a banner address comes from the service.
    if (!AppImages::isFetchable(QUrl(*url_))) {
        failed_ = true;
        return;
    }
    loadingKey_ = AppImages::keyOf(provider());
    stream_ = image_cache::resolveImage(provider());
    if (stream_->settledNow()) {
        // A memory hit: in this very paint, without a fade.
        take(*stream_, false);
        return;
    }
    const std::weak_ptr<int> alive = generation_;
    connect(stream_.get(), &image_cache::ImageStream::settled, this, [this, alive, generation] {
        const std::shared_ptr<int> current = alive.lock();
        if (!current || *current != generation || !stream_) {
            return;
        }
        take(*stream_, true);
    });
}

void ProfileBanner::take(const image_cache::ImageStream& stream, bool fade) {
    const QImage picture = stream.ready() && stream.image() && !stream.image()->frames.isEmpty()
                               ? stream.image()->frames.first()
                               : QImage();
    if (picture.isNull()) {
        // Stays set until setUrl gets a different url; setFraming does not retry a failed one.
        failed_ = true;
        picture_ = QImage();
        contentChanged();
        return;
    }
    const bool wasShowing = !picture_.isNull();
    picture_ = picture;
    // Loading and loaded share the key "banner:" + url, so contentChanged would see no change here
    // and the fade is started by hand. A picture replacing one already shown, as after a zoom, is
    // swapped without a fade.
    if (fade && !wasShowing && shownKey_ == contentKey()) {
        // The picture fades in over the loading surface.
        previousKey_ = shownKey_;
        previousPicture_ = QImage();
        fade_ = 0.0;
        fader_->stop();
        fader_->start();
    }
    contentChanged();
    Q_EMIT pictureReady(picture.size());
}

// Takes the key and picture as arguments so that one paint can draw both the outgoing and the
// incoming content.
void ProfileBanner::paintContent(QPainter& painter, const QString& key, const QImage& picture) {
    const ZtTokens tokens = zt(this);
    const QRectF box = rect();
    if (key == QStringLiteral("pending")) {
        painter.fillRect(
            box, tokens.colors.surfaceMuted.isValid() ? tokens.colors.surfaceMuted : tokens.colors.surface);
    } else if (key == QStringLiteral("fallback")) {
        // A placeholder is a child widget and paints itself, so nothing is drawn for it here.
        if (!placeholder_) {
            // Primary into the theme's tertiary (secondary for a theme without one).
            const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(this);
            const QColor end =
                theme && theme->scheme.tertiary.isValid() ? theme->scheme.tertiary : tokens.colors.secondary;
            QLinearGradient gradient(box.topLeft(), box.bottomRight());
            gradient.setColorAt(0, tokens.colors.primary);
            gradient.setColorAt(1, end);
            painter.fillRect(box, gradient);
        }
    } else if (key == QStringLiteral("image")) {
        FramedBanner::paint(painter, box, *image_, framing());
    } else if (!picture.isNull()) {
        FramedBanner::paint(painter, box, picture, framing());
    } else {
        // Loading: the surface box.
        painter.fillRect(
            box, tokens.colors.surfaceMuted.isValid() ? tokens.colors.surfaceMuted : tokens.colors.surface);
    }
}

QSize ProfileBanner::pictureSize() const {
    if (image_ && !image_->isNull()) {
        return image_->size();
    }
    return picture_.size();
}

void ProfileBanner::setTopCornerRadius(double radius) {
    topRadius_ = std::max(0.0, radius);
    applyMask();
    update();
}

void ProfileBanner::applyMask() {
    if (topRadius_ <= 0) {
        clearMask();
        return;
    }
    // The mask also cuts the placeholder, a child the painting cannot clip.
    QPainterPath path;
    const QRectF box = rect();
    // The shape is made taller by the radius so its lower curves fall below the widget: at height
    // 120 and radius 24 it reaches 144, and the intersection cuts it back to 120 with square
    // bottom corners.
    path.addRoundedRect(box.adjusted(0, 0, 0, topRadius_), topRadius_, topRadius_);
    setMask(QRegion(path.toFillPolygon().toPolygon()).intersected(QRegion(rect())));
}

void ProfileBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (topRadius_ > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, topRadius_), topRadius_, topRadius_);
        painter.setClipPath(path);
    }
    if (fade_ < 1.0 && !previousKey_.isEmpty()) {
        paintContent(painter, previousKey_, previousPicture_);
        // The outgoing content stays at full opacity underneath; at fade_ 0.25 the new one covers
        // a quarter of it.
        painter.setOpacity(fade_);
    }
    paintContent(painter, shownKey_, picture_);
    // Full opacity again, so the shade keeps its strength during a fade. Its alpha runs from 13 at
    // the top to 89 at the bottom.
    painter.setOpacity(1.0);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, int(0.05 * 255 + 0.5)));
    shade.setColorAt(1, QColor(0, 0, 0, int(0.35 * 255 + 0.5)));
    painter.fillRect(rect(), shade);
}

void ProfileBanner::resizeEvent(QResizeEvent*) {
    if (placeholder_) {
        placeholder_->setGeometry(rect());
    }
    // The mask is built from rect(), so an old one would cut the banner at its former size.
    applyMask();
}

}  // namespace zt

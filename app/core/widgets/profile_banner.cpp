#include "core/widgets/profile_banner.h"

#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVariantAnimation>

#include "core/theme/zt_tokens.h"

namespace zt {

void FramedBanner::paint(QPainter& painter, const QRectF& box, const QImage& picture,
                         const BannerFraming& framing) {
    if (picture.isNull() || box.isEmpty()) {
        return;
    }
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
    shownKey_ = contentKey();
}

void ProfileBanner::setUrl(const std::optional<QString>& url) {
    if (url == url_) {
        return;
    }
    url_ = url;
    picture_ = QImage();
    failed_ = false;
    load();
    contentChanged();
}

void ProfileBanner::setPlaceholder(QWidget* placeholder) {
    if (placeholder_) {
        placeholder_->deleteLater();
    }
    placeholder_ = placeholder;
    if (placeholder_) {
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
    update();  // the picture only moves
}

void ProfileBanner::setImage(const std::optional<QImage>& image) {
    image_ = image;
    contentChanged();
    if (image_ && !image_->isNull()) {
        Q_EMIT pictureReady(image_->size());
    }
}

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
        fader_->stop();
        fader_->start();
    }
    update();
}

void ProfileBanner::load() {
    const int generation = ++*generation_;
    if (!url_ || url_->isEmpty()) {
        return;
    }
    // Only web addresses are fetched: the network layer would also read file: and qrc: addresses,
    // and a banner address comes from the service.
    const QString scheme = QUrl(*url_).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        failed_ = true;
        return;
    }
    // The picture for the asked width at this screen's density, zoomed.
    const int wanted = int(requestWidth_ * framing().zoom * devicePixelRatioF());
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    QNetworkRequest request{QUrl(*url_)};
    request.setRawHeader("X-Image-Width", QByteArray::number(wanted));
    QNetworkReply* reply = network->get(request);
    const std::weak_ptr<int> alive = generation_;
    QPointer<ProfileBanner> self(this);
    connect(reply, &QNetworkReply::finished, reply, [reply, self, alive, generation] {
        reply->deleteLater();
        const std::shared_ptr<int> current = alive.lock();
        if (!self || !current || *current != generation) {
            return;
        }
        QImage picture;
        if (reply->error() == QNetworkReply::NoError) {
            picture.loadFromData(reply->readAll());
        }
        if (picture.isNull()) {
            self->failed_ = true;
        } else {
            self->picture_ = picture;
        }
        self->contentChanged();
        if (!picture.isNull()) {
            Q_EMIT self->pictureReady(picture.size());
        }
    });
}

void ProfileBanner::paintContent(QPainter& painter, const QString& key, const QImage& picture) {
    const ZtTokens tokens = zt(this);
    const QRectF box = rect();
    if (key == QStringLiteral("pending")) {
        painter.fillRect(
            box, tokens.colors.surfaceMuted.isValid() ? tokens.colors.surfaceMuted : tokens.colors.surface);
    } else if (key == QStringLiteral("fallback")) {
        if (!placeholder_) {
            QLinearGradient gradient(box.topLeft(), box.bottomRight());
            gradient.setColorAt(0, tokens.colors.primary);
            gradient.setColorAt(1, tokens.colors.secondary);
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
        painter.setOpacity(fade_);
    }
    paintContent(painter, shownKey_, picture_);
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
    applyMask();
}

}  // namespace zt

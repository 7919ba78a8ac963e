#include "core/widgets/app_icon_image.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

#include "core/theme/zt_tokens.h"

namespace zt {

AppIconImage::AppIconImage(int side, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), radius_(cornerRadius) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoded beside the rest of the screen's making (the sign-in page's first frame waited for it on
    // this thread), at the ratio of the screen a new window opens on.
    const QScreen* screen = QGuiApplication::primaryScreen();
    earlyPixels_ = qRound(side * (screen ? screen->devicePixelRatio() : 1.0));
    early_ = QtConcurrent::run([pixels = earlyPixels_] { return decodedImage(pixels); });
}

QPixmap AppIconImage::decoded(int pixels) {
    return QPixmap::fromImage(decodedImage(pixels));
}

QImage AppIconImage::decodedImage(int pixels) {
    // Read as the PNG it is, with the reader built into Qt: left to find the format itself, the reader
    // first loads every image plug-in installed to ask each whether it reads "png", which on the first
    // start was the larger part of the sign-in page's first frame. A side the small copy covers is read
    // from it: a sixteenth of the pixels to decode, most of what was left of that frame's icon.
    QImageReader reader(pixels <= kSmallSide ? kSmallAsset : kAsset, "png");
    reader.setAutoDetectImageFormat(false);
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 0 && pixels > 0) {
        reader.setScaledSize(QSize(pixels, qMax(1, qRound(double(full.height()) * pixels / full.width()))));
    }
    return reader.read();
}

void AppIconImage::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    if (pictureDpr_ != dpr) {
        const int pixels = qRound(width() * dpr);
        if (early_.isValid() && earlyPixels_ == pixels) {
            picture_ = QPixmap::fromImage(early_.result());
        } else {
            picture_ = decoded(pixels);
        }
        early_ = {};
        pictureDpr_ = dpr;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    const qreal radius = zt(this).borderRadius(radius_);
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(clip);
    if (picture_.isNull()) {
        painter.fillRect(rect(), zt(this).colors.primaryContainer);
        return;
    }
    painter.drawPixmap(QRectF(rect()), picture_, QRectF(picture_.rect()));
}

}  // namespace zt

/*
 * Passes on the picture store's change signal, so that rows painted without a picture can be
 * painted again, and draws a face from an image or an initial.
 */
#include "features/friends/presentation/people_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "libs/image_cache/image_pipeline.h"

namespace zt {

PeoplePictures::PeoplePictures(QObject* parent) : QObject(parent) {
    connect(&pictures_, &PaintedPictures::changed, this, &PeoplePictures::arrived);
}

PeoplePictures::~PeoplePictures() = default;

QImage PeoplePictures::picture(const QString& url, double size) {
    return pictures_.picture(url, [&] { return AppImages::avatar(url, size); });
}

void paintFace(QPainter& painter, const QRectF& box, const QString& name, const QImage* picture,
               const ZtTokens& tokens) {
    // The saved state keeps the circular clip and render hints from leaking into whatever is
    // painted next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A null pointer and a null image, which picture() gives while loading, both lead to the
    // initial.
    if (picture && !picture->isNull()) {
        QPainterPath clip;
        clip.addEllipse(box);
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, *picture);
    } else {
        _Initial::paint(painter, box, name, box.width() / 2, std::nullopt, tokens);
    }
    painter.restore();
}

}  // namespace zt

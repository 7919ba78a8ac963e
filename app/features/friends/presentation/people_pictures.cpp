#include "features/friends/presentation/people_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "libs/image_cache/image_pipeline.h"

namespace zt {

PeoplePictures::PeoplePictures(QObject* parent) : QObject(parent) {}

PeoplePictures::~PeoplePictures() = default;

const QImage* PeoplePictures::picture(const QString& url, double size) {
    if (url.isEmpty() || failed_.contains(url) || !AppImages::isFetchable(QUrl(url))) {
        return nullptr;
    }
    const QString key = url + QLatin1Char('@') + QString::number(int(size));
    if (const auto it = pictures_.constFind(key); it != pictures_.cend()) {
        return &*it;
    }
    if (streams_.contains(key)) {
        return nullptr;
    }
    std::shared_ptr<image_cache::ImageStream> stream =
        image_cache::resolveImage(AppImages::avatar(url, size));
    if (stream->ready() && stream->image() && !stream->image()->frames.isEmpty()) {
        return &*pictures_.insert(key, stream->image()->frames.first());
    }
    streams_.insert(key, stream);
    connect(stream.get(), &image_cache::ImageStream::settled, this, [this, key, url] {
        const std::shared_ptr<image_cache::ImageStream> done = streams_.take(key);
        if (done && done->ready() && done->image() && !done->image()->frames.isEmpty()) {
            pictures_.insert(key, done->image()->frames.first());
        } else {
            failed_.insert(url);
        }
        Q_EMIT arrived(url);
    });
    if (stream->settledNow()) {
        Q_EMIT stream->settled();
    }
    return nullptr;
}

void paintFace(QPainter& painter, const QRectF& box, const QString& name, const QImage* picture,
               const ZtTokens& tokens) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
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

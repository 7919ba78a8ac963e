/*
 * Paints a picture held in memory and leads the user through choosing one. Choosing runs in order:
 * pick, confirm, then crop unless the picture is animated. Every step can take as long as the user
 * likes, so the widget that asked is watched and the result is dropped if it has gone.
 */
#include "features/character/presentation/widgets/local_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/app_lock/app_lock.h"
#include "core/images/picked_images.h"
#include "core/images/picture_picker.h"
#include "core/utils/animated_picture.h"

namespace zt {

LocalPicture::LocalPicture(QImage image, bool round, QWidget* parent)
    : QWidget(parent), image_(std::move(image)), round_(round) {}

void LocalPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (round_) {
        QPainterPath clip;
        clip.addEllipse(box);
        p.setClipPath(clip);
    }
    // Fills the box and lets the overhang be cut off. A 400 x 200 picture in a 100 x 100 box
    // becomes 200 x 100 and is drawn from x = -50 to 150, so its middle shows.
    const QSizeF scaled = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image_);
}

QCoro::Task<std::optional<PickedFile>> pickPictureInsideLockPause(QWidget* context) {
    // The guard is copied into the callback, so a widget destroyed before the picker starts
    // arrives there as null and not as a dangling pointer.
    const QPointer<QWidget> guard(context);
    QCoro::Task<std::optional<PickedFile>> picked = AppLock::trip([guard] { return pickPicture(guard); });
    co_return co_await std::move(picked);
}

QCoro::Task<std::optional<ReadyPicture>> pickReadyPicture(QWidget* context, PictureSource pick,
                                                          std::optional<QString> croppedMimeType) {
    const QPointer<QWidget> self(context);
    std::optional<PickedFile> file;
    if (pick) {
        QCoro::Task<std::optional<PickedFile>> picking = pick(context);
        file = co_await std::move(picking);
    } else {
        QCoro::Task<std::optional<PickedFile>> picking = pickPictureInsideLockPause(context);
        file = co_await std::move(picking);
    }
    // An abandoned pick and a vanished widget end the same way. This check must stay ahead of the
    // next use of context, which is a raw pointer.
    if (!file || !self) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ConfirmedPicture>> confirming = confirmPickedPicture(context, *file);
    const std::optional<ConfirmedPicture> confirmed = co_await std::move(confirming);
    if (!confirmed || !self) {
        co_return std::nullopt;
    }
    if (confirmed->animated) {
        // An animated picture is taken exactly as picked: the crop would keep one frame.
        co_return ReadyPicture{confirmed->file, confirmed->mimeType, true};
    }
    QCoro::Task<PickedFile> cropping = cropIfSupported(confirmed->file, {}, std::move(croppedMimeType));
    PickedFile cropped = co_await std::move(cropping);
    if (!self) {
        co_return std::nullopt;
    }
    // The cropped file's own type wins, as cropping may change the format; the confirmed type is
    // used when it has none.
    const QString type = cropped.mimeType().value_or(confirmed->mimeType);
    co_return ReadyPicture{std::move(cropped), type, false};
}

}  // namespace zt

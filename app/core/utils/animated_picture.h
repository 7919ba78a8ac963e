#pragma once
// What a picked picture really is (by its bytes, not its name) and whether it moves, and the price
// prompt for an animated one: still pictures are free, an animated picture costs credits once.
//
//     std::optional<ConfirmedPicture> picked = co_await confirmPickedPicture(this, file);
//     if (!picked) co_return;                       // declined, or not enough credits
//     upload(picked->file, picked->mimeType);       // a 402 there: AnimatedPictureCreditsException
//
// The byte tests never read past the end (a test that would is false) and count GIF frames only up
// to two, so a long GIF is not walked to its end.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

#include "core/errors/picture_exceptions.h"  // AnimatedPictureCreditsException, raised on a 402
#include "core/utils/picked_file.h"

class QWidget;

namespace zt {

// "image/gif", "image/webp", "image/png", "image/jpeg", or none.
std::optional<QString> sniffPictureType(const QByteArray& bytes);
// An animated GIF (two frames or more), WebP (the extended header's animation flag) or PNG (an
// animation chunk before the image data).
bool isAnimatedPicture(const QByteArray& bytes);

struct InspectedPicture {
    bool animated = false;
    std::optional<QString> mimeType;
};
QCoro::Task<InspectedPicture> inspectPicture(PickedFile file);

struct ConfirmedPicture {
    bool animated = false;
    PickedFile file;  // the same file, carrying `mimeType`
    QString mimeType;
};
// None when the user declined the price (or the context went away).
QCoro::Task<std::optional<ConfirmedPicture>> confirmPickedPicture(QWidget* context, PickedFile file);
// True when the user accepts the price and has (or gets) enough credits.
QCoro::Task<bool> confirmAnimatedPicture(QWidget* context);

}  // namespace zt

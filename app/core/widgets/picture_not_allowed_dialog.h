#pragma once
// The one dialog that tells the user the service's moderation refused an uploaded picture (422
// "picture_not_allowed"): profile pictures, character avatars, banners and channel backgrounds.
// Completes when it is closed, by its button or by a tap beside it.
//
//     co_await showPictureNotAllowedDialog(this);

#include <qcoro/qcorotask.h>

class QWidget;

namespace zt {

class AppAlertDialog;

// The dialog itself (key "picture-not-allowed").
AppAlertDialog* makePictureNotAllowedDialog(QWidget* context);
QCoro::Task<void> showPictureNotAllowedDialog(QWidget* context);

}  // namespace zt

#pragma once
// A character's picture while it is still on this computer: the view that shows it before it is
// uploaded, and the steps from the picker to a file ready to use.
//
//     auto* face = new LocalPicture(image, true);                 // a circle of the widget's size
//     std::optional<ReadyPicture> ready = co_await pickReadyPicture(this, sources.pickImage);
//     if (ready) upload(ready->file, ready->mimeType);
//
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/utils/picked_file.h"

namespace zt {

// A decoded picture: a circle of the widget's size, or a box filled by cover.
class LocalPicture : public QWidget {
public:
    LocalPicture(QImage image, bool round, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    bool round_;
};

using PictureSource = std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* context)>;

// The platform's picker over `context`, inside the app lock's pause.
QCoro::Task<std::optional<PickedFile>> pickPictureInsideLockPause(QWidget* context);

struct ReadyPicture {
    PickedFile file;
    QString mimeType;  // by its bytes
    bool animated = false;
};
// One picture from `pick` (none: `pickPictureInsideLockPause`), its price asked when it moves, then an
// animated one as picked and any other through the crop step (into `croppedMimeType` when given).
// None when the user cancelled or declined, or `context` went away meanwhile; a failure of a step
// is thrown.
QCoro::Task<std::optional<ReadyPicture>> pickReadyPicture(
    QWidget* context, PictureSource pick, std::optional<QString> croppedMimeType = std::nullopt);

}  // namespace zt

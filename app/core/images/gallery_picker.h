#pragma once
// The platform's gallery picker for pictures that go to the service: several files at once up to a
// limit, each scaled to fit a box and written as JPEG, so what is uploaded as "image/jpeg" is JPEG.
//
//     GalleryPick pick{.limit = freePlaces, .maxWidth = 1080, .maxHeight = 1920};
//     QList<PickedFile> files = co_await picker.pickImages(this, pick);   // empty when cancelled
//
// Screens take a GalleryPicker* (tests give their own); null means the desktop one. The desktop one
// shows the system's file dialog (window-modal over the context), keeps at most `limit` of the chosen
// files in their order, and converts them on a worker thread; a file that does not decode as a picture
// fails the pick. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QSize>

#include "core/utils/picked_file.h"

class QWidget;

namespace zt {

struct GalleryPick {
    int limit = 1;  // at least 1 is asked of the dialog; more than this many are never kept
    int maxWidth = 1080;
    int maxHeight = 1920;
    int quality = 85;
};

class GalleryPicker {
public:
    virtual ~GalleryPicker();
    // The pictures picked (none when cancelled or the context went away). Throws when a file cannot be
    // read or decoded.
    virtual QCoro::Task<QList<PickedFile>> pickImages(QWidget* context, GalleryPick pick) = 0;

    // The system file dialog.
    static GalleryPicker& desktop();
    // `picker`, or the desktop one when null.
    static GalleryPicker& orDesktop(GalleryPicker* picker) { return picker ? *picker : desktop(); }
};

// The picture scaled down (never up) to fit `box`, keeping its shape, as JPEG at `quality`; throws
// zt::Exception when the bytes are not a picture.
QByteArray fitAsJpeg(const QByteArray& bytes, QSize box, int quality);

}  // namespace zt

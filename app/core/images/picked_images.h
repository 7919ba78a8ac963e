#pragma once
// Pictures the user picked, before they are previewed or uploaded: the picker's result turned into a
// PickedFile, a preview source over it, the scaling and cropping hooks (this platform changes
// nothing) and the centre-square crop of picture bytes.
//
//     std::optional<PickedFile> file = xFileFromPicked(result);
//     auto preview = new InstantImage(pickedImageProvider(*file), options, parent);
//     QByteArray square = squareFromCentre(file->readAsBytes());

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "core/utils/picked_file.h"
#include "libs/image_cache/image_pipeline.h"

namespace zt {

// What the file picker hands back.
struct FilePickerResult {
    QString name;
    std::optional<QString> path;
    std::optional<QByteArray> bytes;
    qint64 size = 0;
};

// With a path, the file at the path (bytes ignored); with bytes only, the bytes typed by the name and
// their leading bytes, with the reported size; with neither, none.
std::optional<PickedFile> xFileFromPicked(const FilePickerResult& result);
// A picture source that reads the picked file (not kept in the memory cache).
image_cache::ProviderPtr pickedImageProvider(const PickedFile& file);
QCoro::Task<PickedFile> scaleDownPicked(PickedFile file);
QCoro::Task<PickedFile> cropIfSupported(PickedFile file, std::function<void()> settings = {},
                                        std::optional<QString> croppedMimeType = std::nullopt);
// The largest square around the centre (left and top rounded down), as PNG when the picture has
// transparency, else as JPEG at quality 90; the input unchanged when it does not decode or is square.
QByteArray squareFromCentre(const QByteArray& bytes);

}  // namespace zt

#pragma once
// What the composer may offer to bring media in on this platform, and the type rules of picked files.
//
//     const ComposerMedia media = ComposerMedia::here();     // files, no camera, on the desktop
//     const QString label = ComposerMedia::libraryLabel(l10n, media.library, /*forMenu=*/true);
//     const bool video = co_await isPickedVideo(file);
//
// Type rules (they decide the limits and the content type of an upload):
// - "File": the attachment table's type for the extension, else the standard type of the name, else
//   "application/octet-stream".
// - A picture from the library goes up with its real type (extension, else its first bytes), and as
//   "image/jpeg" only when neither tells: nothing re-encodes pictures here.
// - A video is told by its own type, its name, its path, else its first 32 bytes.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/utils/picked_file.h"
#include "features/chat/domain/attachment.h"

namespace zt {

class AppLocalizations;

enum class ComposerLibrary { photos, gallery, files };
enum class ComposerCamera { picker, system, app };

struct ComposerMedia {
    ComposerLibrary library = ComposerLibrary::files;
    bool hasCamera = false;
    ComposerCamera cameraKind = ComposerCamera::picker;

    // This platform: the library is the file dialog, there is no camera.
    static ComposerMedia here();
    static QString libraryLabel(const AppLocalizations& l10n, ComposerLibrary library, bool forMenu);
};

// The type a header of at least a few bytes shows (pictures, MP4/QuickTime, WebM/Matroska, AVI, WAV,
// PDF, zip), or none.
std::optional<QString> sniffMediaType(const QByteArray& head);
// The type of a name by its extension through the system's type table, or none.
std::optional<QString> mimeTypeOfName(const QString& name);

// The "File" entry's MIME type for a chosen file name.
QString pickedFileMimeType(const QString& name);
// A library picture's type: extension, else the first bytes, else "image/jpeg".
QString libraryPictureMimeType(const PickedFile& file);
// Whether a picked item is a video (its type, name, path, else its first 32 bytes).
QCoro::Task<bool> isPickedVideo(PickedFile file);

// The text for a refused attachment; empty for AttachmentOk.
QString attachmentProblem(const AppLocalizations& l10n, const AttachmentCheck& check);
QString attachmentKindLabel(const AppLocalizations& l10n, AttachmentKind kind);

}  // namespace zt

/*
 * Decides which media entries the composer offers and which MIME type a picked file gets. The type
 * helpers form a chain from cheap to costly: a known type or file extension is tried before the
 * first bytes are read from the file. Sniffing works on a byte array alone, while the file-based
 * functions fetch that array through one helper that turns a failed read into empty data. The
 * label functions turn attachment kinds and refusals into localized text.
 */
#include "features/chat/presentation/widgets/composer_media.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include "core/utils/animated_picture.h"
#include "l10n/app_localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

ComposerMedia ComposerMedia::here() {
    return ComposerMedia{ComposerLibrary::files, false, ComposerCamera::picker};
}

QString ComposerMedia::libraryLabel(const AppLocalizations& l10n, ComposerLibrary library, bool forMenu) {
    switch (library) {
        case ComposerLibrary::photos:
            return l10n.composerLibraryPhotos();
        case ComposerLibrary::gallery:
            return l10n.composerLibraryGallery();
        case ComposerLibrary::files:
            return forMenu ? l10n.composerPhotosAndVideos() : l10n.photo();
    }
    // Reached only by a value outside the enum, as the switch covers its three members.
    return l10n.photo();
}

// Pictures are tried first, so a container the picture check recognises isn't taken for a video
// below.
std::optional<QString> sniffMediaType(const QByteArray& head) {
    if (std::optional<QString> picture = sniffPictureType(head)) {
        return picture;
    }
    // An MP4-family file starts with a four-byte box size, then "ftyp", then the four-byte major
    // brand, hence the minimum of 12 bytes.
    if (head.size() >= 12 && head.mid(4, 4) == "ftyp") {
        const QByteArray brand = head.mid(8, 4);
        // Brands are padded to four characters, so the two spaces belong to the comparison.
        if (brand == "qt  ") {
            return u"video/quicktime"_s;
        }
        if (brand.startsWith("M4A")) {
            return u"audio/mp4"_s;
        }
        return u"video/mp4"_s;
    }
    // This is the EBML signature, which Matroska shares with WebM, so both get the WebM type.
    if (head.startsWith("\x1A\x45\xDF\xA3")) {
        return u"video/webm"_s;
    }
    // The form name sits at offset 8, after "RIFF" and a four-byte size. Other forms fall through
    // and end as no type.
    if (head.size() >= 12 && head.startsWith("RIFF")) {
        const QByteArray form = head.mid(8, 4);
        if (form == "AVI ") {
            return u"video/x-msvideo"_s;
        }
        if (form == "WAVE") {
            return u"audio/wav"_s;
        }
    }
    if (head.startsWith("%PDF")) {
        return u"application/pdf"_s;
    }
    // Formats built on zip, such as DOCX, begin the same way and are reported as plain zip.
    if (head.startsWith("PK\x03\x04")) {
        return u"application/zip"_s;
    }
    return std::nullopt;
}

std::optional<QString> mimeTypeOfName(const QString& name) {
    if (QFileInfo(name).suffix().isEmpty()) {
        return std::nullopt;
    }
    // Matching by extension never opens the file, so a bare name is enough. The database's default
    // type means nothing matched and is turned into none.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) {
        return std::nullopt;
    }
    return type.name();
}

QString pickedFileMimeType(const QString& name) {
    if (std::optional<QString> listed = AttachmentLimits::mimeForExtension(QFileInfo(name).suffix())) {
        return *listed;
    }
    return mimeTypeOfName(name).value_or(u"application/octet-stream"_s);
}

namespace {

QByteArray headOf(const PickedFile& file, qint64 bytes) {
    try {
        const std::unique_ptr<QIODevice> device = file.openRead();
        return device->read(bytes);
    } catch (...) {
        // Empty data matches no signature, so callers go on to their own fallback instead of
        // failing.
        return {};
    }
}

}  // namespace

QString libraryPictureMimeType(const PickedFile& file) {
    const QString suffix = QFileInfo(file.name()).suffix();
    // The table may list a non-image type for the suffix; that is passed over and the bytes
    // decide.
    if (std::optional<QString> listed = AttachmentLimits::mimeForExtension(suffix);
        listed && listed->startsWith(u"image/"_s)) {
        return *listed;
    }
    if (std::optional<QString> sniffed = sniffPictureType(headOf(file, 32))) {
        return *sniffed;
    }
    return u"image/jpeg"_s;
}

// The file is taken by value, so the coroutine holds its own copy.
QCoro::Task<bool> isPickedVideo(PickedFile file) {
    std::optional<QString> type = file.mimeType();
    // An empty type counts as missing. Otherwise the first answer stands: a file declared
    // image/png is not a video, whatever its name says.
    if (!type || type->isEmpty()) {
        type = mimeTypeOfName(file.name());
    }
    if (!type && !file.path().isEmpty()) {
        type = mimeTypeOfName(file.path());
    }
    if (!type) {
        type = sniffMediaType(headOf(file, 32));
    }
    co_return type && type->startsWith(u"video/"_s);
}

QString attachmentKindLabel(const AppLocalizations& l10n, AttachmentKind kind) {
    switch (kind) {
        case AttachmentKind::image:
            return l10n.attachmentKindImages();
        case AttachmentKind::gif:
            return l10n.attachmentKindGifs();
        case AttachmentKind::pdf:
            return l10n.attachmentKindPdfs();
        case AttachmentKind::document:
            return l10n.attachmentKindDocuments();
        case AttachmentKind::text:
            return l10n.attachmentKindText();
        case AttachmentKind::archive:
            return l10n.attachmentKindArchives();
        case AttachmentKind::voice:
            return l10n.attachmentKindVoice();
        case AttachmentKind::video:
            return l10n.attachmentKindVideos();
    }
    return {};
}

QString attachmentProblem(const AppLocalizations& l10n, const AttachmentCheck& check) {
    if (std::holds_alternative<AttachmentEmpty>(check)) {
        return l10n.attachmentEmpty();
    }
    if (std::holds_alternative<AttachmentUnsupported>(check)) {
        return l10n.attachmentUnsupported();
    }
    if (const auto* large = std::get_if<AttachmentTooLarge>(&check)) {
        return l10n.attachmentTooLargeFor(attachmentKindLabel(l10n, large->kind),
                                          AttachmentLimits::formatBytes(large->limit),
                                          AttachmentLimits::formatBytes(large->size));
    }
    // Reached by an accepted attachment, so an empty text means there is no problem to show.
    return {};
}

}  // namespace zt

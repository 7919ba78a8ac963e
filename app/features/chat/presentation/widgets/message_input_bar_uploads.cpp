// The composer's uploads: the checks before any request, the slot and the transfer, the pending
// previews, the one-attachment send, and the pickers that end in them.

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_lock/app_lock.h"
#include "core/errors/app_exception.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/services/chat_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/theme/theme_scope.h"
#include "core/utils/file_utils.h"
#include "core/utils/keyboard_reconciler.h"
#include "core/widgets/glyphs.h"
#include "features/chat/pictures/chat_picture_flow.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/widgets/composer_media.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"

Q_LOGGING_CATEGORY(lcComposerUploads, "zt.chat.composer")

using namespace Qt::Literals::StringLiterals;

namespace zt {

// Each closure holds the service through a QPointer, so the bundle may outlive it: the guard is
// tested when a call starts, and a request then throws while the cached lookup gives nullopt. The
// two transfer closures capture nothing, since they go straight to FileUtils with the address they
// are given.
ComposerServices ComposerServices::over(ChatService& chats) {
    const QPointer<ChatService> service(&chats);
    ComposerServices services;
    services.uploadSlot = [service](QString chatId, qint64 size,
                                    QString mimeType) -> QCoro::Task<ChatImageUploadInfo> {
        if (!service) {
            throw Exception(u"Failed to get attachment upload URL: the chat service is gone"_s);
        }
        QCoro::Task<ChatImageUploadInfo> asked =
            service->getMessageAttachmentUploadUrl(std::move(chatId), size, std::move(mimeType));
        ChatImageUploadInfo slot = co_await std::move(asked);
        co_return slot;
    };
    services.transfer = [](QString url, PickedFile file, QString mimeType) -> QCoro::Task<void> {
        QCoro::Task<void> put = FileUtils::uploadToUrl(std::move(url), std::move(file), std::move(mimeType));
        co_await std::move(put);
    };
    services.transferStreamed = [](QString url, PickedFile file, QString mimeType,
                                   QNetworkAccessManager* client, qint64 length,
                                   Progress onProgress) -> QCoro::Task<void> {
        QCoro::Task<void> put = FileUtils::uploadStreamed(
            std::move(url), std::move(file), std::move(mimeType), client, length, std::move(onProgress));
        co_await std::move(put);
    };
    services.freshParticipants = [service](QString chatId) -> QCoro::Task<QList<ChatParticipant>> {
        if (!service) {
            throw Exception(u"Failed to load chat participants: the chat service is gone"_s);
        }
        QCoro::Task<QList<ChatParticipant>> asked = service->getChatParticipantsFull(std::move(chatId), true);
        QList<ChatParticipant> participants = co_await std::move(asked);
        co_return participants;
    };
    // The synchronous lookup reports a service that is gone as nullopt instead of throwing, so its
    // caller needs no try block around it.
    services.cachedParticipants = [service](QString chatId) -> std::optional<QList<ChatParticipant>> {
        if (!service) {
            return std::nullopt;
        }
        return service->getCachedParticipantsSync(chatId);
    };
    services.saveAiContext = [service](QString chatId, std::optional<QString> notes) -> QCoro::Task<void> {
        if (!service) {
            throw Exception(u"Failed to update AI context: the chat service is gone"_s);
        }
        QCoro::Task<void> put = service->updateAiContext(std::move(chatId), std::move(notes));
        co_await std::move(put);
    };
    return services;
}

void MessageInputBarState::setUploading(bool uploading) {
    if (uploading_ != uploading) {
        uploading_ = uploading;
        refreshButtons();
    }
}

// Checks the file, asks for a slot, sends the bytes to it and builds the attachment from the
// slot's id and address. Every failure comes back as nullopt, with the error already shown if the
// bar still exists, so callers report nothing themselves. The result is returned even when the bar
// was destroyed during the wait, so they must test that on their own.
QCoro::Task<std::optional<Attachment>> MessageInputBarState::uploadAttachment(
    PickedFile file, std::optional<QString> name, QString mimeType, AttachmentType type,
    std::optional<qint64> durationMs, std::optional<QList<int>> waveform) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // Copied before the first wait, because the handlers below may run after the bar is gone and
    // could no longer look up its language.
    const QString failedText = l10n.attachmentUploadFailed();
    const QPointer<MessageInputBarState> self(this);
    qint64 length = 0;
    // Reading the length has its own handler: a file that cannot be read is a failed pick, not a
    // failed upload. The uploading flag is not set yet, so an early return here has nothing to
    // reset.
    try {
        length = file.length();
    } catch (...) {
        qCWarning(lcComposerUploads).noquote()
            << u"⚠️ Could not read attachment: "_s + caughtFailureText();
        showError(l10n.attachmentPickFailed());
        co_return std::nullopt;
    }
    // The limit is tested on the same length that is later announced for the slot and stored as
    // fileSize, and a refusal costs no request.
    const AttachmentCheck check = AttachmentLimits::check(mimeType, length);
    if (!std::holds_alternative<AttachmentOk>(check)) {
        showError(attachmentProblem(l10n, check));
        co_return std::nullopt;
    }
    setUploading(true);
    // Both outcomes are collected here and acted on after the try block, so that success and
    // failure pass through the same place where the uploading flag is cleared.
    std::optional<QString> problem;
    std::optional<Attachment> made;
    try {
        // An empty std::function would throw std::bad_function_call when called; this check gives
        // the log a readable reason. The user sees the general upload text.
        if (!context_.services.uploadSlot || !context_.services.transfer) {
            throw Exception(u"Attachment uploads are not available here"_s);
        }
        QCoro::Task<ChatImageUploadInfo> asking =
            context_.services.uploadSlot(view_.chatId, length, mimeType);
        const ChatImageUploadInfo slot = co_await std::move(asking);
        // The file is passed as a copy because its name may still be needed once the transfer has
        // finished.
        QCoro::Task<void> sending = context_.services.transfer(slot.uploadUrl, file, mimeType);
        co_await std::move(sending);
        Attachment attachment;
        attachment.id = slot.imageId;
        attachment.url = slot.cdnUrl;
        attachment.type = type;
        // A missing name and an empty one both fall back to the file's own: with name "" and a
        // file called notes.pdf, the attachment is called notes.pdf.
        attachment.fileName = name && !name->isEmpty() ? *name : file.name();
        attachment.fileSize = length;
        attachment.durationMs = durationMs;
        attachment.waveform = waveform;
        made = attachment;
    } catch (const AttachmentRejectedException& refused) {
        // A rejection carries its own words for the user. The trimming is just for the test: a
        // message of two spaces counts as blank and gives the general text, while any other is
        // shown as it came.
        problem = refused.message().trimmed().isEmpty() ? failedText : refused.message();
    } catch (...) {
        // The failure text may quote the upload address, so it goes through withoutQueries before
        // it is logged. The user gets the general text instead of these details.
        qCWarning(lcComposerUploads).noquote()
            << u"⚠️ Attachment upload failed: "_s + FileUtils::withoutQueries(caughtFailureText());
        problem = failedText;
    }
    // The bar may have been destroyed while the slot or the transfer was awaited; its flag and its
    // error display are touched here only if it still exists.
    if (self) {
        setUploading(false);
        if (problem) {
            showError(*problem);
        }
    }
    co_return made;
}

// Adds one finished upload to the pending list, and leaves the list as it is when uploadAttachment
// gives nullopt or the bar has gone.
QCoro::Task<> MessageInputBarState::uploadFile(PickedFile file, QString mimeType, AttachmentType type,
                                               std::optional<QString> fileName) {
    const QPointer<MessageInputBarState> self(this);
    QCoro::Task<std::optional<Attachment>> upload =
        uploadAttachment(std::move(file), std::move(fileName), std::move(mimeType), type);
    const std::optional<Attachment> attachment = co_await std::move(upload);
    if (attachment && self) {
        // The list is read after the wait, not before it, so attachments added or removed during
        // the upload are not undone by an older copy.
        QList<Attachment> pending = attachments_;
        pending.append(*attachment);
        setAttachments(std::move(pending));
    }
}

// Looks the attachment up by value, so a caller needs no position that could have shifted. If two
// entries are equal the first one goes; if none matches, for instance on a second click, nothing
// changes.
void MessageInputBarState::removeAttachment(const Attachment& attachment) {
    QList<Attachment> pending = attachments_;
    const qsizetype at = pending.indexOf(attachment);
    if (at >= 0) {
        pending.removeAt(at);
        setAttachments(std::move(pending));
    }
}

// Sends this one attachment at once with an empty text. The pending list is neither sent nor
// cleared here, so what the user has already gathered stays in the composer. The onSend callback
// runs before the sent signal, after the composer has been given the message.
void MessageInputBarState::sendWithAttachment(const Attachment& attachment) {
    context_.composer->send({attachment}, view_.chatId, QString(), speaker(), {});
    if (view_.onSend) {
        view_.onSend();
    }
    Q_EMIT sent();
}

namespace {

// One pending attachment: the picture itself for an image, else a file icon; a remove button on its
// top-right corner.
class AttachmentTile : public QWidget {
public:
    // The tile is 88 wide for a picture of 80: the 8 px left over on the right are the gap between
    // neighbours, since the row's layout has no spacing. An image without an address gets no
    // picture widget and stays with the placeholder glyph.
    AttachmentTile(const Attachment& attachment, QColor fill, QColor primary, double radius, QWidget* parent)
        : QWidget(parent), attachment_(attachment), fill_(fill), primary_(primary), radius_(radius) {
        setFixedSize(88, 80);
        if (attachment.type == AttachmentType::image && !attachment.url.isEmpty()) {
            // The picture is requested in device pixels, rounded up so it is not too small for its
            // box: at a ratio of 1.5 that is 120, and at 1.33 it is 106.4, so 107.
            const int physical = int(std::ceil(80 * devicePixelRatioF()));
            image_ = new InstantImage(AppImages::attachment(attachment.url, physical), this);
            image_->setGeometry(0, 0, 80, 80);
            image_->setAttribute(Qt::WA_TransparentForMouseEvents);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, 80, 80), radius, radius);
            image_->setClipPath(clip);
        }
    }

    const Attachment& attachment() const { return attachment_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, 80, 80), radius_, radius_);
        painter.fillPath(path, fill_);
        // Both glyphs are centred in the 80 px square: 26 + 28 / 2 and 28 + 24 / 2 are both 40.
        // The image glyph stands in for as long as there is no picture to show.
        if (attachment_.type != AttachmentType::image) {
            paintGlyph(painter, Glyph::description, QRectF(26, 26, 28, 28), primary_);
        } else if (image_ == nullptr || !image_->hasPicture()) {
            paintGlyph(painter, Glyph::imageOutline, QRectF(28, 28, 24, 24), primary_);
        }
    }

private:
    Attachment attachment_;
    QColor fill_;
    QColor primary_;
    double radius_;
    InstantImage* image_ = nullptr;
};

}  // namespace

// Builds the strip anew from attachments_ instead of patching it, so it needs no record of which
// tile belongs to which entry.
void MessageInputBarState::rebuildPreviews() {
    if (previews_ == nullptr) {
        return;
    }
    // The old layout must go first, as a widget that already has a layout does not accept another.
    // Deleting it leaves the child widgets alive, so they are dealt with separately below.
    delete previews_->layout();
    // One of these children may hold the remove button whose click is still being handled, so they
    // are hidden now and deleted once control is back in the event loop.
    for (QWidget* child : previews_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // While recording the strip is hidden but attachments_ is kept, so a rebuild after the
    // recording brings the same tiles back.
    if (attachments_.isEmpty() || recording_) {
        previews_->hide();
        return;
    }
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(this);
    const ColorScheme& scheme = theme->scheme;
    const QColor fill =
        scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
    const double radius = theme->tokensOrFallback().borderRadius(8);

    auto* outer = new QVBoxLayout(previews_);
    outer->setContentsMargins(8, 6, 0, 8);
    auto* scroll = new QScrollArea(previews_);
    scroll->setObjectName(u"composer-attachments-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(80);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it together with its tiles.
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    for (const Attachment& attachment : std::as_const(attachments_)) {
        auto* tile = new AttachmentTile(attachment, fill, scheme.primary, radius, strip);
        tile->setObjectName(u"composer-attachment-"_s + attachment.id);
        auto* remove = new QToolButton(tile);
        remove->setObjectName(u"composer-attachment-remove"_s);
        followAccessibleName(remove, &AppLocalizations::remove);
        followToolTip(remove, &AppLocalizations::remove);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFixedSize(24, 24);
        remove->setIconSize(QSize(16, 16));
        remove->setIcon(glyphIcon(Glyph::clear, Qt::white, 16));
        // The 2 px margin leaves a disc of 24 - 2 * 2 = 20 px, so a radius of 10 makes it a full
        // circle while the clickable area stays 24 px wide.
        remove->setStyleSheet(
            u"QToolButton { background: rgba(0, 0, 0, 138); border: none; border-radius: 10px; "
            "margin: 2px; }"_s);
        // An x of 56 puts the button's right edge on the picture's edge at 80, not in the gap
        // beside it.
        remove->move(80 - 24, 0);
        // The click handler keeps its own copy, because the loop's reference points into a list
        // that may have been replaced by the time of the click.
        const Attachment held = attachment;
        connect(remove, &QToolButton::clicked, this, [this, held] { removeAttachment(held); });
        line->addWidget(tile);
    }
    // The resizable scroll area widens the strip to at least the viewport; the stretch takes up
    // that spare width, so a few tiles stay together at the leading edge.
    line->addStretch(1);
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    previews_->show();
}

// The wait comes after the focus is released, so the picker opens on a bar that has already let go
// of it. The bar may be destroyed during the wait, so callers must check it before going on.
QCoro::Task<> MessageInputBarState::beforeSystemPicker() {
    KeyboardReconciler::releaseFocus(this);
    QCoro::Task<> wait = async::sleep(clock_, 100);
    co_await std::move(wait);
}

namespace {

// Gives nullopt when the dialog is cancelled, which shows as an empty path. The context is guarded
// because the trip may run its closure after the widget is gone; the dialog then opens without a
// parent.
QCoro::Task<std::optional<PickedFile>> systemFileDialog(QWidget* context, bool media) {
    const QPointer<QWidget> guard(context);
    std::optional<PickedFile> picked;
    QCoro::Task<QString> dialog = AppLock::trip([guard, media]() -> QCoro::Task<QString> {
        // With media false the filter is empty and files of every kind are listed. The media
        // filter just narrows the view by suffix; whether the pick is a video is decided
        // afterwards in pickFromLibrary.
        const QString filter =
            media ? u"Images and videos (*.png *.jpg *.jpeg *.gif *.webp *.mp4 *.m4v *.mov *.webm)"_s
                  : QString();
        const QString path =
            QFileDialog::getOpenFileName(guard ? guard->window() : nullptr, QString(), QString(), filter);
        co_return path;
    });
    const QString path = co_await std::move(dialog);
    if (!path.isEmpty()) {
        picked = PickedFile(path);
    }
    co_return picked;
}

}  // namespace

// A picker set in the context replaces the system dialog and receives the same media flag. The bar
// is checked after the wait, before context_ is read; a bar that is gone gives nullopt, just like
// a cancelled dialog.
QCoro::Task<std::optional<PickedFile>> MessageInputBarState::askForFile(bool media) {
    const QPointer<MessageInputBarState> self(this);
    QCoro::Task<> release = beforeSystemPicker();
    co_await std::move(release);
    if (!self) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<PickedFile>> asked =
        context_.pickFile ? context_.pickFile(this, media) : systemFileDialog(this, media);
    const std::optional<PickedFile> picked = co_await std::move(asked);
    co_return picked;
}

// Chooses the route by the type derived from the name: video/ goes to sendPickedVideo, audio/ is
// uploaded as audio and the rest as a plain file. A picture typed image/png therefore becomes a
// file here, while pickFromLibrary sends it as an image.
QCoro::Task<> MessageInputBarState::pickFile() {
    const QPointer<MessageInputBarState> self(this);
    try {
        QCoro::Task<std::optional<PickedFile>> asking = askForFile(false);
        const std::optional<PickedFile> picked = co_await std::move(asking);
        if (!picked || !self) {
            co_return;
        }
        const QString name = picked->name();
        const QString mimeType = pickedFileMimeType(name);
        if (mimeType.startsWith(u"video/"_s)) {
            QCoro::Task<> video = sendPickedVideo(*picked);
            co_await std::move(video);
            co_return;
        }
        const AttachmentType type =
            mimeType.startsWith(u"audio/"_s) ? AttachmentType::audio : AttachmentType::file;
        QCoro::Task<> upload = uploadFile(*picked, mimeType, type, name);
        co_await std::move(upload);
    } catch (...) {
        // Failed uploads were already reported by uploadAttachment and do not arrive here as
        // exceptions. What is caught comes from the picker, the type lookup or the video route.
        qCWarning(lcComposerUploads).noquote()
            << u"⚠️ File pick failed: "_s + failureText(std::current_exception());
        // The catalogue is read now: the window may have changed its language during the dialog.
        if (self) {
            showError(AppLocalizations::of(self).attachmentPickFailed());
        }
    }
}

// Unlike pickFile, this asks isPickedVideo about the file and treats whatever is not a video as an
// image. That test is a wait of its own, hence the second check that the bar still exists.
QCoro::Task<> MessageInputBarState::pickFromLibrary() {
    const QPointer<MessageInputBarState> self(this);
    try {
        QCoro::Task<std::optional<PickedFile>> asking = askForFile(true);
        const std::optional<PickedFile> picked = co_await std::move(asking);
        if (!picked || !self) {
            co_return;
        }
        QCoro::Task<bool> videoTest = isPickedVideo(*picked);
        const bool video = co_await std::move(videoTest);
        if (!self) {
            co_return;
        }
        if (video) {
            QCoro::Task<> send = sendPickedVideo(*picked);
            co_await std::move(send);
            co_return;
        }
        // Nothing re-encodes the picture here: it goes up with its own type, so its own limit applies.
        const QString mimeType = libraryPictureMimeType(*picked);
        // No name is passed, so uploadAttachment falls back to the name of the picked file.
        QCoro::Task<> upload = uploadFile(*picked, mimeType, AttachmentType::image);
        co_await std::move(upload);
    } catch (...) {
        qCWarning(lcComposerUploads).noquote()
            << u"⚠️ Library pick failed: "_s + failureText(std::current_exception());
        // The catalogue is read now: the window may have changed its language during the dialog.
        if (self) {
            showError(AppLocalizations::of(self).attachmentPickFailed());
        }
    }
}

// The feature counts as seen as soon as the sheet is asked for, even if the user closes it without
// a picture. A finished picture is sent at once through sendWithAttachment and does not join the
// pending list.
QCoro::Task<> MessageInputBarState::createPicture() {
    if (context_.discovery != nullptr) {
        context_.discovery->markSeen(u"chat_picture.row"_s);
    }
    pictureRowNew_ = false;
    const QPointer<MessageInputBarState> self(this);
    QCoro::Task<std::optional<Attachment>> sheet = context_.createPicture
                                                       ? context_.createPicture(this, view_.chatId)
                                                       : showCreatePictureSheet(this, view_.chatId);
    const std::optional<Attachment> made = co_await std::move(sheet);
    if (made && self) {
        sendWithAttachment(*made);
    }
}

}  // namespace zt

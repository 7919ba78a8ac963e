// The composer's video and voice sends: one video at a time, prepared, uploaded with progress and
// sent at once (cancel by flag, the preparer's cancel and aborting the upload); the voice recording
// strip in place of the input row and the send of its clip.

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/theme/theme_scope.h"
#include "core/utils/file_utils.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/composer_media.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/video/video_playback.h"
#include "features/chat/video/video_preparer.h"
#include "features/chat/voice/voice_playback.h"
#include "features/chat/voice/voice_record_bar.h"
#include "features/chat/voice/voice_recorder.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

// Sends a picked video or a recorded clip from the composer through coroutines that keep running
// while the user goes on using the widget. A video is prepared, checked for size, uploaded after
// its optional poster and handed to sendWithAttachment; videoProgress_ holds (compressing,
// fraction) for the progress row and, while set, also marks a send as running. cancelVideo only
// raises videoCancelled_ and interrupts the current step, and sendPickedVideo then unwinds and
// resets the shared state. Voice goes from startVoiceMessage through startVoiceRecorder to
// showVoiceBar, whose hooks lead back to sendVoiceMessage and closeVoiceBar.
Q_LOGGING_CATEGORY(lcComposerMedia, "zt.chat.composer.media")

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Aborts every running request of the client (its replies then finish as cancelled).
void abortAll(QNetworkAccessManager* client) {
    // A null client is normal: a cancel can come while the video is still compressing, before
    // uploadVideoPart has made one.
    if (client == nullptr) {
        return;
    }
    // Replies are children of the manager that created them, so the running requests can be found
    // without keeping a list.
    for (QNetworkReply* reply : client->findChildren<QNetworkReply*>()) {
        if (reply->isRunning()) {
            reply->abort();
        }
    }
}

// Runs one step of the preparer to its end with the preparer kept alive: the send that owns it may
// finish, and drop it, while the step still runs (a cancel completes the compression at once).
QCoro::Task<void> keeping(std::shared_ptr<VideoPreparer> preparer, QCoro::Task<void> step) {
    // The by-value parameter lives in the coroutine frame, so this reference is dropped only after
    // the awaited step has ended.
    Q_UNUSED(preparer);
    co_await std::move(step);
}

}  // namespace

// Asks for an upload slot, streams the file to its uploadUrl and returns the slot, whose imageId
// and cdnUrl the caller puts into the attachment. It runs once for the poster and once for the
// video, one after the other. Failure and cancel both leave as exceptions; the caller tells them
// apart by videoCancelled_.
QCoro::Task<ChatImageUploadInfo> MessageInputBarState::uploadVideoPart(
    PickedFile file, QString mimeType, qint64 size, ComposerServices::Progress onProgress) {
    if (!context_.services.uploadSlot || !context_.services.transferStreamed) {
        throw Exception(u"Attachment uploads are not available here"_s);
    }
    QCoro::Task<ChatImageUploadInfo> asking = context_.services.uploadSlot(view_.chatId, size, mimeType);
    const ChatImageUploadInfo slot = co_await std::move(asking);
    // During the slot request this part has no client that cancelVideo could abort, so the flag
    // alone stops the upload here.
    if (videoCancelled_) {
        throw Exception(u"Video upload cancelled"_s);
    }
    // Each part gets its own manager, so abortAll hits this upload and no other traffic.
    auto* client = new QNetworkAccessManager(this);
    uploadClient_ = client;
    // The manager is a child of the widget and goes away with it; the guarded pointer keeps the
    // cleanup below from touching it after that.
    const QPointer<QNetworkAccessManager> held(client);
    QCoro::Task<void> put = context_.services.transferStreamed(
        slot.uploadUrl, std::move(file), std::move(mimeType), client, size, std::move(onProgress));
    try {
        co_await std::move(put);
    } catch (...) {
        // deleteLater rather than delete, since this code may be resumed from inside a signal of
        // one of the manager's replies.
        if (held) {
            held->deleteLater();
        }
        throw;
    }
    if (held) {
        held->deleteLater();
    }
    co_return slot;
}

void MessageInputBarState::cancelVideo() {
    // Set before the two interruptions below, because either may resume the waiting send at once
    // and that send must already see the flag.
    videoCancelled_ = true;
    // videoPreparer_ is set only while a send runs. The local copy holds the preparer even if the
    // send resets the member meanwhile.
    if (const std::shared_ptr<VideoPreparer> preparer = videoPreparer_) {
        async::detach(keeping(preparer, preparer->cancel()), u"[Composer] video cancel"_s);
    }
    abortAll(uploadClient_);
}

// Runs a whole video send, from the picked file to the message. Errors are gathered in a local
// text and shown at the end, once the row and the flags are reset, so that each way out goes
// through the same cleanup.
QCoro::Task<> MessageInputBarState::sendPickedVideo(PickedFile file) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    if (videoProgress_) {
        co_return;  // one video send at a time
    }
    const QString failedText = l10n.attachmentUploadFailed();
    const QPointer<MessageInputBarState> self(this);
    // Whether the composer may still be touched: neither gone nor being destroyed.
    const auto here = [this, &self] { return self && !closing_; };
    std::shared_ptr<VideoPreparer> preparer(context_.videoPreparer());
    // The member lets cancelVideo reach the preparer, while the local pointer keeps it for this
    // coroutine.
    videoPreparer_ = preparer;
    // A flag left over from an earlier cancelled send would otherwise end this one right after
    // compression.
    videoCancelled_ = false;
    setUploading(true);
    // Set before the first await, so a second call is already turned away while this one is
    // suspended.
    videoProgress_ = std::make_pair(true, 0.0);
    refreshProgressRow();
    std::optional<QString> problem;
    try {
        const QString path = file.path();
        // Captures the guarded pointer, not the widget itself. Testing videoProgress_ keeps a late
        // report from bringing the row back after the send has ended.
        QCoro::Task<PreparedVideo> preparing = preparer->prepare(path, [self](double fraction) {
            if (self && !self->closing_ && self->videoProgress_) {
                self->videoProgress_ = std::make_pair(true, fraction);
                self->refreshProgressRow();
            }
        });
        const PreparedVideo video = co_await std::move(preparing);
        if (here() && !videoCancelled_) {
            // The row changes from compressing to uploading at 0 %. It stays at 0 during the
            // poster upload, which gets an empty progress callback, and moves again with the video
            // itself.
            videoProgress_ = std::make_pair(false, 0.0);
            refreshProgressRow();
            // The limit is applied to the prepared file, so a source above it still goes through
            // if compression brings it under.
            const AttachmentCheck check = AttachmentLimits::check(u"video/mp4"_s, video.sizeBytes);
            if (!std::holds_alternative<AttachmentOk>(check)) {
                problem = attachmentProblem(l10n, check);
            } else {
                std::optional<QString> thumbnail;
                if (video.poster) {
                    // The poster is optional: if its upload fails, the video goes out without a
                    // thumbnail. A cancel during the poster also ends up in this handler, and the
                    // flag check after it stops the send.
                    try {
                        const PickedFile poster(*video.poster);
                        const qint64 posterSize = poster.length();
                        QCoro::Task<ChatImageUploadInfo> posterUpload =
                            uploadVideoPart(poster, u"image/jpeg"_s, posterSize, {});
                        const ChatImageUploadInfo slot = co_await std::move(posterUpload);
                        thumbnail = slot.cdnUrl;
                    } catch (...) {
                        qCWarning(lcComposerMedia).noquote()
                            << u"⚠️ Poster upload failed: "_s +
                                   FileUtils::withoutQueries(caughtFailureText());
                    }
                }
                if (here() && !videoCancelled_) {
                    QCoro::Task<ChatImageUploadInfo> videoUpload = uploadVideoPart(
                        PickedFile(video.file), u"video/mp4"_s, video.sizeBytes, [self](double f) {
                            if (self && !self->closing_ && self->videoProgress_) {
                                self->videoProgress_ = std::make_pair(false, f);
                                self->refreshProgressRow();
                            }
                        });
                    const ChatImageUploadInfo slot = co_await std::move(videoUpload);
                    // A cancel that comes too late to abort the upload still keeps the message
                    // from being sent.
                    if (here() && !videoCancelled_) {
                        Attachment attachment;
                        attachment.id = slot.imageId;
                        attachment.url = slot.cdnUrl;
                        attachment.type = AttachmentType::video;
                        attachment.fileName = u"video.mp4"_s;
                        attachment.fileSize = video.sizeBytes;
                        // The width and height are the poster's, so they are filled in only
                        // together with a thumbnail.
                        if (thumbnail) {
                            attachment.thumbnailUrl = thumbnail;
                            attachment.width = video.posterWidth;
                            attachment.height = video.posterHeight;
                        }
                        attachment.durationMs = video.durationMs;
                        sendWithAttachment(attachment);
                    }
                }
            }
        }
    } catch (const VideoPrepareException& refused) {
        problem = videoFailureMessage(l10n, refused.failure(), currentVideoHost());
    } catch (const AttachmentRejectedException& refused) {
        // A rejection whose text is blank, for example only spaces, falls back to the general
        // upload message.
        problem = refused.message().trimmed().isEmpty() ? failedText : refused.message();
    } catch (...) {
        // A cancel that aborted the upload stays silent.
        if (!(self && videoCancelled_)) {
            // With the widget gone the failure is still logged, but the text set here goes no
            // further than the here() check below.
            qCWarning(lcComposerMedia).noquote()
                << u"⚠️ Video upload failed: "_s + FileUtils::withoutQueries(caughtFailureText());
            problem = failedText;
        }
    }
    // Cleanup, whatever happened.
    async::detach(keeping(preparer, preparer->clean()), u"[Composer] video clean"_s);
    // The preparer's clean step above is started before this check, so it also runs when the
    // composer is gone. From here on members are touched.
    if (!here()) {
        co_return;
    }
    if (videoPreparer_ == preparer) {
        videoPreparer_.reset();
    }
    // The manager is only scheduled for deletion, so the pointer could still lead to it; clearing
    // it now detaches later cancels from the finished upload.
    uploadClient_.clear();
    setUploading(false);
    // Resetting this lets the next video in and makes refreshProgressRow hide the row.
    videoProgress_.reset();
    refreshProgressRow();
    if (problem && !problem->isEmpty()) {
        showError(*problem);
    }
}

// Brings the row in line with videoProgress_. It runs for each progress report and again when the
// voice bar closes, so it creates the row's children once and afterwards only changes their
// values.
void MessageInputBarState::refreshProgressRow() {
    if (progressRow_ == nullptr) {
        return;
    }
    // While recording, the voice bar has the place of the input row, so the progress row stays
    // hidden even if a value is set.
    if (!videoProgress_ || recording_) {
        progressRow_->hide();
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* label = progressRow_->findChild<QLabel*>(u"video-progress-text"_s);
    auto* bar = progressRow_->findChild<QProgressBar*>(u"video-progress-bar"_s);
    // No label means the row has not been filled yet. The children are looked up by object name on
    // later calls, so the names set here must match the lookups above.
    if (label == nullptr) {
        const ColorScheme scheme = ThemeScope::of(this)->scheme;
        auto* line = new QHBoxLayout(progressRow_);
        line->setContentsMargins(16, 6, 8, 8);
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        label = new QLabel(progressRow_);
        label->setObjectName(u"video-progress-text"_s);
        QFont small = label->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        label->setFont(small);
        column->addWidget(label);
        bar = new QProgressBar(progressRow_);
        bar->setObjectName(u"video-progress-bar"_s);
        // A thousand steps let the bar move more finely than the whole percents of the label.
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        setThemedStyleSheet(bar, [bar](const ZtTokens&) {
            const ColorScheme scheme = ThemeScope::of(bar)->scheme;
            return u"QProgressBar { background: %1; border: none; border-radius: 2px; } "
                   "QProgressBar::chunk { background: %2; border-radius: 2px; }"_s.arg(
                       scheme.surfaceContainerHighest.name(), scheme.primary.name());
        });
        column->addWidget(bar);
        line->addLayout(column, 1);
        auto* cancel = new QToolButton(progressRow_);
        cancel->setObjectName(u"video-progress-cancel"_s);
        cancel->setAutoRaise(true);
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setIcon(glyphIcon(Glyph::clear, scheme.onSurfaceVariant, 20));
        followToolTip(cancel, &AppLocalizations::cancel);
        connect(cancel, &QToolButton::clicked, this, [this] { cancelVideo(); });
        line->addWidget(cancel);
    }
    const auto [compressing, fraction] = *videoProgress_;
    // A fraction of 0.456 gives 46 in the label and 456 on the bar. Only the bar's value is
    // clamped to its range.
    const qint64 percent = qRound64(fraction * 100);
    label->setText(compressing ? l10n.videoCompressingProgress(percent)
                               : l10n.videoUploadingProgress(percent));
    bar->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
    progressRow_->show();
}

// Wraps startVoiceRecorder so that only one start runs at a time, and clears its flag on success
// and on failure alike; a failure would otherwise block later recordings.
QCoro::Task<> MessageInputBarState::startVoiceMessage() {
    // recording_ becomes true only in showVoiceBar, after several awaits. startingVoice_ covers
    // that gap, in which a second tap would start another recorder.
    if (recording_ || uploading_ || startingVoice_) {
        co_return;
    }
    startingVoice_ = true;
    const QPointer<MessageInputBarState> self(this);
    try {
        QCoro::Task<> start = startVoiceRecorder();
        co_await std::move(start);
    } catch (...) {
        if (self) {
            startingVoice_ = false;
        }
        throw;
    }
    if (self) {
        startingVoice_ = false;
    }
}

// Stops playback, starts the recorder and swaps in the voice bar. Known recorder problems turn
// into a message here; other exceptions pass on to startVoiceMessage and its caller.
QCoro::Task<> MessageInputBarState::startVoiceRecorder() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const QPointer<MessageInputBarState> self(this);
    // A stopPlayback given by the context replaces both shared players' stops.
    if (context_.stopPlayback) {
        QCoro::Task<void> stopping = context_.stopPlayback();
        co_await std::move(stopping);
    } else {
        // A voice recording never runs under a playing clip or video.
        QCoro::Task<void> stopping = VoicePlayback::instance().stop();
        co_await std::move(stopping);
        QCoro::Task<void> stoppingVideo = VideoPlayback::instance().stop();
        co_await std::move(stoppingVideo);
    }
    std::unique_ptr<VoiceRecorder> recorder = context_.voiceRecorder();
    std::optional<VoiceRecorderProblem> problem;
    try {
        QCoro::Task<void> start = recorder->start();
        co_await std::move(start);
    } catch (const VoiceRecorderException& refused) {
        problem = refused.problem();
    }
    if (problem) {
        // The recorder is passed as a parameter, not captured: parameters are kept in the
        // coroutine frame, while captures would die with the temporary lambda during the wait for
        // dispose.
        VoiceRecorder* raw = recorder.release();
        async::detach(
            [](VoiceRecorder* r) -> QCoro::Task<> {
                // Takes ownership back, so the recorder is deleted only after dispose has
                // finished.
                const std::unique_ptr<VoiceRecorder> owned(r);
                QCoro::Task<void> dispose = owned->dispose();
                co_await std::move(dispose);
            }(raw),
            u"[Composer] voice dispose"_s);
        // Disposal above does not depend on the widget; only showing the message does.
        if (self) {
            switch (*problem) {
                case VoiceRecorderProblem::permissionDenied:
                    showError(l10n.voiceMicrophoneDenied());
                    break;
                case VoiceRecorderProblem::unavailable:
                    showError(l10n.voiceUnavailable());
                    break;
                case VoiceRecorderProblem::unusable:
                    showError(l10n.voiceRecordingFailed());
                    break;
            }
        }
        co_return;
    }
    // The composer went away while the recorder was starting. It is running by now, so it is
    // cancelled first and then disposed of.
    if (!self) {
        VoiceRecorder* raw = recorder.release();
        async::detach(
            [](VoiceRecorder* r) -> QCoro::Task<> {
                const std::unique_ptr<VoiceRecorder> owned(r);
                QCoro::Task<void> cancel = owned->cancel();
                co_await std::move(cancel);
                QCoro::Task<void> dispose = owned->dispose();
                co_await std::move(dispose);
            }(raw),
            u"[Composer] voice dispose"_s);
        co_return;
    }
    // Measured while the input row is still shown, since showVoiceBar hides it. A height of 0
    // counts as unknown and gives the bar no hint.
    rowHeight_ = inputRow_->height() > 0 ? std::optional<int>(inputRow_->height()) : std::nullopt;
    field_->clearFocus();
    showVoiceBar(std::move(recorder));
}

// Passes the recorder on to a new VoiceRecordBar, which owns it from then on, and hides the rows
// it replaces. closeVoiceBar undoes this.
void MessageInputBarState::showVoiceBar(std::unique_ptr<VoiceRecorder> recorder) {
    recording_ = true;
    const QPointer<MessageInputBarState> self(this);
    VoiceRecordBar::Hooks hooks;
    // Answers whether the clip was sent. The captured pointer is read only before the await:
    // captures belong to the lambda object, which may be gone when the coroutine resumes.
    hooks.onSend = [self](VoiceClip clip) -> QCoro::Task<bool> {
        if (!self) {
            co_return false;
        }
        QCoro::Task<bool> sending = self->sendVoiceMessage(std::move(clip));
        const bool sent = co_await std::move(sending);
        co_return sent;
    };
    hooks.onClose = [self] {
        if (self) {
            self->closeVoiceBar();
        }
    };
    if (rowHeight_) {
        hooks.heightHint = double(*rowHeight_);
    }
    hooks.clock = &clock_;
    auto* bar = new VoiceRecordBar(std::move(recorder), hooks, bar_);
    bar->setObjectName(u"composer-voice-bar"_s);
    voiceBar_ = bar;
    static_cast<QVBoxLayout*>(bar_->layout())->addWidget(bar);
    inputRow_->hide();
    previews_->hide();
    progressRow_->hide();
    closeEmojiPicker();
    // An open speaker picker is closed as well, and its button and the back handling are refreshed
    // only if there was something to close.
    if (speakerOpen_) {
        speakerOpen_ = false;
        speakerSlot_->setChild(nullptr);
        refreshSpeakerButton();
        watchBackNavigation();
    }
}

void MessageInputBarState::closeVoiceBar() {
    // Must come first: refreshProgressRow at the end would keep the row hidden while recording_ is
    // still true.
    recording_ = false;
    if (voiceBar_) {
        QWidget* bar = voiceBar_;
        // Cleared before the bar is deleted, so a repeated close finds nothing. The bar calls this
        // method through its own hook and may still be on the stack, hence the deferred deletion,
        // with hide taking it off the screen at once.
        voiceBar_.clear();
        bar->hide();
        bar->deleteLater();
    }
    inputRow_->show();
    rebuildPreviews();
    refreshProgressRow();
}

// Uploads the clip with its duration and waveform through uploadAttachment, not through the video
// path. An upload without a result, or a composer that has gone, gives false; true means that
// sendWithAttachment was called.
QCoro::Task<bool> MessageInputBarState::sendVoiceMessage(VoiceClip clip) {
    const QPointer<MessageInputBarState> self(this);
    PickedFile file(clip.path);
    QCoro::Task<std::optional<Attachment>> upload = uploadAttachment(
        file, clip.fileName, clip.mimeType, AttachmentType::audio, clip.durationMs, clip.waveform);
    const std::optional<Attachment> attachment = co_await std::move(upload);
    if (!attachment || !self) {
        co_return false;
    }
    sendWithAttachment(*attachment);
    co_return true;
}

}  // namespace zt

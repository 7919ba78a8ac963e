// The composer's paste: the shortcut and the field's context menu decide between text and the
// clipboard's files, and files shared into the chat take the same road.

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "core/errors/app_exception.h"
#include "core/share_in/share_in_inbox.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/composer_clipboard.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

// Turns a paste, or files shared into the chat, into attachments of the composer. Both roads meet
// in attachPastedFile, which picks the video path or a plain upload by MIME type, one file after
// another. The context menu is built from the field's standard menu plus the composer's own paste
// entries and is filled again when the clipboard's contents change. The coroutines and the menu's
// paste callbacks hold QPointers, since the composer or the field may be destroyed while a read,
// an upload or an open menu is still pending.
Q_LOGGING_CATEGORY(lcComposerPaste, "zt.chat.composer.paste")

using namespace Qt::Literals::StringLiterals;

namespace zt {

// The error text is fetched before the first await, while the composer is known to exist. A read
// that throws and a clipboard without files end the same way: an empty list and the pasteFailed
// message.
QCoro::Task<> MessageInputBarState::pasteFromClipboard() {
    const QPointer<MessageInputBarState> self(this);
    const QString failed = AppLocalizations::of(this).pasteFailed();
    std::vector<PastedFile> files;
    try {
        // The task sits in a named local and is moved into the co_await, so that no temporary
        // lives inside the await expression; the send path names the GCC 12 problem behind this
        // pattern.
        QCoro::Task<std::vector<PastedFile>> reading = context_.pasteboard->readFiles();
        files = co_await std::move(reading);
    } catch (const std::exception& error) {
        qCWarning(lcComposerPaste).noquote() << u"⚠️ Pasteboard read failed: "_s + failureText(error);
        files.clear();
    }
    if (!self) {
        co_return;
    }
    if (files.empty()) {
        showError(failed);
        co_return;
    }
    // The list lives in the coroutine frame, so the loop itself outlasts the composer. The
    // composer does not: it is checked before each file, because the previous upload may have
    // taken long enough for the chat to be closed.
    for (const PastedFile& file : files) {
        if (!self) {
            co_return;
        }
        QCoro::Task<> attach = attachPastedFile(file);
        co_await std::move(attach);
    }
}

// Takes the file by value, so the frame owns its copy across the awaits. A video goes to
// sendPickedVideo with its path only. The other types upload with MIME type and name: "image/png"
// becomes an image, "audio/ogg" audio, and "application/pdf" or an empty type a plain file. The
// prefix match is case-sensitive.
QCoro::Task<> MessageInputBarState::attachPastedFile(PastedFile file) {
    if (file.mimeType.startsWith(u"video/"_s)) {
        QCoro::Task<> video = sendPickedVideo(PickedFile(file.path));
        co_await std::move(video);
        co_return;
    }
    const AttachmentType type = file.mimeType.startsWith(u"image/"_s)   ? AttachmentType::image
                                : file.mimeType.startsWith(u"audio/"_s) ? AttachmentType::audio
                                                                        : AttachmentType::file;
    QCoro::Task<> upload = uploadFile(PickedFile(file.path), file.mimeType, type, file.name);
    co_await std::move(upload);
}

// Does nothing when the inbox has no entry for this chat, and unlike a paste it shows no message
// then. Despite the name, any file type is accepted, since attachPastedFile sorts by MIME type.
QCoro::Task<> MessageInputBarState::takeSharedPictures() {
    const QPointer<MessageInputBarState> self(this);
    const std::optional<QList<PastedFile>> shared = ShareInInbox::instance().take(view_.chatId);
    if (!shared) {
        co_return;
    }
    for (const PastedFile& file : *shared) {
        if (!self) {
            co_return;
        }
        QCoro::Task<> attach = attachPastedFile(file);
        co_await std::move(attach);
    }
}

namespace {

// Tells Qt's standard actions apart by object name rather than by label, because the label changes
// with the language. A name not listed here falls through to custom, which the menu builder skips.
ComposerMenuItem::Kind kindOf(const QAction* action) {
    const QString name = action->objectName();
    if (name == u"edit-cut"_s) {
        return ComposerMenuItem::Kind::cut;
    }
    if (name == u"edit-copy"_s) {
        return ComposerMenuItem::Kind::copy;
    }
    if (name == u"edit-paste"_s) {
        return ComposerMenuItem::Kind::paste;
    }
    if (name == u"select-all"_s) {
        return ComposerMenuItem::Kind::selectAll;
    }
    return ComposerMenuItem::Kind::custom;
}

}  // namespace

// The field's context menu: the field's own entries without its paste, the composer's paste entries
// after copy; rebuilt when the clipboard probe answers.
void showComposerContextMenu(MessageInputBarState* composer, MentionTextField* field,
                             const QPoint& globalAt) {
    const QPointer<MessageInputBarState> self(composer);
    ComposerClipboard& clipboard = composer->clipboard();
    // The probe runs detached so that the menu can open at once with the value already held; a
    // later answer arrives through the changed signal connected below.
    async::detach(clipboard.refresh(), u"[Composer] clipboard"_s);
    const AppLocalizations& l10n = AppLocalizations::of(composer);
    const QString pasteFile = l10n.pasteFile();
    const QString pasteImage = l10n.pasteImage();
    QMenu* standard = field->createStandardContextMenu();
    auto* menu = new QMenu(field);
    menu->setObjectName(u"composer-context-menu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Gives the standard menu the lifetime of the new one: its actions must stay alive as long as
    // entries can trigger them. The window flags are passed again because setParent without them
    // would turn the popup into an embedded child widget.
    standard->setParent(menu, standard->windowFlags());
    QString pasteLabel = u"Paste"_s;
    QList<ComposerMenuItem> framework;
    for (QAction* action : standard->actions()) {
        if (action->isSeparator() || !action->isEnabled()) {
            continue;
        }
        const ComposerMenuItem::Kind kind = kindOf(action);
        if (kind == ComposerMenuItem::Kind::paste) {
            // Borrows the field's own wording for the composer's text paste entry.
            pasteLabel = action->text();
        }
        if (kind == ComposerMenuItem::Kind::custom) {
            continue;  // undo, redo and delete are not menu entries here
        }
        const QPointer<QAction> held(action);
        framework.append({kind, action->text(), [held] {
                              if (held) {
                                  held->trigger();
                              }
                          }});
    }
    const QPointer<MentionTextField> target(field);
    // Everything is captured by value, because popup() returns at once and fill can run again
    // after this function has ended. clear() deletes the entries added by the previous run, so a
    // refill does not double them; the standard menu is only a child widget and stays.
    const auto fill = [menu, framework, self, target, pasteFile, pasteImage,
                       pasteLabel](const PasteboardContents& c) {
        menu->clear();
        const QList<ComposerMenuItem> items = composerContextMenuItems(
            c, framework,
            [self] {
                if (self) {
                    async::detach(self->pasteFromClipboard(), u"[Composer] paste files"_s);
                }
            },
            [target] {
                if (target) {
                    target->paste();
                }
            },
            pasteFile, pasteImage, pasteLabel);
        for (const ComposerMenuItem& item : items) {
            QAction* action = menu->addAction(item.label);
            QObject::connect(action, &QAction::triggered, menu, item.onTap);
        }
    };
    fill(clipboard.value());
    // With the menu as context object the connection ends when the menu is deleted on close, so
    // fill is not called with a dangling menu pointer.
    QObject::connect(&clipboard, &ComposerClipboard::changed, menu, fill);
    menu->popup(globalAt);
}

}  // namespace zt

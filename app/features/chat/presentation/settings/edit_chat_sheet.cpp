/*
 * Builds the form for a chat's title and description and carries its save from the button to the
 * closing of the sheet. A save checks the title, switches the button to its busy look, passes a
 * ChatUpdate to the replaceable `saver` and waits. A saved chat closes the route and becomes the
 * answer of showEditChatSheet; otherwise the button is restored and the sheet stays. `saving_`
 * keeps a second save from starting meanwhile. The sheet may be destroyed during the wait, so the
 * code after it reaches members through a guarded pointer.
 */
#include "features/chat/presentation/settings/edit_chat_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/navigation/overlays.h"
#include "core/services/chat_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/settings/listed_chat_saves.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

// title_ stays null for a channel, so code that touches it has to test it first, as validate() and
// save() do. The other widgets are made for both kinds of chat.
EditChatSheet::EditChatSheet(Chat chat, bool isOwner, ChatRepository* repository, QWidget* parent)
    : QWidget(parent), chat_(std::move(chat)), isOwner_(isOwner), repository_(repository) {
    setObjectName(QStringLiteral("edit-chat-sheet"));
    // Save reads this public member when it runs, so a replacement has to be assigned before the
    // first save.
    saver = [](QWidget* context, bool offerMature, ListedSave save) {
        return saveListedEdit(context, offerMature, std::move(save));
    };
    // Theme and texts are looked up from the parent when there is one, and from the sheet itself
    // otherwise.
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(16);

    auto* top = new QHBoxLayout;
    top->addWidget(followMadeText(plainLabel(texts.editChat(), 20, QFont::DemiBold, tokens.colors.ink, this),
                                  &AppLocalizations::editChat),
                   1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("edit-chat-close"));
    setThemedIcon(close, Glyph::clear, &ThemeColors::ink, 24);
    close->setAutoRaise(true);
    followToolTip(close, &AppLocalizations::close);
    connect(close, &QToolButton::clicked, this, [this] { closeRoute(this); });
    top->addWidget(close);
    column->addLayout(top);

    // A channel's name is changed in the channels panel, not here.
    if (!chat_.channel) {
        title_ = followMadeText(new FloatingLabelField(texts.title(), this), &AppLocalizations::title);
        title_->setObjectName(QStringLiteral("edit-chat-title"));
        title_->setText(chat_.title);
        // Return in the title moves on to the description instead of saving. The field is created
        // further down, which is fine because the handler reads description_ only when the key is
        // pressed.
        connect(title_->lineEdit(), &QLineEdit::returnPressed, this,
                [this] { description_->textEdit()->setFocus(); });
        // textEdited reports typing but not setText, so the "required" error goes away at the
        // user's first change.
        connect(title_->lineEdit(), &QLineEdit::textEdited, this,
                [this] { title_->setErrorText(QString()); });
        column->addWidget(title_);
    }
    description_ = followMadeText(new FloatingLabelField(texts.description(), 1, 4, this),
                                  &AppLocalizations::description);
    description_->setObjectName(QStringLiteral("edit-chat-description"));
    description_->setText(chat_.description.value_or(QString()));
    // Tab leaves the multi-line field instead of inserting a tab character, so the keyboard can
    // reach the save button.
    description_->textEdit()->setTabChangesFocus(true);
    column->addWidget(description_);

    save_ = followMadeText(kindButton(texts.save(), "filled", this), &AppLocalizations::save);
    save_->setObjectName(QStringLiteral("edit-chat-save"));
    setThemedIcon(save_, Glyph::save, &ThemeColors::onPrimary, 18);
    connect(save_, &QPushButton::clicked, this,
            [this] { async::detach(save(), QStringLiteral("EditChatSave")); });
    // While saving, "Saving..." with a small spinner where the icon was; the button's own text and
    // icon step aside for it.
    busy_ = new QWidget(save_);
    busy_->setObjectName(QStringLiteral("edit-chat-saving"));
    // The overlay covers the whole button, so it lets the mouse through to it.
    busy_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* busyRow = new QHBoxLayout(busy_);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->setSpacing(8);
    // This stretch and the one at the end of the row keep the spinner and text centred at any
    // button width.
    busyRow->addStretch(1);
    // Disabled with the button, the text takes the disabled ink; the spinner keeps the theme's colour.
    spinner_ = new ProgressSpinner(16, 2, std::nullopt, busy_);
    busyRow->addWidget(spinner_, 0, Qt::AlignVCenter);
    savingText_ = new QLabel(texts.saving(), busy_);
    savingText_->setFont(save_->font());
    busyRow->addWidget(savingText_, 0, Qt::AlignVCenter);
    busyRow->addStretch(1);
    busy_->hide();
    // The overlay is a plain child and not in a layout of the button, so its size has to be kept
    // in step by watching the button's resizes.
    save_->installEventFilter(this);
    column->addWidget(save_);
}

QPlainTextEdit* EditChatSheet::descriptionField() const {
    return description_->textEdit();
}

// Only reacts to the button's resize and consumes nothing: the event still goes on, so the button
// handles it as usual.
bool EditChatSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == save_ && event->type() == QEvent::Resize) {
        busy_->setGeometry(save_->rect());
    }
    return QWidget::eventFilter(watched, event);
}

// A title of spaces only counts as empty and puts the error under the field. A channel has no
// title field and passes; an empty description is allowed for both.
bool EditChatSheet::validate() {
    if (title_ && title_->text().trimmed().isEmpty()) {
        title_->setErrorText(AppLocalizations::of(this).titleRequired());
        return false;
    }
    return true;
}

// Switches the flag, the button and the overlay together, so the three cannot disagree. Leaving
// the busy state puts back the text and icon that entering it removed.
void EditChatSheet::setSaving(bool saving) {
    saving_ = saving;
    const AppLocalizations& texts = AppLocalizations::of(this);
    save_->setEnabled(!saving);
    save_->setText(saving ? QString() : texts.save());
    save_->setIcon(saving ? QIcon() : glyphIcon(Glyph::save, zt(this).colors.onPrimary, 18));
    if (saving) {
        savingText_->setText(texts.saving());
        // Sized again just before it is shown, so it fits the button even if no resize has come
        // through the filter.
        busy_->setGeometry(save_->rect());
    }
    busy_->setVisible(saving);
}

QCoro::Task<> EditChatSheet::save() {
    // The flag is tested first, so a call during a running save does nothing at all, not even a
    // fresh title check.
    if (saving_ || !validate()) {
        co_return;
    }
    const QPointer<EditChatSheet> self(this);
    setSaving(true);
    // A channel never sends a title; a title is sent only when not blank, the description always.
    ChatUpdate update;
    update.title = title_ ? std::optional<QString>(title_->text().trimmed()) : std::optional<QString>();
    update.description = description_->text().trimmed();
    // An owner of a listed chat that is not mature gives true; if the same chat is unlisted,
    // already mature or edited by someone else, there is nothing to offer.
    const bool offerMature = isOwner_ && chat_.discoverable && !chat_.mature;
    ListedSave send = chatUpdateSave(repository_, chat_.id, update);
    std::optional<Chat> saved;
    QString failure;
    // C++ forbids co_await inside a handler, so the catch only records the failure text and the
    // handling follows after the block.
    try {
        QCoro::Task<std::optional<Chat>> saving = saver(this, offerMature, std::move(send));
        saved = co_await std::move(saving);
    } catch (...) {
        failure = caughtFailureText();
    }
    // Logged before the check that the sheet still exists, so a failure is recorded even when the
    // user has already closed it.
    if (!failure.isEmpty()) {
        qInfo().noquote() << QStringLiteral("failedToUpdateChat: ") + failure;
    }
    if (!self) {
        co_return;
    }
    self->setSaving(false);
    if (saved) {
        // Stored before the route closes, so result() is already right for code that runs on the
        // closing.
        self->result_ = saved;
        closeRoute(self, QVariant::fromValue(*saved));
        co_return;
    }
    // With neither a chat nor a failure text, the saver ended without saving and without throwing.
    // The sheet then just becomes editable again with no message.
    if (!failure.isEmpty()) {
        showTopErrorSnackBar(self, AppLocalizations::of(self).failedToUpdateChat());
    }
}

QCoro::Task<std::optional<Chat>> showEditChatSheet(QWidget* context, Chat chat, bool isOwner,
                                                   ChatRepository* repository) {
    const QPointer<QWidget> from(context);
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [from, chat, isOwner, repository]() -> QWidget* {
            return ChatThemeScope::carry(from, new EditChatSheet(chat, isOwner, repository, from));
        },
        options, QStringLiteral("edit_chat_sheet"));
    const QVariant answer = co_await shown;
    // A sheet closed without a save carries no chat in its answer, so the conversion test fails
    // and the caller gets none.
    if (!answer.canConvert<Chat>()) {
        co_return std::nullopt;
    }
    co_return answer.value<Chat>();
}

}  // namespace zt

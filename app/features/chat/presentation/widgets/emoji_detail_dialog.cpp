/*
 * Shows one custom emoji and lets a user who does not own it copy it into their collection. The
 * dialog has two faces, the plain action button and the rename field with its confirm button, and
 * two flags, renaming_ and adding_, decide what refresh shows. Pressing the action proposes a free
 * name; confirming runs a coroutine that checks the name, asks for a free slot, copies the emoji
 * and has the bloc reload the list. The dialog can be closed during any wait, so the coroutine
 * checks that it still exists before touching it again.
 */
#include "features/chat/presentation/widgets/emoji_detail_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/navigation/overlays.h"
#include "core/services/emoji_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// Builds both faces at once and leaves it to refresh, called last, to hide the one not in use.
// Texts and colours are looked up through the parent when there is one.
EmojiDetailDialog::EmojiDetailDialog(CustomEmoji emoji, std::optional<QString> userId,
                                     EmojiScreenServices services, QWidget* parent)
    : QWidget(parent), emoji_(std::move(emoji)), userId_(std::move(userId)), services_(std::move(services)) {
    setObjectName(u"emoji-detail-dialog"_s);
    // paintEvent draws the rounded panel itself.
    setAttribute(Qt::WA_StyledBackground, false);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(8);
    column->addWidget(emojiPictureBox(emoji_, 120, this), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto* name = new QLabel(emoji_.name, this);
    name->setObjectName(u"emoji-detail-name"_s);
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    QFont title = name->font();
    title.setPointSizeF(title.pointSizeF() * 1.25);
    title.setWeight(QFont::DemiBold);
    name->setFont(title);
    column->addWidget(name);
    auto* code = new QLabel(u":"_s + emoji_.slug + u":"_s, this);
    code->setObjectName(u"emoji-detail-code"_s);
    code->setTextFormat(Qt::PlainText);
    code->setAlignment(Qt::AlignCenter);
    QFont small = code->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    code->setFont(small);
    paintRole(code, QPalette::WindowText, &ThemeColors::inkMuted);
    column->addWidget(code);
    column->addSpacing(12);

    name_ = followMadeText(new FloatingLabelField(l10n.emojiName(), this), &AppLocalizations::emojiName);
    name_->setObjectName(u"emoji-detail-field"_s);
    setFocusHint(name_, l10n.enterANameForThisEmoji());
    name_->setText(emoji_.name);
    // textEdited fires for the user's typing only, not for setText, so the old error goes away as
    // soon as the name is changed by hand.
    connect(name_->lineEdit(), &QLineEdit::textEdited, this, [this] { name_->setErrorText({}); });
    connect(name_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { async::detach(addToCollection(), u"EmojiDetail"_s); });
    column->addWidget(name_);
    confirm_ = new QPushButton(this);
    confirm_->setObjectName(u"emoji-detail-confirm"_s);
    confirm_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    confirm_->setMinimumHeight(44);
    ring_ = new ProgressSpinner(18, 2, tokens.colors.onPrimary, confirm_);
    // Centres the 18 px ring in the button's minimum height: (44 - 18) / 2 = 13.
    ring_->move(16, 13);
    connect(confirm_, &QPushButton::clicked, this,
            [this] { async::detach(addToCollection(), u"EmojiDetail"_s); });
    column->addWidget(confirm_);

    action_ = new QPushButton(this);
    action_->setObjectName(u"emoji-detail-action"_s);
    action_->setMinimumHeight(44);
    // The owner gets a disabled button that only states the fact. It is not connected to anything,
    // so the rename face cannot be reached from there.
    if (isOwnEmoji()) {
        action_->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
        setThemedIcon(action_, Glyph::emojiEmotionsOutline, &ThemeColors::inkMuted, 20);
        followText(action_, &AppLocalizations::yourEmoji);
        action_->setEnabled(false);
    } else {
        action_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
        setThemedIcon(action_, Glyph::add, &ThemeColors::onPrimary, 20);
        followText(action_, &AppLocalizations::addToMyCollection);
        connect(action_, &QPushButton::clicked, this, &EmojiDetailDialog::showRenameAndAdd);
    }
    column->addWidget(action_);
    auto* close = new QPushButton(this);
    followText(close, &AppLocalizations::close);
    close->setObjectName(u"emoji-detail-close"_s);
    close->setFlat(true);
    close->setProperty(ZtStyle::kButtonKind, u"text"_s);
    connect(close, &QPushButton::clicked, this, [this] { closeRoute(this); });
    column->addWidget(close, 0, Qt::AlignHCenter);
    refresh();
}

void EmojiDetailDialog::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.colors.surface);
    const qreal radius = tokens.borderRadius(24);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

// The width is fixed at 340; only the height follows the layout, and refresh changes it through
// adjustSize.
QSize EmojiDetailDialog::sizeHint() const {
    return QSize(340, QWidget::sizeHint().height());
}

// Without a known user nothing counts as owned, so the add button is offered.
bool EmojiDetailDialog::isOwnEmoji() const {
    return userId_ && !userId_->isEmpty() && *userId_ == emoji_.ownerId;
}

// Ignores case and knows only the emojis in the bloc's present state. Without a bloc no conflict
// is reported, and the decision is left to the service.
bool EmojiDetailDialog::nameConflict(const QString& name) const {
    if (!services_.bloc)
        return false;
    const QString wanted = name.toLower();
    for (const CustomEmoji& e : services_.bloc->state().userEmojis)
        if (e.name.toLower() == wanted)
            return true;
    return false;
}

QString EmojiDetailDialog::proposedName() const {
    if (!nameConflict(emoji_.name))
        return emoji_.name;
    // With "cat" and "cat_2" taken, the proposal is "cat_3". The search stops at 99.
    for (int n = 2; n <= 99; ++n) {
        const QString candidate = emoji_.name + u"_"_s + QString::number(n);
        if (!nameConflict(candidate))
            return candidate;
    }
    return emoji_.name;  // confirming reports the conflict
}

QString EmojiDetailDialog::errorText() const {
    return name_->errorText();
}

void EmojiDetailDialog::showRenameAndAdd() {
    name_->setText(proposedName());
    renaming_ = true;
    name_->setErrorText({});
    // Makes the field visible before it is given the focus.
    refresh();
    name_->lineEdit()->setFocus();
}

// The one place that turns the two flags into what is seen, so it has to be called after either of
// them changes. While adding, the check icon is removed to make room for the ring.
void EmojiDetailDialog::refresh() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    name_->setVisible(renaming_);
    confirm_->setVisible(renaming_);
    action_->setVisible(!renaming_);
    confirm_->setEnabled(!adding_);
    confirm_->setText(adding_ ? l10n.adding() : l10n.confirm());
    confirm_->setIcon(adding_ ? QIcon() : glyphIcon(Glyph::check, zt(this).colors.onPrimary, 20));
    ring_->setVisible(adding_);
    adjustSize();
}

// Enter and the confirm button both end up here. The cheap checks on the name come first and show
// their error under the field; only then is anything asked of the services.
QCoro::Task<void> EmojiDetailDialog::addToCollection() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const QString name = name_->text().trimmed();
    const auto fail = [this](const QString& text) { name_->setErrorText(text); };
    if (name.isEmpty()) {
        fail(l10n.nameCannotBeEmpty());
        co_return;
    }
    if (nameConflict(name)) {
        fail(l10n.emojiNameAlreadyExists());
        co_return;
    }
    // The confirm button is disabled during a copy, but Enter in the field still arrives here, and
    // this turns it away.
    if (adding_ || !services_.emojis)
        co_return;
    // Turns null when the dialog is destroyed. It is tested after the waits, because `this` may no
    // longer be valid then.
    const QPointer<EmojiDetailDialog> self(this);
    QCoro::Task<bool> asking = services_.slotFree(this);
    const bool free = co_await std::move(asking);
    if (!free || !self)
        co_return;
    adding_ = true;
    name_->setErrorText({});
    refresh();
    const bool rename = name != emoji_.name;
    // Copied into locals because the code after the next wait still needs them, when the dialog
    // and its members may already be gone.
    EmojiService* emojis = services_.emojis;
    EmojiBloc* bloc = services_.bloc;
    QString failure;
    bool limit = false;
    try {
        QCoro::Task<CustomEmoji> copying =
            emojis->copyEmoji(emoji_.id, rename ? std::optional<QString>(name) : std::nullopt);
        const CustomEmoji copy = co_await std::move(copying);
        // The service may return the copy under another name than the one asked for; a second call
        // then tries to set it.
        if (rename && copy.name != name) {
            try {
                QCoro::Task<CustomEmoji> renaming = emojis->updateEmoji(copy.id, name);
                co_await std::move(renaming);
            } catch (...) {
                // The copy keeps the service's name; it still counts as added.
            }
        }
        // Done even when the dialog is gone, since the copy exists and the list should show it.
        if (bloc && !bloc->isClosed())
            bloc->add(LoadUserEmojis{});
        if (self) {
            // Shown before the route closes, while the dialog can still serve as the context.
            showTopSuccessSnackBar(self, AppLocalizations::of(self).emojiAddedToYourCollection());
            closeRoute(self);
        }
        co_return;
    } catch (const SlotLimitReachedException& e) {
        // The limit's message is shown as it is; other failures are wrapped in the general "failed
        // to add" text below.
        limit = true;
        failure = e.message();
    } catch (...) {
        failure = caughtFailureText();
    }
    if (!self)
        co_return;
    // Cleared before the error is shown, so the confirm button works again and the user can retry
    // with the name still in the field.
    adding_ = false;
    refresh();
    showTopErrorSnackBar(this, limit ? failure : AppLocalizations::of(this).failedToAddEmoji(failure));
}

void showEmojiDetailDialog(QWidget* context, const CustomEmoji& emoji, const std::optional<QString>& userId,
                           EmojiScreenServices services) {
    // The builder holds a guarded pointer, so if the context is destroyed before it runs, the
    // dialog gets a null parent instead of a dangling one.
    const QPointer<QWidget> from(context);
    showAppDialog(
        context,
        [from, emoji, userId, services] { return new EmojiDetailDialog(emoji, userId, services, from); },
        true, u"EmojiDetailDialog"_s);
}

}  // namespace zt

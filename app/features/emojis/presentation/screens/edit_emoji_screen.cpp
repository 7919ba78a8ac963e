/*
 * Builds the rename page and decides from the state holder's stream when a rename has finished.
 * save() validates the field, sets saving_ and sends the event; it does not wait for a reply. The
 * listener set up in the constructor passes each new state together with the one before it to
 * heard(), which looks for a changed name or an error and closes the page or unlocks it. refresh()
 * derives the button and ring from saving_ and the field's text, so it has to follow a change to
 * either.
 */
#include "features/emojis/presentation/screens/edit_emoji_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator_utils.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/toggles.h"
#include "features/emojis/domain/emoji_name_rules.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Looks the emoji up by id, since its name is the very thing that changes. The result is a copy,
// or empty when the id is not in the list.
std::optional<CustomEmoji> emojiOf(const EmojiState& state, const QString& id) {
    for (const CustomEmoji& e : state.userEmojis)
        if (e.id == id)
            return e;
    return std::nullopt;
}

}  // namespace

EditEmojiScreen::EditEmojiScreen(CustomEmoji emoji, EmojiScreenServices services, QWidget* parent)
    : QWidget(parent), emoji_(std::move(emoji)), services_(std::move(services)) {
    setObjectName(u"edit-emoji-screen"_s);
    setAutoFillBackground(true);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = followMadeText(new EmojiPageBar(l10n.editEmoji(), kMaxContentWidth, this),
                               &AppLocalizations::editEmoji);
    save_ = new QPushButton(bar);
    followText(save_, &AppLocalizations::save);
    save_->setObjectName(u"edit-emoji-save"_s);
    save_->setFlat(true);
    save_->setProperty(ZtStyle::kButtonKind, u"text"_s);
    save_->setMinimumWidth(72);
    ring_ = new ProgressSpinner(20, 2, std::nullopt, save_);
    // 26 centres the 20-pixel ring in the button's minimum width of 72. refresh() empties the
    // button's text while the ring shows, so the two do not overlap.
    ring_->move(26, 8);
    connect(save_, &QPushButton::clicked, this, &EditEmojiScreen::save);
    bar->addTrailing(save_);
    page->addWidget(bar->frame());

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(16);
    column->addWidget(emojiPictureBox(emoji_, 150, body), 0, Qt::AlignHCenter);
    if (emoji_.animated()) {
        auto* chip = followMadeText(new ZtChip(l10n.animated(), body), &AppLocalizations::animated);
        chip->setObjectName(u"edit-emoji-animated"_s);
        setThemedIcon(chip, Glyph::gifBoxOutline, &ThemeColors::ink, 18);
        // Disabled because the chip is a label here and has no action.
        chip->setEnabled(false);
        column->addWidget(chip, 0, Qt::AlignHCenter);
    }
    name_ = followMadeText(new FloatingLabelField(l10n.emojiName(), body), &AppLocalizations::emojiName);
    name_->setObjectName(u"edit-emoji-name"_s);
    // Filled in before textChanged is connected, so this does not count as an edit; the refresh()
    // at the end of the constructor sets the first button state.
    name_->setText(emoji_.name);
    setFocusHint(name_, l10n.emojiNameHintLowercase());
    name_->lineEdit()->setMaxLength(32);
    name_->setHelperText(l10n.emojiHelperTextEdit());
    connect(name_->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    // Return bypasses the button, so it has to test the same condition: nothing is sent while a
    // save is running or the name is unchanged.
    connect(name_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (save_->isEnabled())
            save();
    });
    column->addWidget(name_);
    column->addStretch(1);
    scroll->setWidget(new ContentBox(kMaxContentWidth, body));
    page->addWidget(scroll, 1);

    if (services_.bloc) {
        // A rename can be recognised only by comparing two states, so the last one is kept between
        // calls. It starts from the current state, giving the first delivery something to compare
        // with.
        auto previous = std::make_shared<EmojiState>(services_.bloc->state());
        services_.bloc->listen(this, [this, previous](const EmojiState& next) {
            // Copied and replaced before heard() runs, so a state delivered from within that call
            // would be compared with this one and could not alter the copy in use.
            const EmojiState before = *previous;
            *previous = next;
            heard(before, next);
        });
    }
    refresh();
}

void EditEmojiScreen::open(QWidget* context, const CustomEmoji& emoji, EmojiScreenServices services) {
    const QPointer<QWidget> from(context);
    NavigatorUtils::pushPage(context, kRouteName,
                             [emoji, services, from] { return new EditEmojiScreen(emoji, services, from); });
}

// Compares with the name the page was opened with, as emoji_ is not updated later. For "cat",
// typing "cat " tidies back to "cat" and counts as no change.
bool EditEmojiScreen::hasChanges() const {
    return EmojiNameRules::tidy(name_->text()) != emoji_.name;
}

void EditEmojiScreen::refresh() {
    save_->setEnabled(!saving_ && hasChanges());
    save_->setText(saving_ ? QString() : AppLocalizations::of(this).save());
    ring_->setVisible(saving_);
}

void EditEmojiScreen::save() {
    const QString problem = emojiNameError(AppLocalizations::of(this), name_->text());
    name_->setErrorText(problem);
    if (!problem.isEmpty() || !services_.bloc || services_.bloc->isClosed())
        return;
    // Set before the event is added, because heard() ignores errors and renames for closing
    // purposes unless saving_ is true, and an answer could arrive during add().
    saving_ = true;
    refresh();
    services_.bloc->add(UpdateEmoji{emoji_.id, EmojiNameRules::tidy(name_->text())});
}

// Both states must contain the emoji for a rename to count, so its being added or removed is not
// mistaken for one. With "cat" before and "dog" after, a saving page closes; the same change on an
// idle page does nothing.
void EditEmojiScreen::heard(const EmojiState& previous, const EmojiState& next) {
    const std::optional<CustomEmoji> before = emojiOf(previous, emoji_.id);
    const std::optional<CustomEmoji> after = emojiOf(next, emoji_.id);
    const bool renamed = before && after && before->name != after->name;
    if (!renamed && !next.errorMessage)
        return;
    // Tested before the rename, so a state carrying both keeps the page open and shows the error.
    // Clearing saving_ brings the button back for another try; an error that arrives while idle is
    // not shown here.
    if (next.errorMessage && saving_) {
        saving_ = false;
        refresh();
        showTopErrorSnackBar(this, *next.errorMessage);
        return;
    }
    if (saving_)
        NavigatorUtils::popIfCurrent(this);
}

}  // namespace zt

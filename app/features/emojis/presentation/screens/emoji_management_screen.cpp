/*
 * Builds the page and keeps its three stacked views, the ring, the note and the grid, in step with
 * the bloc's state through follow(). A tapped card arrives as emojiTapped and opens a bottom
 * sheet, whose buttons close the sheet and then call the matching method of the screen. Reloading
 * and deleting just post events to the bloc, and the page changes when a new state comes back.
 * Code that can run after the page is gone, such as sheet buttons and the create coroutine, holds
 * it through a QPointer and tests that before use.
 */
#include "features/emojis/presentation/screens/emoji_management_screen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/images/image_viewer_dialog.h"
#include "core/layout/content_box.h"
#include "core/layout/window_class.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
#include "features/emojis/presentation/screens/create_emoji_screen.h"
#include "features/emojis/presentation/screens/edit_emoji_screen.h"
#include "features/emojis/presentation/screens/emoji_grid.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this QLabel would guess the format and could render markup found in the text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* emptyNote(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(u"emoji-management-empty"_s);
    auto* column = new QVBoxLayout(box);
    // The stretches of 1 above and 2 below put the note over the middle: 300 px of spare height
    // become 100 above and 200 below.
    column->addStretch(1);
    auto* icon = new GlyphIcon(Glyph::emojiEmotionsOutline, 64, zt(parent).colors.inkMuted, box);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    // These two stay English on purpose: they are not catalogue texts.
    auto* title = plainLabel(u"No emojis yet"_s, box);
    QFont font = title->font();
    font.setPointSizeF(18);
    title->setFont(font);
    column->addWidget(title);
    column->addSpacing(8);
    auto* hint = plainLabel(u"Create your first custom emoji!"_s, box);
    followRole(hint, QPalette::WindowText, zt(parent).colors.inkMuted);
    column->addWidget(hint);
    column->addStretch(2);
    return box;
}

// One colour serves both the icon and the text, which is how the delete row comes out entirely in
// the error colour.
QPushButton* sheetRow(Glyph glyph, const QString& text, const QColor& colour, QWidget* parent) {
    auto* row = new QPushButton(glyphIcon(glyph, colour, 24), text, parent);
    row->setFlat(true);
    row->setProperty(ZtStyle::kButtonKind, u"text"_s);
    row->setIconSize(QSize(24, 24));
    row->setMinimumHeight(52);
    row->setStyleSheet(u"text-align: left; padding-left: 16px;"_s);
    followRole(row, QPalette::ButtonText, colour);
    return row;
}

}  // namespace

EmojiManagementScreen::EmojiManagementScreen(EmojiScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(u"emoji-management-screen"_s);
    setAutoFillBackground(true);
    // Lets the page take keyboard focus by tab or click, which keyPressEvent() needs for the
    // refresh keys.
    setFocusPolicy(Qt::StrongFocus);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = followMadeText(new EmojiPageBar(l10n.myEmojis(), kMaxContentWidth, this),
                               &AppLocalizations::myEmojis);
    bar->addAction(Glyph::refresh, l10n.refresh(), [this] { reload(); })
        ->setObjectName(u"emoji-management-refresh"_s);
    // The frame goes into the layout, not the bar, because the bar has already been handed to the
    // frame as its content.
    page->addWidget(bar->frame());

    body_ = new QWidget;
    auto* padding = new QVBoxLayout(body_);
    // No bottom margin, so the cards scroll down to the window's edge and pass behind the floating
    // button.
    padding->setContentsMargins(16, 12, 16, 0);
    auto* holder = new QWidget(body_);
    padding->addWidget(holder);
    stack_ = new QStackedLayout(holder);
    loading_ = new QWidget(holder);
    auto* ring = new QVBoxLayout(loading_);
    ring->addWidget(new ProgressSpinner(32, 3, std::nullopt, loading_), 0, Qt::AlignCenter);
    stack_->addWidget(loading_);
    // The note gets the page as parent because it reads its colours from there while being built.
    // Adding it to the stack then moves it under the holder.
    empty_ = emptyNote(this);
    stack_->addWidget(empty_);
    list_ = new PaintedList(services_.clockOrDefault(), holder);
    list_->setObjectName(u"emoji-management-grid"_s);
    list_->setFrameShape(QFrame::NoFrame);
    list_->viewport()->setAutoFillBackground(false);  // the cards stand on the page
    stack_->addWidget(list_);
    grid_ = new EmojiGrid(*list_, services_.clockOrDefault());
    // The grid's constructor takes no parent, so ownership is set here. The page may delete the
    // list and the grid in either order, as the grid checks whether its list still exists.
    grid_->setParent(this);
    connect(grid_, &EmojiGrid::emojiTapped, this, &EmojiManagementScreen::showOptions);
    auto* content = new ContentBox(kMaxContentWidth, body_, this);
    page->addWidget(content, 1);

    const ZtTokens tokens = zt(this);
    // A direct child of the page outside any layout, so that it can float over the grid.
    // placeCreateButton() has to position it.
    create_ = new QPushButton(glyphIcon(Glyph::add, tokens.colors.onPrimary, 24), l10n.createEmoji(), this);
    setThemedIcon(create_, Glyph::add, &ThemeColors::onPrimary, 24);
    create_->setObjectName(u"emoji-management-create"_s);
    create_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    create_->setIconSize(QSize(24, 24));
    create_->setMinimumHeight(56);
    create_->setCursor(Qt::PointingHandCursor);
    connect(create_, &QPushButton::clicked, this,
            [this] { async::detach(openCreate(), u"EmojiManagement"_s); });

    if (services_.bloc) {
        services_.bloc->listen(this, [this](const EmojiState& state) { follow(state); });
        // Shows the state the bloc already holds, without waiting for the next change. With no
        // bloc the stack stays on its first widget, the loading ring.
        follow(services_.bloc->state());
    }
}

EmojiManagementScreen::~EmojiManagementScreen() = default;

void EmojiManagementScreen::open(QWidget* context) {
    open(context, EmojiScreenServices::fromLocator());
}

void EmojiManagementScreen::open(QWidget* context, EmojiScreenServices services) {
    // Built under its opener, so it reads the opener's texts and theme before the route adopts it.
    const QPointer<QWidget> from(context);
    // The builder holds its own copy of the services and a guarded pointer to the opener. If the
    // opener is gone when the builder runs, the screen is created without a parent.
    NavigatorUtils::pushPage(context, kRouteName,
                             [services, from] { return new EmojiManagementScreen(services, from); });
}

// Read from the stack itself, so there is no separate flag that could disagree with what is
// visible.
EmojiManagementScreen::Shown EmojiManagementScreen::shown() const {
    if (stack_->currentWidget() == loading_)
        return Shown::loading;
    return stack_->currentWidget() == empty_ ? Shown::empty : Shown::grid;
}

// Does nothing without a bloc or once it is closed. The answer arrives through follow().
void EmojiManagementScreen::reload() {
    if (services_.bloc && !services_.bloc->isClosed())
        services_.bloc->add(LoadUserEmojis{});
}

// Loading is tested first, so the ring shows even when the state still carries emojis, and the
// grid keeps its rows meanwhile. Any other status is judged by the list alone.
void EmojiManagementScreen::follow(const EmojiState& state) {
    if (state.status == EmojiStatus::loading) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    if (state.userEmojis.isEmpty()) {
        stack_->setCurrentWidget(empty_);
        // The hidden grid is emptied too, so that emojiAt() and the model do not go on reporting
        // emojis that no longer exist.
        grid_->show({}, adaptiveGridDelegate(this, 4, 120, 0.85, 12, 12));
        return;
    }
    stack_->setCurrentWidget(list_);
    grid_->show(state.userEmojis, adaptiveGridDelegate(this, 4, 120, 0.85, 12, 12));
}

void EmojiManagementScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
    placeCreateButton();
}

void EmojiManagementScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The rule is derived from the page, so a new page size calls for a new rule and not just
    // another relayout with the old one. The stack is left alone: a resize while loading keeps the
    // ring in view.
    if (services_.bloc)
        grid_->show(services_.bloc->state().userEmojis, adaptiveGridDelegate(this, 4, 120, 0.85, 12, 12));
    placeCreateButton();
}

void EmojiManagementScreen::keyPressEvent(QKeyEvent* event) {
    // The bitwise test binds tighter than &&, so this reads as R together with Ctrl, and further
    // modifiers such as Shift do not prevent it. Other keys go to the base class, which lets a
    // parent widget have them.
    if (event->key() == Qt::Key_F5 ||
        (event->key() == Qt::Key_R && event->modifiers() & Qt::ControlModifier)) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A size hint of 150 by 40 becomes 174 by 56. On a page of 1440 by 800 in the large layout, right
// is 1424 - (1440 - 1040) / 2 = 1224, so the button lands at x 1050 and y 728. At its minimum
// height it covers 56 + 16 = 72 px from the bottom, which fits in the grid's bottom space of 80.
void EmojiManagementScreen::placeCreateButton() {
    const QSize size = create_->sizeHint().expandedTo(QSize(0, 56)) + QSize(24, 0);
    // On large windows the button stands at the end edge of the centred content column.
    double right = width() - 16;
    if (isLargeLayout(this))
        right -= std::max(0.0, (width() - kMaxContentWidth) / 2);
    create_->setGeometry(int(right) - size.width(), height() - 16 - size.height(), size.width(),
                         size.height());
    // The button overlaps its sibling, the content box, and has to stay above it to be seen and
    // clicked.
    create_->raise();
}

// Asks for a free slot before opening the create page. The wait can outlast this page, so self is
// tested before any member is touched again.
QCoro::Task<void> EmojiManagementScreen::openCreate() {
    const QPointer<EmojiManagementScreen> self(this);
    QCoro::Task<bool> asking = services_.slotFree(this);
    const bool free = co_await std::move(asking);
    if (!free || !self)
        co_return;
    CreateEmojiScreen::open(this, services_);
}

// The emoji may be a reference into a grid row that a reload replaces while the sheet is open, so
// the builder and the buttons carry copies.
void EmojiManagementScreen::showOptions(const CustomEmoji& emoji) {
    const QPointer<EmojiManagementScreen> self(this);
    showAppBottomSheet(
        this,
        [self, emoji] {
            auto* sheet = new QWidget;
            sheet->setObjectName(u"emoji-options-sheet"_s);
            const AppLocalizations& l10n = AppLocalizations::of(self);
            const ZtTokens tokens = zt(self);
            const QColor danger = ThemeScope::of(self)->scheme.error;
            auto* column = new QVBoxLayout(sheet);
            column->setContentsMargins(8, 12, 8, 12);
            // This helper captures by reference, which is fine as it runs just while the sheet is
            // being built. The click handler inside it runs much later and therefore captures by
            // value.
            const auto row = [&](Glyph glyph, const QString& text, const QColor& colour, const QString& key,
                                 void (EmojiManagementScreen::*action)(const CustomEmoji&)) {
                QPushButton* button = sheetRow(glyph, text, colour, sheet);
                button->setObjectName(key);
                QObject::connect(button, &QPushButton::clicked, sheet, [sheet, self, emoji, action] {
                    // The sheet goes first, so that the dialog or page opened by the action does
                    // not end up on top of it.
                    closeRoute(sheet);
                    if (self)
                        (self.data()->*action)(emoji);
                });
                column->addWidget(button);
            };
            row(Glyph::openInNew, l10n.viewFullSize(), tokens.colors.ink, u"emoji-option-view"_s,
                &EmojiManagementScreen::viewFullSize);
            row(Glyph::editNote, l10n.editEmoji(), tokens.colors.ink, u"emoji-option-edit"_s,
                &EmojiManagementScreen::openEdit);
            row(Glyph::deleteOutline, l10n.deleteEmoji(), danger, u"emoji-option-delete"_s,
                &EmojiManagementScreen::confirmDelete);
            return sheet;
        },
        {}, u"emoji-options"_s);
}

void EmojiManagementScreen::viewFullSize(const CustomEmoji& emoji) {
    ImageViewerOptions options;
    options.imageUrl = emoji.url;
    // Built from the id, so two emojis with the same picture address still get different tags: id
    // 42 gives emoji_42.
    options.heroTag = u"emoji_"_s + emoji.id;
    options.generated = false;
    async::detach(openImageViewer(this, options), u"EmojiManagement"_s);
}

void EmojiManagementScreen::openEdit(const CustomEmoji& emoji) {
    // Passing the services on makes the edit page work with the same bloc as this one.
    EditEmojiScreen::open(this, emoji, services_);
}

void EmojiManagementScreen::confirmDelete(const CustomEmoji& emoji) {
    const QPointer<EmojiManagementScreen> self(this);
    // Taken out of the page so that confirming does not depend on the page still being there. The
    // isClosed() test below reads the object, so the bloc has to live at least as long as the
    // dialog.
    EmojiBloc* bloc = services_.bloc;
    showAppDialog(
        this,
        [self, emoji, bloc] {
            const AppLocalizations& l10n = AppLocalizations::of(self);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"emoji-delete-dialog"_s);
            followTitle(dialog, &AppLocalizations::deleteEmoji);
            auto* text = new QLabel();
            // The message is given as a function of the localizations with its own copy of the
            // name, so it can be made again after this builder has returned.
            followText(text,
                       [a = emoji.name](const AppLocalizations& t) { return t.deleteEmojiConfirmation(a); });
            // The message contains a name typed by the user, which must appear literally even if
            // it looks like markup.
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            dialog->setContent(text);
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog); }),
                           &AppLocalizations::cancel)
                ->setObjectName(u"emoji-delete-cancel"_s);
            QPushButton* yes =
                followMadeText(dialog->addAction(l10n.delete_(), AppAlertDialog::Action::filled,
                                                 [dialog, bloc, emoji] {
                                                     // This posts the event and closes the dialog at
                                                     // once, without waiting for the deletion. The card
                                                     // leaves the grid when the bloc reports a list
                                                     // without it.
                                                     if (bloc && !bloc->isClosed())
                                                         bloc->add(DeleteEmoji{emoji.id});
                                                     closeRoute(dialog);
                                                 }),
                               &AppLocalizations::delete_);
            yes->setObjectName(u"emoji-delete-confirm"_s);
            // Held in a variable because the reference below points into the shared theme, which
            // has to stay alive until both colours are read.
            const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(self);
            const ToolkitTheme& theme = *heldTheme;
            followRole(yes, QPalette::Button, theme.scheme.error);
            followRole(yes, QPalette::ButtonText, theme.scheme.onError);
            return dialog;
        },
        true, u"emoji-delete"_s);
}

}  // namespace zt

/*
 * Shows the group chats and the direct messages as two tabs over a stack of pages, under an app
 * bar whose side buttons belong to the group section. The chosen section is kept in one selection
 * shared by the whole process, not in the widget. Tab clicks and show() write to that selection,
 * and its changed signal makes each ChatSections turn its page through setSection(). The tabs'
 * accessible names are refreshed when the section, the counts, the language or the widget's place
 * changes.
 */
#include "features/chat_list/presentation/chat_sections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/layout/window_class.h"
#include "core/theme/zt_style.h"
#include "core/widgets/notice_badge.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "features/friends/data/direct_messages_service.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"

namespace zt {

namespace {

// Made at the first call and kept until the program ends, so a section can be chosen before a
// ChatSections exists and the choice outlasts the widget.
ChatSectionSelection& selectionState() {
    static ChatSectionSelection selection;
    return selection;
}

// A section tab: its label (the text and the unread pill) centred inside, sized by the label.
class SectionTab : public QToolButton {
public:
    SectionTab(UnreadTabLabel* label, QWidget* parent) : QToolButton(parent), label_(label) {
        label->setParent(this);
        // Lets clicks on the label pass to the button beneath it; otherwise the middle of the tab
        // would not react.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kSide, 0, kSide, 0);
        row->addStretch(1);
        row->addWidget(label);
        row->addStretch(1);
    }

    UnreadTabLabel* label() const { return label_; }

    // The button has no text of its own, so its usual hint would not count the label. A label of
    // 60 by 18 gives 60 + 32 = 92 wide and, as 18 + 16 is under the least height, 36 high; one 24
    // high gives 40.
    QSize sizeHint() const override {
        const QSize inner = label_->sizeHint();
        return QSize(inner.width() + 2 * kSide, std::max(kLeastHeight, inner.height() + 16));
    }
    QSize minimumSizeHint() const override {
        const QSize inner = label_->minimumSizeHint();
        return QSize(inner.width() + 2 * kSide, std::max(kLeastHeight, inner.height() + 16));
    }

private:
    static constexpr int kSide = 16;
    static constexpr int kLeastHeight = 36;
    UnreadTabLabel* label_;
};

}  // namespace

ChatSections::ChatSections(QWidget* groups, QWidget* direct, DirectMessagesService* directService,
                           QWidget* parent)
    : QWidget(parent), directService_(directService) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The app bar: the group section's buttons at the sides of the centred title.
    auto* appBar = new QWidget(this);
    appBar->setObjectName(QStringLiteral("chat-sections-app-bar"));
    auto* appRow = new QHBoxLayout(appBar);
    appRow->setContentsMargins(8, 8, 8, 0);
    groupActions_ = new QWidget(appBar);
    auto* leading = new QHBoxLayout(groupActions_);
    leading->setContentsMargins(0, 0, 0, 0);
    auto* trailingBox = new QWidget(appBar);
    auto* trailing = new QHBoxLayout(trailingBox);
    trailing->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(appBar);
    title_->setObjectName(QStringLiteral("chat-list-heading"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    QFont f = title_->font();
    f.setPixelSize(20);
    f.setBold(true);
    title_->setFont(f);
    // With another kind of widget as `groups` the cast gives null and both side boxes stay empty.
    // Adding the buttons to these layouts moves them out of the screen and into the app bar.
    if (auto* screen = qobject_cast<ChatListScreen*>(groups)) {
        leading->addWidget(screen->newFolderButton());
        trailing->addWidget(screen->sortButton());
    }
    // Both sides have the same fixed width, with or without a button, so the title between them
    // stays centred.
    groupActions_->setFixedWidth(44);
    trailingBox->setFixedWidth(44);
    appRow->addWidget(groupActions_);
    appRow->addWidget(title_, 1);
    appRow->addWidget(trailingBox);
    column->addWidget(appBar);
    trailingBox_ = trailingBox;

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("chat-sections"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 4);
    row->setSpacing(8);
    tabRow_ = row;
    // In the wide layout the tabs take their own widths, centred between these two.
    for (QSpacerItem** space : {&leadSpace_, &trailSpace_}) {
        *space = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    row->addItem(leadSpace_);
    groupsTab_ = new SectionTab(new ChatsTabLabel, bar);
    directTab_ = new SectionTab(new MessagesTabLabel, bar);
    // Auto-exclusive buttons under one parent act as a group: checking one unchecks the other, and
    // a click on the checked one does not clear it.
    for (QToolButton** tab : {&groupsTab_, &directTab_}) {
        (*tab)->setCheckable(true);
        (*tab)->setAutoExclusive(true);
        (*tab)->setToolButtonStyle(Qt::ToolButtonTextOnly);
        (*tab)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(*tab);
    }
    row->addItem(trailSpace_);
    groupsTab_->setObjectName(QStringLiteral("chats-section-tab"));
    directTab_->setObjectName(QStringLiteral("dm-section-tab"));
    column->addWidget(bar);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(groups);
    pages_->addWidget(direct);
    // Each section's decorations step on their own 30 fps clock.
    for (QWidget* page : {groups, direct}) {
        if (page) {
            new CosmeticClockScope(page, 30);
        }
    }
    column->addWidget(pages_, 1);
    // A click only writes the selection. The page turns when the changed signal comes back to
    // setSection().
    connect(groupsTab_, &QToolButton::clicked, this, [] { show(0); });
    connect(directTab_, &QToolButton::clicked, this, [] { show(1); });
    connect(&chatsTabCountListenable(), &UnreadSources::changed, this, &ChatSections::refreshLabels);
    followLanguage(
        this, [this](const AppLocalizations&) { refreshLabels(); }, "labels");
    connect(&selection(), &ChatSectionSelection::changed, this, [this](int section) { setSection(section); });
    // The signal reports later changes only, so the stored section is applied here, once all the
    // widgets it touches exist.
    setSection(selectionState().value());
}

ChatSections::~ChatSections() = default;

void ChatSections::show(int section) {
    // Any number other than 1 means the group section, so show(7) selects 0. setSection() follows
    // the same rule.
    selectionState().set(section == 1 ? 1 : 0);
}

int ChatSections::selected() {
    return selectionState().value();
}

ChatSectionSelection& ChatSections::selection() {
    return selectionState();
}

int ChatSections::section() const {
    return pages_->currentIndex();
}

// Changes this widget alone and does not write the selection, so the signal that calls it cannot
// go round in a loop.
void ChatSections::setSection(int section) {
    pages_->setCurrentIndex(section == 1 ? 1 : 0);
    groupsTab_->setChecked(section != 1);
    directTab_->setChecked(section == 1);
    // Both side boxes are hidden together; hiding one would push the title off centre.
    groupActions_->setVisible(section != 1);
    trailingBox_->setVisible(section != 1);
    refreshLabels();
}

void ChatSections::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = isWideLayout(this);
    // The rest runs only when the layout turns from narrow to wide or back, which spares a new
    // layout of the tabs on every resize.
    if (wide_ == wide) {
        return;
    }
    wide_ = wide;
    for (QSpacerItem* space : {leadSpace_, trailSpace_}) {
        // In the wide layout the spacers take the spare room and the tabs keep their own width, at
        // least 140. In the narrow one the spacers take nothing and the tabs share the whole row.
        space->changeSize(0, 0, wide ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    // A spacer does not tell its layout about a changed size, so the layout's stored sizes have to
    // be dropped by hand.
    tabRow_->invalidate();
    for (QToolButton* tab : {groupsTab_, directTab_}) {
        tab->setSizePolicy(wide ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
        tab->setMinimumWidth(wide ? 140 : 0);
    }
}

// During construction the widget may not have a catalogue above it yet. These two events are when
// it can have gained one, so the labels are tried again.
bool ChatSections::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        refreshLabels();
    }
    return QWidget::event(event);
}

void ChatSections::refreshLabels() {
    if (!LocalizationScope::nearest(this)) {
        return;  // placed later: the texts come with the place
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const UnreadSources& s = UnreadSources::instance();
    followText(title_, &AppLocalizations::chats);
    // The labels follow their counts themselves; assistive technology reads the text and the count.
    const auto named = [](QToolButton* tab, const QString& text, int count) {
        // With a count of 3 the name is the text, a comma and the count's text; with 0 it is the
        // text alone.
        tab->setAccessibleName(count > 0 ? text + QStringLiteral(", ") + noticeCountText(count) : text);
        // The tab's size hint comes from its label, which changes with count and language, so the
        // layout is told to ask again.
        tab->updateGeometry();
    };
    named(groupsTab_, texts.chats(), s.countedGroups() + s.joinRequestsWaiting());
    // Without a service the count is 0, so only the tab's text is read out.
    named(directTab_, texts.messagesTab(), directService_ ? directService_->unreadCount() : 0);
}

}  // namespace zt

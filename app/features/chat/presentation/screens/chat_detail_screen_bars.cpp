// The chat screen's top: the back button, the title and subtitle (a channel's, a thread's, a direct
// chat's), the menu of a group or direct chat with the entries of chat_menus.h, their actions, and the
// two listeners that keep the chat in step with the chats list.

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/services/chat_mute_service.h"
#include "core/theme/notice_dot.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/share_sheet.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/ai_qa/ai_qa_screen.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_labels.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/channels/channels_button.h"
#include "features/chat/presentation/direct/direct_chat_pieces.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/screens/chat_menus.h"
#include "features/chat/presentation/translation/translating_bar.h"
#include "features/chat/presentation/widgets/chat_theme_picker.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/presentation/widgets/report_dialog.h"
#include "features/chat/presentation/widgets/rounded_menu.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/friends/presentation/people_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// Makes a 40 px square tool button with a 24 px icon, which leaves 8 px on each side; buildAppBar
// relies on that margin when it lays marks over the menu button. The ink is baked into this first
// icon, so applyBarColours later sets a themed icon in its place. The object name matters too,
// since the back button is found again by it.
QToolButton* barButton(QWidget* parent, Glyph glyph, const QColor& ink, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setIcon(glyphIcon(glyph, ink, 24));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// One entry of the chat menus: the icon (with its new-feature dot), 8 px, the text (a second line or a
// count where the entry has one), 48 px high, highlighted under the pointer.
class MenuEntryRow : public MenuActionRow {
public:
    // Builds the row from one entry and hands the action to MenuActionRow. The ink comes from
    // openMenu, which picks it by the entry's tone, and colours both the icon and the main text.
    // The second line and the badge take their colours from the theme around the parent instead,
    // so they look the same whatever the tone.
    MenuEntryRow(const ChatMenuEntry& entry, const QColor& ink, QAction* action, QWidget* parent)
        : MenuActionRow(action, parent) {
        // The object name is derived from the entry's value: "search" gives "chat-menu-search".
        // Two values depart from that: "jump_to_author" is written with hyphens, and "mute" is
        // renamed just below. The value itself stays untouched, because menuSelected matches on
        // it.
        setObjectName(entry.value == QLatin1String("jump_to_author")
                          ? QStringLiteral("chat-menu-jump-to-author")
                          : QStringLiteral("chat-menu-") + entry.value);
        if (entry.value == QLatin1String("mute")) {
            setObjectName(QStringLiteral("direct-chat-mute"));
        }
        setMouseTracking(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 4, 16, 4);
        row->setSpacing(8);
        auto* icon = new QLabel;
        icon->setPixmap(glyphIcon(entry.icon, ink, 20).pixmap(20, 20));
        icon->setFixedSize(20, 20);
        // The mark wraps the icon and takes its place in the row, so the dot sits on the icon and
        // the text does not shift for it.
        row->addWidget(new NewFeatureMark(entry.marks, icon), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(0);
        auto* text = new QLabel(entry.text);
        // Plain text keeps names typed by people literal: a name such as "<b>Ann</b>" shows its
        // brackets instead of turning bold.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(entry.wraps);
        // Caps the text at 240 px, so a long name cannot stretch the menu. Entries that set wraps
        // continue on the next line within that width.
        text->setMaximumWidth(240);
        followRole(text, QPalette::WindowText, ink);
        texts->addWidget(text);
        if (!entry.secondLine.isEmpty()) {
            auto* second = new QLabel(entry.secondLine);
            second->setTextFormat(Qt::PlainText);
            QFont small = second->font();
            small.setPixelSize(12);
            second->setFont(small);
            followRole(second, QPalette::WindowText, ThemeScope::of(parent)->scheme.onSurfaceVariant);
            texts->addWidget(second);
        }
        row->addLayout(texts, 1);
        // Zero means there is no badge, so the label is not created at all.
        if (entry.badge > 0) {
            // The count is plain: a chat owner needs the number, not a cap.
            auto* badge = new QLabel(QString::number(entry.badge));
            badge->setObjectName(QStringLiteral("chat-menu-settings-pending"));
            badge->setAlignment(Qt::AlignCenter);
            // A minimum and not a fixed size: one digit sits in a 20 px square, while a count such
            // as 1250 widens the badge and stays readable.
            badge->setMinimumSize(20, 20);
            const ZtTokens tokens = zt(parent);
            followRole(badge, QPalette::WindowText, tokens.onNotice());
            followRole(badge, QPalette::Window, tokens.notice());
            // A label does not paint its own background by default; without this the Window colour
            // set above would not show.
            badge->setAutoFillBackground(true);
            row->addWidget(badge, 0, Qt::AlignVCenter);
        }
    }
};

}  // namespace

// Creates the widgets first, then fills them through refreshTitles and applyBarColours, and
// subscribes to the chats list in between. Those two methods work on title_, subtitle_ and
// menuButton_, so they must come after the creation of these members. The direct or group shape is
// chosen here once; later updates change texts, colours and dots but do not rebuild the bar.
QWidget* ChatDetailScreen::buildAppBar() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* bar = new QWidget(this);  // under the screen, so its views read the catalogue
    bar->setObjectName(QStringLiteral("chat-app-bar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);

    QToolButton* back = barButton(bar, Glyph::arrowBack, tokens.colors.ink, QStringLiteral("chat-back"));
    // The navigator is looked up at the moment of the click, and a screen without one ignores the
    // click.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    // The pane's own chat has no way back: the chat list is beside it.
    back->setVisible(!ChatPaneScope::isPaneChat(this));
    row->addWidget(back);

    auto* titles = new QWidget(bar);
    titles->setObjectName(QStringLiteral("chat-titles"));
    auto* titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    title_ = new QLabel(titles);
    title_->setObjectName(QStringLiteral("chat-title"));
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    subtitle_ = new QLabel(titles);
    subtitle_->setObjectName(QStringLiteral("chat-subtitle"));
    QFont subFont = subtitle_->font();
    subFont.setPixelSize(12);
    subtitle_->setFont(subFont);
    // Both labels ignore their own text width when the row is laid out. Without this a long title
    // would demand its full width and push the buttons out of the bar; with it, the title gets
    // what is left over.
    for (QLabel* label : {title_, subtitle_}) {
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Group titles are centred; a direct chat's title starts at the back button.
        label->setAlignment((isDirect() ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    }
    titleColumn->addWidget(title_);
    titleColumn->addWidget(subtitle_);
    row->addWidget(titles, 1);
    // Needs the friends service. Without it a direct chat keeps the plain title label, which
    // titleText fills with the same directName.
    if (isDirect() && PeopleServices::current().friends) {
        // A direct chat's title is the other person's avatar and name, which opens their profile.
        const QString me = userId();
        // The plain titles are hidden, not deleted, because refreshTitles and applyBarColours go
        // on writing to title_ and subtitle_. The new widget goes in at their index with the same
        // stretch of 1, so it fills the space they leave.
        titles->hide();
        row->insertWidget(
            row->indexOf(titles),
            new DirectChatTitle(currentChat_.direct->otherFor(me), directName(currentChat_, me, texts),
                                PeopleServices::current(), bar),
            1);
    }
    if (!isDirect()) {
        // A tap on the title opens the chat's profile.
        titles->setCursor(Qt::PointingHandCursor);
        // The titles are a plain widget with no click signal, so the screen watches their events
        // through its own event filter.
        titles->installEventFilter(this);
    }

    // Has no parent yet. A group chat passes it on to the new-feature mark below; a direct chat
    // has no use for it and must delete it itself.
    auto* menuIcon = new QLabel;
    setThemedPixmap(menuIcon, Glyph::moreVert, &ThemeColors::ink, 24);
    menuIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    menuButton_ = barButton(bar, Glyph::moreVert, tokens.colors.ink,
                            isDirect() ? QStringLiteral("direct-chat-menu") : QStringLiteral("chat-menu"));
    followToolTip(menuButton_, &AppLocalizations::moreOptions);
    if (!isDirect()) {
        // The new-feature dot of what the menu leads to, over the button.
        menuButton_->setIcon(QIcon());
        // The button's own icon has just been cleared, because the label inside this mark draws
        // the glyph; keeping both would draw it twice. At 8, 8 with a size of 24 the mark is
        // centred in the 40 px button, exactly where the icon would be.
        auto* mark = new NewFeatureMark(NewInChat::menuButton(currentChat_, userId()), menuIcon, menuButton_);
        // The mark covers the middle of the button, so it lets the mouse through and the button
        // itself gets the hover and the clicks.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setGeometry(8, 8, 24, 24);
        // The pending-requests dot over the menu button, for who may answer requests here.
        auto* dot = new NoticeDot(8, std::nullopt, std::nullopt, 2, QString(), menuButton_);
        dot->setObjectName(QStringLiteral("chat-menu-pending-dot"));
        // For the 40 px button this is x = 28, y = 4, the upper right corner. The offset is worked
        // out once, which is enough because the button has a fixed size.
        dot->move(menuButton_->width() - 12, 4);
        // Reads the role, the switch and the count afresh on each call, so it can serve as the
        // handler of both signals below. The dot needs all three conditions: with 3 requests
        // waiting it stays hidden from someone who may not answer them, and a manager does not see
        // it at 0.
        auto refreshDot = [this, dot] {
            const bool may = mayManageRequestsHere(currentChat_, userId(), RolesSwitch::on().value(),
                                                   ChatRolesScope::read(this));
            dot->setVisible(may && UnreadSources::instance().hasJoinRequests() &&
                            UnreadSources::instance().pendingFor(currentChat_.id) > 0);
        };
        // The dot is the context object of this connection and the next, so both end when the dot
        // is destroyed and the lambda cannot touch a deleted widget.
        connect(&UnreadSources::instance(), &UnreadSources::joinRequestsChanged, dot, refreshDot);
        // Roles can change while the chat is open, which changes who may answer requests; without
        // this the dot would keep the answer from when the bar was built. A chat outside a roles
        // scope has no slot and skips it.
        if (ChatRolesSlot* slot = ChatRolesScope::slotOf(this)) {
            connect(slot, &ChatRolesSlot::changed, dot, refreshDot);
        }
        refreshDot();
    } else {
        // Nothing has taken this label over in a direct chat, where the button shows its own icon,
        // so it would leak here.
        delete menuIcon;
    }
    connect(menuButton_, &QToolButton::clicked, this, [this] { openMenu(menuButton_); });
    if (!isDirect()) {
        // Hidden while the chat shows no channels.
        row->addWidget(new ChannelsButton(currentChat_, userId(), bar));
    }
    row->addWidget(menuButton_);

    refreshTitles();
    if (sources_.chats) {
        // Records what the list says now, before subscribing. followListed compares each new state
        // with this baseline, so a state that repeats the same listing changes nothing in the open
        // chat.
        listedChannelFields_ = listedChannelFields(sources_.chats->state().chats, currentChat_.id);
        for (const Chat& listed : sources_.chats->state().chats) {
            if (listed.id == currentChat_.id) {
                listedNarration_ = listed.narratorForEveryone;
            }
        }
        subscriptions_.append(
            sources_.chats->listen(this, [this](const ChatsState& state) { followListed(state); }));
    }
    applyBarColours();
    // The band takes the theme's app bar colour, so a chat theme chosen later shows at once.
    return new ContentAppBar(kContentMaxWidth, bar);
}

// Sets the colours of a bar that already exists, and may be called again. It returns early while
// the bar has not been built; title_ stands for the whole bar in that check.
void ChatDetailScreen::applyBarColours() {
    if (!title_) {
        return;
    }
    const ZtTokens tokens = zt(this);
    for (QLabel* label : {title_, subtitle_}) {
        followRole(label, QPalette::WindowText, label == title_ ? tokens.colors.ink : tokens.colors.inkMuted);
    }
    // The back button is not kept in a member, so it is looked up by object name below the screen.
    // The bar was created as a child of the screen, which lets this work even before buildAppBar
    // has returned.
    for (QToolButton* button : findChildren<QToolButton*>(QStringLiteral("chat-back"))) {
        setThemedIcon(button, Glyph::arrowBack, &ThemeColors::ink, 24);
    }
    if (menuButton_) {
        if (isDirect()) {
            // The menu glyph lives in two places: in a direct chat it is the button's icon, in a
            // group it is the label inside the mark. Setting the button's icon in a group would
            // draw a second glyph under the first.
            setThemedIcon(menuButton_, Glyph::moreVert, &ThemeColors::ink, 24);
        } else if (auto* icon = menuButton_->findChild<QLabel*>()) {
            setThemedPixmap(icon, Glyph::moreVert, &ThemeColors::ink, 24);
        }
    }
}

// Picks the title by the first case that fits: direct chat, channel, thread, then the chat's
// stored title. The order matters, as the thread lookup is reached only by chats that are neither
// direct nor shown as a channel, and its empty result falls through to the stored title.
QString ChatDetailScreen::titleText() const {
    const QList<Chat> listed = listedChats(sources_.chats);
    if (isDirect()) {
        return directName(currentChat_, userId(), AppLocalizations::of(this));
    }
    if (shownAsChannel(currentChat_)) {
        return channelChatTitle(currentChat_, listed);
    }
    return threadTitleFor(currentChat_, userId(), listed, AppLocalizations::of(this))
        .value_or(currentChat_.title);
}

// An empty string means that there is no subtitle, and refreshTitles then hides the label. A
// direct chat gives that at once; a description of blanks alone is trimmed to it.
QString ChatDetailScreen::subtitleText() const {
    if (isDirect()) {
        return {};
    }
    if (shownAsChannel(currentChat_)) {
        // Reads the channel without a check of its own, so shownAsChannel must be true only for a
        // chat that has channel data. refreshTitles depends on the same rule.
        return channelHashName(currentChat_.channel->name);
    }
    const QList<Chat> listed = listedChats(sources_.chats);
    // A thread's line of people wins over the description. The test is for a missing value, not an
    // empty one: an empty line of people is returned as it is, and the description is not tried.
    if (std::optional<QString> people =
            threadSubtitle(currentChat_, userId(), listed, AppLocalizations::of(this))) {
        return *people;
    }
    return currentChat_.description.value_or(QString()).trimmed();
}

// Rewrites both labels from currentChat_ and the chats list, so it is to be called after a change
// to either. It can run any number of times, and does nothing before the bar is built.
void ChatDetailScreen::refreshTitles() {
    if (!title_) {
        return;
    }
    title_->setText(titleText());
    const QString subtitle = subtitleText();
    subtitle_->setText(subtitle);
    // The old channel line is removed on each refresh, whatever the chat is now. Otherwise every
    // refresh of a channel would add another line to the column. Resetting the pointer keeps the
    // next call from deleting it twice when no new line is made.
    delete channelLine_;
    channelLine_ = nullptr;
    if (shownAsChannel(currentChat_)) {
        // A channel's name line: its name, a lock when it takes requests, the mature badge.
        const ChannelInfo& channel = *currentChat_.channel;
        channelLine_ = new ChannelNameLine(channel.name, channel.access == ChannelAccess::ask,
                                           currentChat_.mature, 12, zt(this).colors.inkMuted,
                                           QStringLiteral("chat-subtitle"), subtitle_->parentWidget());
        // The line goes into the same column as the subtitle label, which is then hidden, so that
        // one of the two shows at a time.
        subtitle_->parentWidget()->layout()->addWidget(channelLine_);
        subtitle_->setVisible(false);
        return;
    }
    subtitle_->setVisible(!subtitle.isEmpty());
}

// Packs the listed fields the bar depends on into one string, so followListed can detect a change
// with a single comparison. The string is only compared, not parsed. A chat titled "Plot" with no
// channel and no channel list gives "Plot||". A chat missing from the list gives no value, which
// differs from any listed chat.
std::optional<QString> ChatDetailScreen::listedChannelFields(const ChatList& listed, const QString& chatId) {
    for (const Chat& chat : listed) {
        if (chat.id != chatId) {
            continue;
        }
        QStringList parts{chat.title, chat.channel ? chat.channel->name : QString(),
                          chat.channel ? channelAccessName(chat.channel->access) : QString()};
        // The two mature flags are added for channels alone, matching followListed, which copies
        // the flag only when the listed chat has a channel. An example of this part is "1:0", the
        // chat's flag first.
        if (chat.channel) {
            parts.append(QString::number(int(chat.mature)) + QLatin1Char(':') +
                         QString::number(int(chat.channel->mature)));
        }
        // Position is part of each entry, so reordering the channels counts as a change even if
        // the names stay the same. The order of the list itself counts too.
        for (const ChannelRef& ref : chat.channels) {
            parts.append(QStringList{ref.id, ref.name, QString::number(ref.position),
                                     channelAccessName(ref.access), QString::number(int(ref.mature))}
                             .join(QLatin1Char(':')));
        }
        return parts.join(QLatin1Char('|'));
    }
    return std::nullopt;
}

// Copies changes from the chats list into the open chat. Each new listing is compared with the
// previous listing, not with currentChat_: if the chat was changed here and the list still repeats
// its older entry, that repeat does not overwrite the newer value. Channel fields and narration
// have separate baselines, so a change in one does not copy the other.
void ChatDetailScreen::followListed(const ChatsState& state) {
    const std::optional<QString> fields = listedChannelFields(state.chats, currentChat_.id);
    const Chat* listedChat = nullptr;
    for (const Chat& listed : state.chats) {
        if (listed.id == currentChat_.id) {
            listedChat = &listed;
        }
    }
    if (fields != listedChannelFields_) {
        // The baseline moves on even if the chat has left the list. The open chat then keeps its
        // last known fields, and its return to the list counts as a change and is copied again.
        listedChannelFields_ = fields;
        if (listedChat) {
            currentChat_.title = listedChat->title;
            // A listing without channel data leaves the channel already held in place, since
            // titleText and subtitleText may be reading it.
            if (listedChat->channel) {
                currentChat_.channel = listedChat->channel;
                currentChat_.mature = listedChat->mature;
            }
            currentChat_.channels = listedChat->channels;
            // Comes after the fields are copied, because the titles are computed from
            // currentChat_. The channels button holds its own chat and has to be given the new
            // one.
            refreshTitles();
            if (auto* channels = findChild<ChannelsButton*>()) {
                channels->setChat(currentChat_);
            }
        }
    }
    const std::optional<bool> narration =
        listedChat ? std::optional<bool>(listedChat->narratorForEveryone) : std::nullopt;
    if (narration != listedNarration_) {
        listedNarration_ = narration;
        // A chat that has just left the list has no value here and changes nothing. If the list
        // merely catches up with what the open chat already holds, the composer is left alone.
        if (narration && *narration != currentChat_.narratorForEveryone) {
            currentChat_.narratorForEveryone = *narration;
            if (composer_) {
                // The composer gets the answer for this user, worked out by mayNarrate from the
                // flag just stored, so the assignment must come first.
                composer_->setMayNarrate(currentChat_.mayNarrate(userId()));
            }
        }
    }
}

// Gathers the facts and leaves the choice of entries to directMenuEntries or groupMenuEntries.
// openMenu calls it for each opening, so mutes, roles, pending counts and messages are as they
// stand at that moment.
QList<ChatMenuEntry> ChatDetailScreen::menuEntries() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString me = userId();
    if (isDirect()) {
        DirectMenuFacts facts;
        facts.name = directName(currentChat_, me, texts);
        if (sources_.mutes) {
            // A value here means muted. The text for the end time is optional: without its
            // formatter the entry still knows that the chat is muted.
            if (const std::optional<QDateTime> until = sources_.mutes->mutedUntil(currentChat_.id)) {
                facts.muted = true;
                if (sources_.mutedUntilText) {
                    facts.mutedUntilText = sources_.mutedUntilText(texts, *until);
                }
            }
        }
        facts.translating = translatesNewMessages();
        return directMenuEntries(facts, texts);
    }
    ChatMenuFacts facts;
    facts.mayHere =
        mayManageRequestsHere(currentChat_, me, RolesSwitch::on().value(), ChatRolesScope::read(this));
    facts.aiFeaturesOn = sources_.aiFeaturesOn && sources_.aiFeaturesOn();
    // Without the first test, a missing user id would match a chat whose creator is also empty.
    facts.creator = !me.isEmpty() && currentChat_.createdBy == me;
    facts.channel = currentChat_.channel.has_value();
    facts.pendingRequests = UnreadSources::instance().hasJoinRequests()
                                ? UnreadSources::instance().pendingFor(currentChat_.id)
                                : 0;
    facts.jumpToAuthorMarks = NewInChat::jumpToAuthorItem(currentChat_, me);
    facts.settingsMarks = NewInChat::settingsItem(currentChat_, me);
    if (messagesBloc_) {
        // Looks only through the messages now held by the bloc and stops at the first match.
        // Deleted messages do not count.
        for (const Message& m : messagesBloc_->state().messages) {
            if (m.messageType == MessageType::ic && !m.deleted) {
                facts.hasIcMessage = true;
                break;
            }
        }
    }
    return groupMenuEntries(facts, texts);
}

// Translation is on when the service holds a target for this chat. Both the menu entry and the
// toggle in menuSelected read this, so they agree on the current state.
bool ChatDetailScreen::translatesNewMessages() const {
    return sources_.translations && sources_.translations->autoFor(currentChat_.id).value().has_value();
}

// Builds a new menu for each call and shows it under the anchor; with a null anchor it is built
// and returned without being shown. Selections come back through menuSelected.
QWidget* ChatDetailScreen::openMenu(QWidget* anchor) {
    const ZtTokens tokens = zt(this);
    // Holds shared ownership of the theme for the whole method, since the reference below points
    // into it.
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(this);
    const ToolkitTheme& theme = *heldTheme;
    if (!isDirect()) {
        // Runs before menuEntries, so the entries' marks are read after the opening has been
        // noted.
        NewInChat::chatMenuOpened(currentChat_, userId());
    }
    auto* menu = new RoundedMenu(
        isDirect() ? QStringLiteral("direct-chat-menu-popup") : QStringLiteral("chat-menu-popup"), this);
    for (const ChatMenuEntry& entry : menuEntries()) {
        QColor ink = theme.scheme.onSurface;
        if (entry.tone == MenuTone::danger) {
            ink = theme.scheme.error;
        } else if (entry.tone == MenuTone::warning) {
            ink = tokens.colors.warning;
        }
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(new MenuEntryRow(entry, ink, action, menu));
        const QString value = entry.value;
        // Captures a copy of the value, because the entry belongs to a loop over a temporary list
        // that is gone by the time someone clicks.
        connect(action, &QAction::triggered, this, [this, value] { menuSelected(value); });
        menu->addAction(action);
    }
    if (anchor) {
        menu->popupUnder(anchor);
    }
    return menu;
}

QWidget* ChatDetailScreen::openMenuForLook() {
    return menuButton_ ? openMenu(menuButton_) : nullptr;
}

// Dispatches on the entry's value, so these strings must match the ones given to the entries in
// chat_menus.h; an unknown value does nothing. Actions that depend on an optional hook in sources_
// are skipped when it is not set. Coroutines are detached with a name, as a menu click has nothing
// to await them.
void ChatDetailScreen::menuSelected(const QString& value) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString me = userId();
    if (value == QLatin1String("refresh")) {
        showTopInfoSnackBar(this, texts.refreshingMessages());
        if (messagesBloc_) {
            messagesBloc_->add(MessagesCacheRefreshRequested{currentChat_.id});
        }
    } else if (value == QLatin1String("invite_friends")) {
        if (sources_.showInviteFriends) {
            // From a channel the invitation is for the parent chat, not for the channel's own id.
            sources_.showInviteFriends(
                this, currentChat_.channel ? currentChat_.channel->parentId : currentChat_.id);
        }
    } else if (value == QLatin1String("search")) {
        async::detach(openSearch(), QStringLiteral("ChatSearch"));
    } else if (value == QLatin1String("media")) {
        async::detach(openMediaHistory(), QStringLiteral("ChatMediaHistory"));
    } else if (value == QLatin1String("summary")) {
        if (sources_.showSummary) {
            sources_.showSummary(this, currentChat_);
        }
    } else if (value == QLatin1String("ai_qa")) {
        openAiQaScreen(this, currentChat_.id, currentChat_.title);
    } else if (value == QLatin1String("share")) {
        const QString link = chatShareLink(sources_.webBase.toString(), currentChat_.id);
        showShareSheet(this, texts.shareChatMessage(currentChat_.title, link));
    } else if (value == QLatin1String("jump_to_ic")) {
        async::detach(jumpToLastIc(), QStringLiteral("ChatJumpToIc"));
    } else if (value == QLatin1String("jump_to_author")) {
        NewInChat::jumpToAuthorOpened();
        async::detach(jumpToLastMessageOf(), QStringLiteral("ChatJumpToAuthor"));
    } else if (value == QLatin1String("settings")) {
        async::detach(openSettings(), QStringLiteral("ChatSettings"));
    } else if (value == QLatin1String("leave")) {
        if (sources_.leaveOrDeleteChat) {
            sources_.leaveOrDeleteChat(this, currentChat_);
        }
    } else if (value == QLatin1String("profile")) {
        const std::optional<ChatMember> other =
            currentChat_.direct ? currentChat_.direct->otherFor(me) : std::nullopt;
        if (other && sources_.showUserProfile) {
            sources_.showUserProfile(this, directName(currentChat_, me, texts), other->picture, other->id);
        }
    } else if (value == QLatin1String("mute")) {
        if (sources_.muteChat) {
            const bool muted = sources_.mutes && sources_.mutes->isMuted(currentChat_.id);
            // The last argument is the wanted state, so this toggles: a muted chat passes false.
            // Without a mute service the chat counts as not muted and true is passed.
            sources_.muteChat(this, currentChat_, !muted);
        }
    } else if (value == QLatin1String("theme")) {
        // A picker supplied from outside takes precedence; the built-in sheet is used only if
        // there is none and the themes are available.
        if (sources_.showThemePicker) {
            sources_.showThemePicker(this, currentChat_.id);
        } else if (sources_.themes) {
            showChatThemeSheet(this, currentChat_.id, *sources_.themes);
        }
    } else if (value == QLatin1String("translate")) {
        if (sources_.translations) {
            async::detach(setChatTranslation(this, *sources_.translations, currentChat_.id,
                                             !translatesNewMessages(), me),
                          QStringLiteral("ChatTranslation"));
        }
    } else if (value == QLatin1String("block")) {
        const std::optional<ChatMember> other =
            currentChat_.direct ? currentChat_.direct->otherFor(me) : std::nullopt;
        if (other) {
            async::detach(blockFromDirect(other->id, directName(currentChat_, me, texts)),
                          QStringLiteral("ChatBlock"));
        }
    } else if (value == QLatin1String("remove")) {
        async::detach(removeDirectFromList(), QStringLiteral("ChatRemoveDirect"));
    }
}

// Opens the search and, if a message was picked, scrolls to it. The screen may be closed while the
// search is open, so after the wait it is reached through the guarded pointer and not through
// this. Closing the search without a choice gives no value and leaves the position as it was.
QCoro::Task<> ChatDetailScreen::openSearch() {
    if (!sources_.openSearch) {
        co_return;
    }
    const QPointer<ChatDetailScreen> self(this);
    QCoro::Task<std::optional<QString>> search =
        sources_.openSearch(this, currentChat_.id, currentChat_.title);
    const std::optional<QString> picked = co_await std::move(search);
    if (self && picked) {
        co_await self->scrollToMessageById(*picked);
    }
}

QCoro::Task<> ChatDetailScreen::openMediaHistory() {
    if (!sources_.openMediaHistory) {
        co_return;
    }
    const QPointer<ChatDetailScreen> self(this);
    QCoro::Task<std::optional<Message>> history = sources_.openMediaHistory(this, currentChat_.id);
    const std::optional<Message> picked = co_await std::move(history);
    if (self && picked) {
        co_await self->scrollToMessageById(picked->messageId);
    }
}

// Opens the settings, then applies the changed chat to this screen and reports it to the chats
// list. The visit is noted for the new-feature marks first, even if no settings hook is set.
QCoro::Task<> ChatDetailScreen::openSettings() {
    NewInChat::settingsOpened(currentChat_, userId());
    if (!sources_.openSettings) {
        co_return;
    }
    const QPointer<ChatDetailScreen> self(this);
    // The settings call this while they are still open, so it checks on its own that the screen
    // exists, and it starts the scroll without waiting for it.
    auto showInChat = [self](const Message& message) {
        if (self) {
            async::detach(self->scrollToMessageById(message.messageId), QStringLiteral("ChatShowInChat"));
        }
    };
    // A copy taken before the wait. followListed can change currentChat_ while the settings are
    // open, and the ChatUpdated event below needs the chat as it was when they opened.
    const Chat opened = currentChat_;
    QCoro::Task<std::optional<Chat>> settings = sources_.openSettings(this, opened, showInChat);
    const std::optional<Chat> changed = co_await std::move(settings);
    if (!self || !changed) {
        co_return;
    }
    self->updateChat(*changed);
    if (self->sources_.chats) {
        self->sources_.chats->add(ChatUpdated{*changed, opened});
    }
}

// Asks for confirmation, then blocks. The id and name are taken by value because the coroutine
// outlives the call in menuSelected, whose strings are gone after the first wait.
QCoro::Task<> ChatDetailScreen::blockFromDirect(QString otherId, QString name) {
    const QPointer<ChatDetailScreen> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // The texts and the colour are copied before the dialog is shown, so its builder depends on
    // these values and not on the screen. Messages after the wait look the catalogue up again.
    const QString title = texts.blockUser();
    const QString body = texts.blockUserConfirmation(name);
    const QString cancel = texts.cancel();
    const QColor danger = ThemeScope::of(this)->scheme.error;
    QPointer<QWidget> context(this);
    const async::SharedResult<QVariant> shown = showAppDialog(this, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->setTitle(title);
        auto* text = new QLabel(body);
        text->setWordWrap(true);
        dialog->setContent(text);
        dialog->addAction(cancel, AppAlertDialog::Action::text,
                          [dialog] { ::zt::closeRoute(dialog, false); });
        QPushButton* block = dialog->addAction(title, AppAlertDialog::Action::text,
                                               [dialog] { ::zt::closeRoute(dialog, true); });
        block->setObjectName(QStringLiteral("block-user-confirm"));
        followRole(block, QPalette::ButtonText, danger);
        return ChatThemeScope::carry(context, dialog);
    });
    const QVariant answer = co_await shown;
    // A dialog dismissed without a button leaves no true answer, since an invalid QVariant
    // converts to false, so it counts as cancelling.
    if (!self || answer.toBool() != true) {
        co_return;
    }
    try {
        if (!sources_.blockUser) {
            // A missing hook is thrown into the same handler as a failed request, so the person
            // sees the general error message in both cases.
            throw std::runtime_error("no friends service");
        }
        QCoro::Task<> blocking = sources_.blockUser(otherId);
        co_await std::move(blocking);
        if (self) {
            showTopSnackBar(self, AppLocalizations::of(self).userBlocked(name));
        }
    } catch (...) {
        if (self) {
            showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
        }
    }
}

// Hides the chat, shows the notice and closes the screen. On failure the screen stays open with an
// error message, provided it still exists.
QCoro::Task<> ChatDetailScreen::removeDirectFromList() {
    const QPointer<ChatDetailScreen> self(this);
    try {
        if (!sources_.hideDirect) {
            throw std::runtime_error("no direct-messages service");
        }
        QCoro::Task<> hiding = sources_.hideDirect(currentChat_.id);
        co_await std::move(hiding);
        if (!self) {
            co_return;
        }
        // The notice comes before closeScreen because it uses this screen as its context and for
        // its texts.
        showTopSnackBar(this, AppLocalizations::of(this).dmRemovedFromList());
        closeScreen();
    } catch (...) {
        if (self) {
            showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
        }
    }
}

// Fills in a report about the other person in a direct chat, not about a message: the content type
// is "user", and both ids are that person's. Where there is no other member nothing is opened, as
// the report would have no subject.
void ChatDetailScreen::showDirectSafetyReport() {
    const QString me = userId();
    const std::optional<ChatMember> other =
        currentChat_.direct ? currentChat_.direct->otherFor(me) : std::nullopt;
    if (!other) {
        return;
    }
    ReportDialog::Fields fields;
    fields.contentType = QStringLiteral("user");
    fields.contentId = other->id;
    fields.reportedUserId = other->id;
    fields.chatId = currentChat_.id;
    fields.reportedUsername = directName(currentChat_, me, AppLocalizations::of(this));
    showReportDialog(this, fields, sources_.moderation);
}

}  // namespace zt

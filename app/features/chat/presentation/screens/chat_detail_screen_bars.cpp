// The chat screen's top: the back button, the title and subtitle, and the menu of a group or direct
// chat with the entries of chat_menus.h.

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/theme/notice_dot.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/share_sheet.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/ai_qa/ai_qa_screen.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_labels.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/screens/chat_menus.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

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

}  // namespace

QWidget* ChatDetailScreen::buildAppBar() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("chat-app-bar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);

    QToolButton* back = barButton(bar, Glyph::arrowBack, tokens.colors.ink, QStringLiteral("chat-back"));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    // The pane's own chat has no way back: the chat list is beside it.
    back->setVisible(!ChatPaneScope::isPaneChat(this));
    row->addWidget(back);

    auto* titles = new QWidget(bar);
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
    for (QLabel* label : {title_, subtitle_}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, label == title_ ? tokens.colors.ink : tokens.colors.inkMuted);
        label->setPalette(p);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    titleColumn->addWidget(title_);
    titleColumn->addWidget(subtitle_);
    row->addWidget(titles, 1);

    QToolButton* menu =
        barButton(bar, Glyph::moreVert, tokens.colors.ink,
                  isDirect() ? QStringLiteral("direct-chat-menu") : QStringLiteral("chat-menu"));
    menu->setToolTip(texts.moreOptions());
    if (!isDirect()) {
        // The pending-requests dot over the menu button, for who may answer requests here.
        auto* dot = new NoticeDot(8, std::nullopt, std::nullopt, 2, QString(), menu);
        dot->setObjectName(QStringLiteral("chat-menu-pending-dot"));
        dot->move(menu->width() - 12, 4);
        auto refreshDot = [this, dot] {
            const bool may = mayManageRequestsHere(currentChat_, userId(), RolesSwitch::on().value(),
                                                   ChatRolesScope::read(this));
            dot->setVisible(may && UnreadSources::instance().hasJoinRequests() &&
                            UnreadSources::instance().pendingFor(currentChat_.id) > 0);
        };
        connect(&UnreadSources::instance(), &UnreadSources::joinRequestsChanged, dot, refreshDot);
        refreshDot();
    }
    connect(menu, &QToolButton::clicked, this, [this, menu] { openMenu(menu); });
    row->addWidget(menu);

    refreshTitles();
    if (sources_.chats) {
        subscriptions_.append(
            sources_.chats->listen(this, [this](const ChatsState& state) { followListed(state); }));
    }
    return new ContentAppBar(kContentMaxWidth, bar, tokens.colors.bg);
}

QString ChatDetailScreen::titleText() const {
    const QList<Chat> listed = sources_.chats ? sources_.chats->state().chats : QList<Chat>{};
    if (isDirect()) {
        return directName(currentChat_, userId(), AppLocalizations::of(this));
    }
    if (shownAsChannel(currentChat_)) {
        return channelChatTitle(currentChat_, listed);
    }
    return currentChat_.title;
}

QString ChatDetailScreen::subtitleText() const {
    if (isDirect()) {
        return {};
    }
    if (shownAsChannel(currentChat_)) {
        return channelHashName(currentChat_.channel->name);
    }
    return currentChat_.description.value_or(QString()).trimmed();
}

void ChatDetailScreen::refreshTitles() {
    if (!title_) {
        return;
    }
    title_->setText(titleText());
    const QString subtitle = subtitleText();
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

void ChatDetailScreen::followListed(const ChatsState& state) {
    for (const Chat& listed : state.chats) {
        if (listed.id != currentChat_.id) {
            continue;
        }
        bool changed = false;
        if (listed.title != currentChat_.title) {
            currentChat_.title = listed.title;
            changed = true;
        }
        if (listed.channel && listed.channel != currentChat_.channel) {
            currentChat_.channel = listed.channel;
            currentChat_.mature = listed.mature;
            changed = true;
        }
        if (listed.narratorForEveryone != currentChat_.narratorForEveryone) {
            currentChat_.narratorForEveryone = listed.narratorForEveryone;
            changed = true;
            if (composer_) {
                composer_->setMayNarrate(currentChat_.mayNarrate(userId()));
            }
        }
        if (changed) {
            refreshTitles();
        }
        return;
    }
}

QList<ChatMenuEntry> ChatDetailScreen::menuEntries() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString me = userId();
    if (isDirect()) {
        DirectMenuFacts facts;
        facts.name = directName(currentChat_, me, texts);
        return directMenuEntries(facts, texts);
    }
    ChatMenuFacts facts;
    facts.mayHere =
        mayManageRequestsHere(currentChat_, me, RolesSwitch::on().value(), ChatRolesScope::read(this));
    facts.aiFeaturesOn = sources_.aiFeaturesOn && sources_.aiFeaturesOn();
    facts.creator = !me.isEmpty() && currentChat_.createdBy == me;
    facts.channel = currentChat_.channel.has_value();
    facts.pendingRequests = UnreadSources::instance().pendingFor(currentChat_.id);
    if (messagesBloc_) {
        for (const Message& m : messagesBloc_->state().messages) {
            if (m.messageType == MessageType::ic && !m.deleted) {
                facts.hasIcMessage = true;
                break;
            }
        }
    }
    return groupMenuEntries(facts, texts);
}

void ChatDetailScreen::openMenu(QWidget* anchor) {
    const ZtTokens tokens = zt(this);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ChatMenuEntry& entry : menuEntries()) {
        QString text = entry.text;
        if (entry.badge > 0) {
            // The count is plain: a chat owner needs the number, not a cap.
            text += QStringLiteral("   ") + QString::number(entry.badge);
        }
        if (!entry.secondLine.isEmpty()) {
            text += QLatin1Char('\n') + entry.secondLine;
        }
        QAction* action = menu->addAction(text);
        action->setObjectName(entry.value == QLatin1String("jump_to_author")
                                  ? QStringLiteral("chat-menu-jump-to-author")
                                  : QStringLiteral("chat-menu-") + entry.value);
        const QString value = entry.value;
        connect(action, &QAction::triggered, this, [this, value] { menuSelected(value); });
    }
    Q_UNUSED(tokens);
    menu->popup(anchor->mapToGlobal(QPoint(anchor->width() - menu->sizeHint().width(), anchor->height())));
}

void ChatDetailScreen::menuSelected(const QString& value) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (value == QLatin1String("refresh")) {
        showTopInfoSnackBar(this, texts.refreshingMessages());
        if (messagesBloc_) {
            messagesBloc_->add(MessagesCacheRefreshRequested{currentChat_.id});
        }
    } else if (value == QLatin1String("share")) {
        const QString link = chatShareLink(sources_.webBase.toString(), currentChat_.id);
        showShareSheet(this, texts.shareChatMessage(currentChat_.title, link));
    } else if (value == QLatin1String("jump_to_author")) {
        async::detach(jumpToLastMessageOf(), QStringLiteral("ChatJumpToAuthor"));
    } else if (value == QLatin1String("jump_to_ic")) {
        async::detach(jumpToLastIc(), QStringLiteral("ChatJumpToIc"));
    } else if (value == QLatin1String("ai_qa")) {
        openAiQaScreen(this, currentChat_.id, currentChat_.title);
    }
    // The other entries open screens of their own features, which are not part of this build yet.
}

}  // namespace zt

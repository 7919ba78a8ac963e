/*
 * Shows a button that opens the sheet of a chat's channels, with a dot on it while another channel
 * of that chat has unread messages. Construction, a new chat and a change of the channels switch
 * go through rebuild(), which decides whether the button shows at all. Unread and chat-list
 * changes only refresh the dot. Both paths read the stored chat, so setChat() stores it before
 * rebuilding.
 */
#include "features/chat/presentation/channels/channels_button.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "core/theme/notice_dot.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_labels.h"
#include "features/chat/presentation/channels/channels_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kDot = 8;
}  // namespace

ChannelsButton::ChannelsButton(Chat chat, QString userId, QWidget* parent)
    : QWidget(parent), chat_(std::move(chat)), userId_(std::move(userId)) {
    setObjectName(u"channels-button-box"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new QToolButton(this);
    button_->setObjectName(u"channels-button"_s);
    button_->setAutoRaise(true);
    button_->setIconSize(QSize(24, 24));
    button_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(button_);
    // Read again when the language changes while the chat is open.
    followToolTip(button_, &AppLocalizations::channels);
    followAccessibleName(button_, &AppLocalizations::channels);
    dot_ = new NoticeDot(kDot, std::nullopt, std::nullopt, 2, QString(), button_);
    dot_->setObjectName(u"channels-button-dot"_s);
    dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The chat is read at the click, so the sheet opens for the one last given to setChat().
    connect(button_, &QToolButton::clicked, this,
            [this] { async::detach(showChannelsSheet(this, chat_), u"ChannelsSheet"_s); });
    connect(&ChannelsSwitch::on(), &FeatureSwitch::valueChanged, this, [this] { rebuild(); });
    connect(&UnreadSources::instance(), &UnreadSources::changed, this, [this] { refreshDot(); });
    // Without a chat list to be found from here, the dot follows the unread sources and rebuilds
    // alone.
    if (ChatsBloc* chats = ChannelChatList::of(this)) {
        chats->listen(this, [this](const ChatsState&) { refreshDot(); });
    }
    rebuild();
}

void ChannelsButton::setChat(const Chat& chat) {
    chat_ = chat;
    rebuild();
}

void ChannelsButton::rebuild() {
    const bool shown = channelsButtonShown(chat_, userId_);
    setVisible(shown);
    if (!shown) {
        // Icon and dot are left as they were while hidden; the rebuild that shows the button again
        // sets both.
        return;
    }
    const ZtTokens tokens = zt(this);
    setThemedIcon(button_, Glyph::tag, &ThemeColors::ink, 24);
    refreshDot();
}

bool ChannelsButton::dotShown() const {
    return isVisible() && !dot_->isHidden();
}

void ChannelsButton::refreshDot() {
    const QStringList others = otherChannelIds(chat_, listedChats(this));
    dot_->setVisible(anyUnreadChat(others));
    // Keeps the dot 6 px from the top and right edges: a 40 px button puts it at x = 26, and one
    // under 14 px at 0.
    dot_->move(std::max(0, button_->width() - kDot - 6), 6);
}

}  // namespace zt

#include "features/chat/presentation/channels/channel_actions.h"

#include "core/services/chat_service_types.h"
#include "features/chat/domain/feature_switches.h"
#include "l10n/app_localizations.h"

namespace zt {

bool shownAsChannel(const Chat& chat) {
    return ChannelsSwitch::on().value() && chat.channel.has_value();
}

bool hasChannelsShown(const Chat& chat) {
    return ChannelsSwitch::on().value() && !chat.channels.isEmpty();
}

bool inChannelOf(const QList<Chat>& chats, const QString& chatId) {
    for (const Chat& chat : chats) {
        if (chat.channel && chat.channel->parentId == chatId) {
            return true;
        }
    }
    return false;
}

QString channelErrorText(const AppLocalizations& texts, const std::exception& error) {
    if (const auto* channel = dynamic_cast<const ChannelException*>(&error);
        channel != nullptr && channel->kind() == ChannelErrorKind::nameRefused) {
        return texts.channelNameRefused();
    }
    return texts.somethingWentWrong();
}

}  // namespace zt

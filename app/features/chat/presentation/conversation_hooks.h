#pragma once
// What the conversation view lends the rest of the application: the new-item marks of the chat
// screen. Until the conversation view fills them in, nothing is marked new.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "features/chat/presentation/pane/chat_pane_controller.h"

namespace zt {

class FeatureDiscoveryService;

class NewInChat {
public:
    using RowTest = std::function<bool(const QString& chatId)>;

    NewInChat() = delete;
    // Connects the chat screen's new-item marks to the feature-discovery service.
    static void wire(FeatureDiscoveryService& discovery);
    static FeatureDiscoveryService* discovery();

    // Whether the roles row and the channel-backgrounds row are shown for a chat.
    static RowTest rolesShown;
    static RowTest channelBackgroundsShown;
};

}  // namespace zt

#pragma once
// What the conversation view lends the rest of the application: the new-item marks of the chat
// screen, and the chats tab's unread count. Until the conversation
// view fills them in, nothing is marked new, no pane shows a chat and the count is 0.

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

// One notifier for every source of the chats tab's count.
class ChatsTabCount : public QObject {
    Q_OBJECT
public:
    static ChatsTabCount& listenable();
    // Group chats with unread messages that count, unread direct messages and waiting join requests.
    static int current() { return 0; }

Q_SIGNALS:
    void changed();

private:
    ChatsTabCount() = default;
};

}  // namespace zt

#pragma once
// The application-wide store of chat roles and channel links, fed by the chat rows the chat
// service reads and by realtime events, and the roles scope's row tests. Until the roles layer
// fills it in it records nothing: no chat has roles and no roles row is shown.

#include <QJsonObject>
#include <QString>
#include <memory>

namespace zt {

class RolesApi;
class WebSocketService;

class ChatRolesStore {
public:
    ChatRolesStore(std::shared_ptr<RolesApi> api, WebSocketService& events);
    ~ChatRolesStore();

    // Records the chat's channel parent, owner and roles from a raw chat row; failures are ignored.
    void ingestChatRow(const QJsonObject&) {}
    // Sign-out: every chat's roles become none; channel links and owners are forgotten.
    void clear() {}

private:
    std::shared_ptr<RolesApi> api_;
};

// Whether a chat's settings show the roles row and the channel-backgrounds row.
class ChatRolesScope {
public:
    ChatRolesScope() = delete;
    static bool rolesRowShown(const QString&) { return false; }
    static bool channelBackgroundsRowShown(const QString&) { return false; }
};

}  // namespace zt

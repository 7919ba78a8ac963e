#pragma once
// Mute, pin/archive and folder endpoints that answer at once and change nothing, for tests of screens that
// need the services but not the service's replies.

#include "core/services/chat_folders_service.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"

namespace zt::testing {

class QuietMuteApi final : public ChatMuteApi {
public:
    QCoro::Task<std::optional<QDateTime>> mute(QString, MuteDuration) override { co_return std::nullopt; }
    QCoro::Task<> unmute(QString) override { co_return; }
};

class QuietPlacesApi final : public ChatPlacesApi {
public:
    QCoro::Task<std::optional<QDateTime>> pin(QString) override { co_return std::nullopt; }
    QCoro::Task<> unpin(QString) override { co_return; }
    QCoro::Task<std::optional<QDateTime>> archive(QString) override { co_return std::nullopt; }
    QCoro::Task<> unarchive(QString) override { co_return; }
};

// Folders that the "service" keeps as saved, one version further on each save.
class QuietFoldersApi final : public ChatFoldersApi {
public:
    QCoro::Task<ChatFolderSet> fetch() override {
        const ChatFolderSet answer = set;
        co_return answer;
    }
    QCoro::Task<ChatFolderSet> save(ChatFolderSet saved, qint64) override {
        set = saved.withVersion(set.updatedAt + 1);
        const ChatFolderSet answer = set;
        co_return answer;
    }
    ChatFolderSet set;
};

}  // namespace zt::testing

#pragma once
// Mute and pin/archive endpoints that answer at once and change nothing, for tests of screens that
// need the services but not the service's replies.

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

}  // namespace zt::testing

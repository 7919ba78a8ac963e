#pragma once
// The games service and the service's games offer as the shell builds them. Until the games layer
// fills them in no game state is kept and the offer keeps its remembered value.

#include <QString>
#include <functional>
#include <optional>

#include "core/utils/bool_notifier.h"

namespace zt {

class WebSocketService;

class GamesService {
public:
    explicit GamesService(WebSocketService&) {}

    void setCurrentUserId(std::optional<QString> userId) { currentUserId_ = std::move(userId); }
    const std::optional<QString>& currentUserId() const { return currentUserId_; }
    // Clears the account's game state.
    void reset() { currentUserId_.reset(); }

private:
    std::optional<QString> currentUserId_;
};

// Whether the service offers games: starts at the remembered switch and is refreshed from the
// service's feature answer.
class GamesOffered : public BoolNotifier {
public:
    using Refresher = std::function<void()>;
    GamesOffered(bool start, Refresher refresher) : BoolNotifier(start), refresher_(std::move(refresher)) {}
    // Reads the chat features again; a failed read keeps the value.
    void refresh() {
        if (refresher_) {
            refresher_();
        }
    }

private:
    Refresher refresher_;
};

}  // namespace zt

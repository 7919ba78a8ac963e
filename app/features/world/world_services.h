#pragma once
// The World services the shell registers and resets. Until the World layer fills them in there
// are no sessions, no discovery cards and no pending join requests.

#include <QSet>
#include <QString>

#include "libs/bloc/cubit.h"

namespace zt {

class HttpService;

class WorldService {
public:
    explicit WorldService(HttpService&) {}
};

struct JoinRequestsState {
    QSet<QString> requestedChatIds;
    bool operator==(const JoinRequestsState&) const = default;
};

// The user's pending join requests to World chats.
class JoinRequestsCubit : public bloc::Cubit<JoinRequestsState> {
public:
    explicit JoinRequestsCubit(WorldService& world, QObject* parent = nullptr);
    // Forgets the pending requests.
    void reset() { emit(JoinRequestsState{}); }
};

}  // namespace zt

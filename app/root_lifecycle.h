#pragma once
// The root's reactions to the application going away and coming back, the refetch of what is
// shown after a return, and the tests prompts use to find a calm moment.
//
// On the desktop the application is resumed while its window is active, inactive while it is
// shown but not focused, and hidden while it is minimised or hidden to the tray (see
// core/lifecycle/desktop_lifecycle.h). Hidden is never paused: the socket stays open and
// notifications keep coming while the window sits in the tray. Only a paused application (which
// the desktop does not produce) closes the socket.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <optional>

#include "core/connection/app_returns.h"
#include "root_services.h"

namespace zt {

struct ChatsState;

class RootLifecycle : public QObject {
    Q_OBJECT
public:
    explicit RootLifecycle(RootServices& services, QObject* parent = nullptr)
        : QObject(parent), services_(services) {}

    // One lifecycle change; `account` is the current account (the state's, else the remembered
    // one), for the steps that name it.
    void lifecycleChanged(AppLifecycleState state, const std::optional<QString>& account);

    // The refetch of what is shown after a return (the return refresh's action). Does nothing
    // while signed out; stops without refreshing when the account signs out during the token
    // check. A TransientAuthException of the token check reaches the caller, which owes the
    // refetch; any other token failure is ignored.
    QCoro::Task<void> refreshShownData(QString reason);

private:
    RootServices& services_;
};

// What a calm moment depends on; the first that fails makes it not calm.
struct CalmFacts {
    bool authenticated = false;
    bool locked = false;               // the app lock covers the application
    std::optional<bool> promptsReady;  // none: no notification prompts registered
    bool updateRequired = false;
    bool paneShowsChat = false;  // the two-pane layout shows a chat
    bool quietScreen = false;    // see core/utils/calm_moment.h

    bool operator==(const CalmFacts&) const = default;
};

// Signed in, unlocked, the start-up prompts done, no required update, no chat in the pane and a
// quiet screen.
bool calmMoment(const CalmFacts& facts);

// Whether the unread service learns the group chats from this chat-list state: when it holds
// chats, or when it loaded successfully (an empty list included); never from an empty list that
// is still loading.
bool knowsGroupsFrom(const ChatsState& state);

}  // namespace zt

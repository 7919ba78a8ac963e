#pragma once
// Typing presence in one open conversation, both ways.
//
//     TypingIndicatorCubit typing(chatId, room, clock, lifecycle);
//     composer.textChanged -> typing.onTextChanged(text);
//     composerSpeaker(characters, &typing,                   // none: the user or the narrator
//                     [&](const auto& id) { typing.setSpeakingAs(id); });
//     typing.listen([](const TypingIndicatorState& s) { motion.setPeopleTyping(s); });
//
// Outgoing: the first non-empty text sends "typing" once, repeated every 5 s while the text stays
// non-empty; an empty text, a send (`onUserStoppedTyping`), the window going to the background and
// close() withdraw it. A change of speaker while typing sends the signal again with the new character.
// A socket that drops forgets the local typing without sending (nothing could be sent); its return with
// text in the composer signals again, as does the window's return.
//
// Incoming: "typingIndicator" events of this chat only; each typist is forgotten 10 s after their last
// signal (the sender repeats every 5 s, so a steady typist never expires) or at their stop signal.
//
// The desktop reports a minimised or tray-hidden window as `hidden` and never `paused`; both count as
// the background here. Timers run on the injected clock. UI thread only.

#include <QMap>
#include <QMetaObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "core/connection/app_returns.h"
#include "core/models/websocket_response.h"
#include "core/services/websocket_status.h"
#include "libs/bloc/cubit.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class ChatRoomSocket;
class DesktopLifecycle;

struct TypingIndicatorState {
    QMap<QString, QString> typingUsers;  // user id -> user name of everyone typing now
    QMap<QString, QString> speakingAs;   // user id -> the character they type as (none: as themselves)

    bool operator==(const TypingIndicatorState&) const = default;
};

class TypingIndicatorCubit final : public bloc::Cubit<TypingIndicatorState> {
public:
    static constexpr qint64 kRepeatMs = 5000;
    static constexpr qint64 kExpiryMs = 10000;

    // Listens to the socket's events and status, and to the window's lifecycle when one is given.
    TypingIndicatorCubit(QString chatId, ChatRoomSocket& room, async::Clock& clock,
                         DesktopLifecycle* lifecycle = nullptr);
    ~TypingIndicatorCubit() override;

    // Every change of the composer's text.
    void onTextChanged(const QString& text);
    void onUserTyping();
    // Called by the composer before each send, dice roll and coin flip.
    void onUserStoppedTyping();
    // The character the user speaks as; none for the user themselves or the narrator.
    void setSpeakingAs(std::optional<QString> characterId);
    void didChangeAppLifecycleState(AppLifecycleState state);

    // Stops listening and timing, and withdraws the local typing signal.
    void close() override;

    bool isTypingLocally() const { return typingLocally_; }
    const std::optional<QString>& speakingAs() const { return characterId_; }

private:
    void startTyping();
    void stopLocal(bool send);
    void send(bool typing);
    void repeatTick();
    void socketStatus(WebSocketStatus status);
    void heard(const WebSocketResponsePtr& response);
    void forget(QString userId);  // a copy: the caller may be the timer that holds the id

    QString chatId_;
    ChatRoomSocket& room_;
    async::Clock& clock_;
    std::optional<QString> characterId_;
    std::map<QString, std::unique_ptr<async::Timer>> expiry_;
    std::unique_ptr<async::Timer> repeat_;
    bool typingLocally_ = false;
    QString text_;
    QMetaObject::Connection responses_;
    QMetaObject::Connection status_;
    QMetaObject::Connection lifecycle_;
};

}  // namespace zt

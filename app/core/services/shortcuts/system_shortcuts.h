#pragma once
// The system's quick entries into the app on the mobile builds (launcher shortcuts, voice actions):
// the app feeds the platform side a snapshot of the signed-in user's chats and characters with the
// entry labels in the user's language, and answers its requests to open a link or send a message.
//
//     SystemShortcutsCoordinator shortcuts(inputs, /*enabled=*/false, messenger);  // the desktop: off
//     shortcuts.start();         // attach, follow the changes, publish 2 s after the last one
//     shortcuts.signedOut();     // withdraw the snapshot
//
// Contract:
// - With the service off (the desktop) nothing is sent on the channel "zantu/shortcuts" and no
//   handler is installed; snapshots are still built (and serve sends from the running app).
// - A burst of changes publishes once, 2 s after the last; an unchanged snapshot is not sent again.
// - The snapshot JSON keeps its documented key order; at most 60 chats, newest activity first.
// - UI thread only. Failures are logged, never thrown.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/shortcuts/shortcut_sender.h"
#include "engine/method_codec.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_character.h"

namespace zt::engine {
class BinaryMessenger;
class MethodChannel;
}  // namespace zt::engine
namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class AppLocalizations;

struct ShortcutCharacter {
    QString id;
    QString name;
    std::optional<QString> description;
    bool operator==(const ShortcutCharacter&) const = default;
};

struct ShortcutChat {
    QString id;
    QString title;
    bool direct = false;
    std::optional<QString> subtitle;
    QList<ShortcutCharacter> characters;
    bool operator==(const ShortcutChat&) const = default;
};

struct ShortcutsSnapshot {
    static constexpr int kMaxChats = 60;

    QString userId;
    bool canSend = false;
    QString language;
    QString chatsLabel;
    QString messagesLabel;
    QString newMessageLabel;
    QList<ShortcutChat> chats;
    QList<ShortcutCharacter> characters;

    // "user_id", "can_send", "language", "labels" {"chats", "messages", "new_message"}, "chats",
    // "characters", in this order; empty optional parts are left out.
    QByteArray toJsonText() const;
    bool operator==(const ShortcutsSnapshot&) const = default;
};

// Every run of white space one blank, the ends trimmed; none when nothing is left; beyond 140
// user-perceived characters the first 139 and "…".
std::optional<QString> shortcutText(const std::optional<QString>& text);

// The catalogue of a language tag's first part when it is one of the ten languages, else English.
std::unique_ptr<AppLocalizations> wordsIn(const std::optional<QString>& language);

// The method channel "zantu/shortcuts".
class SystemShortcutsService {
public:
    using SendHandler = std::function<QCoro::Task<ShortcutSendResult>(ShortcutSendRequest)>;
    using Opener = std::function<void(const QUrl&)>;

    static inline const QString kChannel = QStringLiteral("zantu/shortcuts");

    SystemShortcutsService(engine::BinaryMessenger* messenger, bool enabled, SendHandler send);
    ~SystemShortcutsService();

    bool enabled() const { return enabled_; }
    void setOpener(Opener opener) { opener_ = std::move(opener); }
    const QByteArray& lastSent() const { return lastSent_; }

    // Installs the handler and says "ready" (only when enabled).
    void attach();
    void publish(const ShortcutsSnapshot& snapshot);
    void clear();
    // The answer to a call from the platform side.
    QCoro::Task<engine::MethodResponse> handle(QString method, engine::EncodableValue arguments);

private:
    void invoke(const QString& method, const engine::EncodableValue& argument);

    engine::BinaryMessenger* messenger_;
    bool enabled_;
    std::unique_ptr<engine::MethodChannel> handler_;  // holds the installed handler
    SendHandler send_;
    Opener opener_;
    QByteArray lastSent_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SystemShortcutsCoordinator {
public:
    struct Inputs {
        std::function<std::optional<QString>()> userId;
        std::function<QList<Chat>()> groupChats;
        std::function<QList<Chat>()> directChats;
        std::function<QList<ShortcutCharacter>()> characters;  // the user's, in their list order
        std::function<QCoro::Task<QList<ChatCharacter>>(QString chatId)> chatCharacters;
        std::function<std::unique_ptr<AppLocalizations>()> words;
        // Connects `onChange` to every change the snapshot depends on; the connections are kept.
        std::function<QList<QMetaObject::Connection>(std::function<void()> onChange)> changes;
        ShortcutSender::Post post;
        QString messagesAddress;
    };

    static constexpr qint64 kDebounceMs = 2'000;

    SystemShortcutsCoordinator(Inputs inputs, bool enabled, engine::BinaryMessenger* messenger = nullptr,
                               async::Clock* clock = nullptr);
    ~SystemShortcutsCoordinator();

    SystemShortcutsService& service() { return service_; }
    const std::optional<ShortcutsSnapshot>& lastSnapshot() const { return last_; }

    void start();
    void stop();
    void signedOut();
    void schedule();
    QCoro::Task<void> publishNow();
    QCoro::Task<std::optional<ShortcutsSnapshot>> build();
    QCoro::Task<ShortcutSendResult> send(ShortcutSendRequest request);

private:
    Inputs inputs_;
    ShortcutSender sender_;
    SystemShortcutsService service_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> debounce_;
    QList<QMetaObject::Connection> listening_;
    std::optional<ShortcutsSnapshot> last_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The background entry for the platform's shortcuts while no window runs: the environment, the
// account, an authenticated client and the service switched on, answering sends directly. The
// desktop host never starts it.
QCoro::Task<void> runShortcutsHeadless(engine::BinaryMessenger* messenger);

}  // namespace zt

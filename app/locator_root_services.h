#pragma once
// The root's steps as the running application performs them: each looks its service up in the
// service locator when it runs and skips a service that is not registered. The root's own state
// holders and helpers come in through `RootHolders`.

#include <QMetaObject>
#include <QPointer>
#include <QUrl>
#include <functional>

#include "global_realtime_listener.h"
#include "root_services.h"

namespace zt::locator {
class Locator;
}

namespace zt {

class AppReturns;
class AuthBloc;
class CharacterBloc;
class ChatsBloc;
class CodePushController;
class CodePushPrompt;
class ConnectionBloc;
class LocaleCubit;
class Navigator;
class SystemShortcutsCoordinator;

struct RootHolders {
    AuthBloc* auth = nullptr;
    ChatsBloc* chats = nullptr;
    CharacterBloc* characters = nullptr;
    ConnectionBloc* connection = nullptr;
    LocaleCubit* locale = nullptr;
    // Built on first use by the root.
    std::function<AppReturns*()> returns;
    std::function<CodePushController*()> codePush;
    std::function<CodePushPrompt*()> codePushPrompt;
    SystemShortcutsCoordinator* shortcuts = nullptr;
    // The root navigator; null while it is not there.
    std::function<Navigator*()> navigator;
    // Opens a link held until sign-in for the account that signed in; none: the link is dropped.
    std::function<void(const QUrl& uri, const QString& userId)> landLink;
    // Claims the invite code kept on this device and tells how it went; none: nothing is claimed.
    std::function<QCoro::Task<void>()> claimKeptInvite;
};

class LocatorRootServices final : public QObject, public RootServices, public RealtimeTargets {
    Q_OBJECT
public:
    LocatorRootServices(locator::Locator& registry, RootHolders holders, QObject* parent = nullptr);
    ~LocatorRootServices() override;

    // RootServices
    void run(RootStep step, const StepInput& input = {}) override;
    QCoro::Task<void> runAwaited(RootStep step, StepInput input = {}) override;
    bool socketConnected() const override;
    bool authenticated() const override;

    // RealtimeTargets
    bool isViewingChat(const QString& chatId) const override;
    std::optional<QString> knownCharacterName(const std::optional<QString>& characterId) const override;
    QCoro::Task<void> cacheMessage(MessageModel message) override;
    void directNewMessage(const DirectNewMessage& message) override;
    void countMessage(const QString& chatId, const QDateTime& time, const QString& messageId) override;
    void unreadNewMessage(const QString& chatId, const QDateTime& time, const QString& senderId,
                          bool viewing) override;
    QCoro::Task<void> applyCredits(CreditsChangedResponse event) override;
    std::optional<RewardsState> rewardsState() const override;
    const AppLocalizations* noticeTexts() const override;
    void showNotice(const RootNotice& notice) override;
    void refreshDirectMessages() override;
    QCoro::Task<void> updateCachedAttachments(MessageAttachmentsResponse event) override;
    QCoro::Task<void> updateCachedSafetyWarning(MessageSafetyResponse event) override;
    QCoro::Task<void> updateCachedReactions(MessageReactionsResponse event) override;
    void markCannotMessage(const QString& chatId) override;

    // The ids of the chats of the chat list that `userId` owns.
    QStringList ownedChatIds(const std::optional<QString>& userId) const;

private:
    void runAccountStep(RootStep step, const StepInput& input);
    void runSignOutStep(RootStep step);
    void runLifecycleStep(RootStep step, const StepInput& input);
    void refreshIncomingJoinRequests();
    QCoro::Task<void> loadDirectMessages(QString userId);
    QCoro::Task<void> afterSignInRewards(QString userId);
    QCoro::Task<void> applyBlocked();
    QCoro::Task<void> blockChanged();

    locator::Locator& registry_;
    RootHolders holders_;
    // Made once by the first sign-in's direct-messages load and kept across sign-ins.
    QMetaObject::Connection blockChanges_;
};

}  // namespace zt

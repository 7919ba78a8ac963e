/*
 * Fills the routing ports for links and taps with functions that reach the chat repository, the
 * root navigator and the family service. Joining by link passes through three of them: one reads
 * the title, one asks the question with askJoinByLink, and one joins and turns a refusal into the
 * routing's own error type. The navigator, the family service and the current user are looked up
 * at each call, so the ports can be filled before these exist. The repository is kept as a plain
 * pointer and has to outlive the ports.
 */
#include "root_link_ports.h"

#include <QLabel>
#include <QPointer>

#include "core/errors/app_exception.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/services/chat_service_types.h"
#include "core/widgets/alert_dialog.h"
#include "features/character/presentation/widgets/character_profile_dialog.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/direct/direct_messages_view.h"
#include "features/friends/data/family_links.h"
#include "features/friends/presentation/people_services.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// Without a navigator there is nowhere to ask, and the answer is false, the same as Cancel.
QCoro::Task<bool> askJoinByLink(Navigator* navigator, std::optional<QString> title) {
    if (!navigator) {
        co_return false;
    }
    // The dialog's builder holds a guarded pointer, which turns null if the navigator is destroyed
    // before the builder runs.
    QPointer<Navigator> host(navigator);
    const AppLocalizations& l10n = AppLocalizations::of(navigator);
    // A title of blanks counts as none: "  Tavern " becomes "Tavern", while "   " falls back to
    // the join text.
    const QString heading = title && !title->trimmed().isEmpty() ? title->trimmed() : l10n.worldJoin();
    const QString cancel = l10n.cancel();
    const QString join = l10n.worldJoin();
    async::SharedResult<QVariant> shown = showAppDialog(
        navigator,
        [host, heading, cancel, join] {
            auto* dialog = new AppAlertDialog(host);
            dialog->setObjectName(u"join-by-link"_s);
            dialog->setTitle(heading);
            dialog->addAction(cancel, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); });
            dialog->addAction(join, AppAlertDialog::Action::filled, [dialog] { closeRoute(dialog, true); });
            return dialog;
        },
        true, u"join-by-link"_s);
    const QVariant answer = co_await shown;
    // An invalid QVariant converts to false, so a dialog that closes without a value counts as not
    // joining.
    co_return answer.toBool();
}

void fillLinkPorts(RoutingPorts& ports, LinkPortsContext context) {
    std::function<Navigator*()> navigatorOf = context.navigator;
    ChatRepository* chats = context.chats;
    ports.chatTitle = [chats](QString chatId) -> QCoro::Task<std::optional<QString>> {
        // Whoever may not read the chat yet still gets the question, without a title.
        if (!chats) {
            co_return std::nullopt;
        }
        try {
            QCoro::Task<Chat> reading = chats->getChat(std::move(chatId));
            const Chat chat = co_await std::move(reading);
            // An empty title is reported as no title, the same answer as for a failed read, so the
            // question falls back to its general heading.
            co_return chat.title.isEmpty() ? std::nullopt : std::optional<QString>(chat.title);
        } catch (...) {
            co_return std::nullopt;
        }
    };
    ports.joinChat = [chats](QString chatId) -> QCoro::Task<void> {
        if (!chats) {
            // Returning normally would tell the caller that the join went through, so a missing
            // repository has to be an error here, unlike in the title port.
            throw Exception(u"No chat repository to join with"_s);
        }
        // Only a JoinChatException becomes a JoinRefusal, carrying its status: 403 leaves as
        // JoinRefusal{403}. Other errors pass through unchanged.
        std::optional<int> refused;
        try {
            QCoro::Task<Chat> joining = chats->joinChat(std::move(chatId));
            co_await std::move(joining);
        } catch (const JoinChatException& e) {
            refused = e.status();
        }
        if (refused) {
            throw JoinRefusal{*refused};
        }
    };
    ports.confirmJoin = [navigatorOf](std::optional<QString> title) {
        return askJoinByLink(navigatorOf ? navigatorOf() : nullptr, std::move(title));
    };
    std::function<std::optional<QString>()> currentUserId = context.currentUserId;
    ports.showCharacter = [navigatorOf, currentUserId](QString characterId) -> QCoro::Task<bool> {
        Navigator* navigator = navigatorOf ? navigatorOf() : nullptr;
        if (!navigator) {
            co_return false;
        }
        // Without a lookup function, or with nobody signed in, the card is asked for with no
        // viewer.
        const std::optional<QString> viewer = currentUserId ? currentUserId() : std::nullopt;
        QCoro::Task<bool> showing =
            CharacterProfileDialog::showById(navigator, std::move(characterId), viewer);
        const bool shown = co_await std::move(showing);
        co_return shown;
    };
    ports.showNewMessageSheet = [navigatorOf] {
        if (Navigator* navigator = navigatorOf ? navigatorOf() : nullptr) {
            // The port returns nothing, so the sheet's task is detached and runs on by itself
            // under the given name.
            async::detach(showNewMessageSheet(navigator, PeopleServices::current()), u"NewMessageSheet"_s);
        }
    };
    std::function<void()> refresh = context.refreshFamilyRequests;
    // Calling an empty std::function throws, so the callback is wrapped in a check and a missing
    // one makes the port do nothing.
    ports.refreshFamilyRequests = [refresh] {
        if (refresh) {
            refresh();
        }
    };
    std::function<FamilyLinksService*()> familyOf = context.family;
    ports.familyHighlight = [familyOf](const QString& highlightId) {
        if (FamilyLinksService* family = familyOf ? familyOf() : nullptr) {
            // An empty id becomes no value, which keeps "nothing to highlight" apart from a real
            // id.
            family->highlight(highlightId.isEmpty() ? std::nullopt : std::optional<QString>(highlightId));
        }
    };
}

}  // namespace zt

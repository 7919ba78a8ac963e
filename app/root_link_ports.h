#pragma once
// The routing ports of links and of the taps that open people's things: joining a chat by link
// (its title, the question before joining, the join itself), a character's card, the new-message
// sheet and the family requests of the friends screen.

#include <functional>
#include <optional>

#include "root_routing.h"

namespace zt {

class ChatRepository;
class FamilyLinksService;
class Navigator;

struct LinkPortsContext {
    ChatRepository* chats = nullptr;
    std::function<FamilyLinksService*()> family;  // looked up at each tap; none: nothing to highlight
    std::function<Navigator*()> navigator;        // the root navigator; null while there is none
    std::function<std::optional<QString>()> currentUserId;
    std::function<void()> refreshFamilyRequests;
};

// Fills the ports above; each answers as nothing there when its screen or service is missing.
void fillLinkPorts(RoutingPorts& ports, LinkPortsContext context);

// The question asked before a chat is joined by a link: the chat's title (when it could be read)
// over "Cancel" and "Join". True when the user chose to join.
QCoro::Task<bool> askJoinByLink(Navigator* navigator, std::optional<QString> title);

}  // namespace zt

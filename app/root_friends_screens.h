#pragma once
// The root's side of the friends screens and the direct messages: what the friends screens, the
// profile modal and the direct-message views are built with, the Friends tab and the chats tab with
// its two sections.

class QWidget;

namespace zt::locator {
class Locator;
}

namespace zt {

class AuthBloc;
class CharacterBloc;
class ChatsBloc;

// Fills PeopleServices::current() from the registered services and the root's state holders.
void installPeopleServices(locator::Locator& registry, AuthBloc& auth, CharacterBloc& characters);

// The Friends tab on its sub-tab (0 friends, 1 requests, 2 blocked).
QWidget* buildFriendsTab(int subTab);

// The chats tab: the group chats and the direct messages.
QWidget* buildChatsSections(ChatsBloc& chats, QWidget* chatList);

}  // namespace zt

#pragma once
// The root's side of the chat screens: what every chat screen is built with (the registered services
// and the root's state holders), the chats tab's list, and opening a chat by id from routing.

#include <QString>

#include "features/chat_list/presentation/chat_list_context.h"

class QWidget;

namespace zt::locator {
class Locator;
}

namespace zt {

class AuthBloc;
class CharacterBloc;
class ChatsBloc;
class DesktopLifecycle;
class Navigator;

// Makes every chat screen from now on a `ChatDetailScreen` over these.
void installChatScreens(locator::Locator& registry, AuthBloc& auth, ChatsBloc& chats,
                        CharacterBloc& characters, DesktopLifecycle* lifecycle);

// Points the unread badges at the registered unread, mute, archive, direct-message and join-request
// services.
void wireUnreadSources(locator::Locator& registry);

// What the chat list's rows, menus and flows read: the registered services and the signed-in user.
ChatListContext chatListContextFrom(locator::Locator& registry, AuthBloc& auth, ChatsBloc& chats);

// What the chat settings page reads: the registered services, the chat list's flows and the user.
struct ChatSettingsSources;
ChatSettingsSources chatSettingsSourcesFrom(locator::Locator& registry, AuthBloc& auth, ChatsBloc& chats);

// The chats tab's page.
QWidget* buildChatsTab(locator::Locator& registry, AuthBloc& auth, ChatsBloc& chats);

// Opens the listed chat with that id (a chat not listed yet opens by its id alone), after switching
// to the chats tab.
void openChatById(Navigator* navigator, ChatsBloc& chats, const QString& chatId, bool instant);

}  // namespace zt

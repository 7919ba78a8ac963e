#pragma once
// Moving between the settings page of a main chat and those of its channels (and threads), and the
// self-contained settings page those moves push.
//
//     co_await openChannelSettingsFromMain(this, channel, list);          // from the main chat's page
//     co_await openMainSettingsFromChannel(this, channel, fromMain, list); // the channel's part-of link
//     std::optional<Chat> chat = co_await listedOrFetchedChat(this, id, list);
//
// A user going channel page → main page → channel page never stacks two settings pages of one chat:
// a channel's page opened from its main chat's page goes back to it, and a main chat's page reached
// from a channel's page replaces that page. Every page closes with its chat; what a page closes with
// reaches the chat list as `ChatUpdated` (nothing is reported without a chat list). A chat that is
// not listed is fetched once and added to the list; when it cannot be had, "Something went wrong.
// Please try again." shows and nothing opens. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/presentation/settings/chat_settings_screen.h"

namespace zt {

class CharacterInfoBloc;
class ChatCharactersBloc;
class ChatRoomSocket;
class ChatsBloc;
class Navigator;
class Route;

// The chat list's state holder reachable from `context`, or none.
ChatsBloc* chatsBlocOf(const QWidget* context);

// The listed chat of that id, else the one the service gives (then added to the list); none, after
// the error notice, when it cannot be fetched.
QCoro::Task<std::optional<Chat>> listedOrFetchedChat(QWidget* context, QString chatId, ChatListContext list);

// Pushes the channel's settings page, marked as opened from its main chat's page; completes when it
// closes.
QCoro::Task<void> openChannelSettingsFromMain(QWidget* context, Chat channel, ChatListContext list);

// With `openedFromMain`, closes the current page with the channel: the main chat's page below takes
// it. Otherwise finds the main chat (the channel's parent, else the chat itself) and puts its
// settings page in place of the current one, which answers the channel; completes when that closes.
QCoro::Task<void> openMainSettingsFromChannel(QWidget* context, Chat channel, bool openedFromMain,
                                              ChatListContext list);

// Pushes the settings page of any chat over `context`'s navigator and reports what it closes with to
// the chat list; completes when it closes.
QCoro::Task<void> openChatSettingsPage(QWidget* context, Chat chat, ChatListContext list);

// The settings page that makes its own character holders (the chat's characters and the character
// cache) and closes them when it goes, inside the chat's own theme.
class ChatSettingsPage : public QWidget {
    Q_OBJECT

public:
    struct Blocs {
        std::unique_ptr<ChatRoomSocket> room;  // what the characters holder listens through
        std::unique_ptr<ChatCharactersBloc> characters;
        std::unique_ptr<CharacterInfoBloc> info;  // may be none
    };
    // Makes the page's holders (default: `defaultBlocs`).
    static std::function<Blocs(const QWidget* context, const Chat& chat)>& blocsFor();
    // The registered chat characters, selection and character repositories and the socket; the
    // characters holder is asked to load the chat at once. Nothing without those services.
    static Blocs defaultBlocs(const QWidget* context, const Chat& chat);
    // What the page reads of the application; the root installs it.
    static std::function<ChatSettingsSources(const QWidget* context)>& sourcesFor();

    ChatSettingsPage(Chat chat, bool openedFromMain, QWidget* parent = nullptr);
    ~ChatSettingsPage() override;

    // None when the holders could not be made.
    ChatSettingsScreen* screen() const { return screen_; }
    bool openedFromMain() const { return openedFromMain_; }

private:
    Blocs blocs_;
    ChatSettingsScreen* screen_ = nullptr;
    bool openedFromMain_;
};

// The route of a ChatSettingsPage built under `navigator`; it answers the page's current chat however
// it is closed.
std::unique_ptr<Route> chatSettingsPageRoute(Navigator* navigator, Chat chat, bool openedFromMain);

}  // namespace zt

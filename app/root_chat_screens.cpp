/*
 * Connects the chat screens to the app's services without the screens reaching into the locator
 * for them. installChatScreens fills static hooks; when a chat is opened, the chatBuilder hook
 * looks up the services of that moment, packs them with callbacks into ChatScreenSources and makes
 * the detail screen. chatListContextFrom is the shared base: the list, the channels and the
 * settings pages are all built from it. The hooks and callbacks keep plain addresses of the
 * registry and the blocs, which must therefore outlive them. Features whose service is not
 * registered get a null pointer or an empty callback.
 */
#include "root_chat_screens.h"

#include <QPointer>
#include <QUrl>
#include <stdexcept>

#include "app.h"
#include "core/ai_consent/ai_features_service.h"
#include "core/ai_draft/draft_runner.h"
#include "core/ai_features/ai_services.h"
#include "core/connection/connection_repository.h"
#include "core/content_filter/content_filter_service.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/desktop_lifecycle.h"
#include "core/navigation/app_tab.h"
#include "core/navigation/navigator.h"
#include "core/notifications/notification_prompts.h"
#include "core/rating/rating_prompt.h"
#include "core/services/app_icon_badge.h"
#include "core/services/chat_channels_open.h"
#include "core/services/chat_folders_service.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/image_warmup_service.h"
#include "core/services/media_service.h"
#include "core/services/moderation_service.h"
#include "core/services/outbox_service.h"
#include "core/services/websocket_service.h"
#include "core/theme/chat_themes.h"
#include "features/auth/domain/current_user.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/character/presentation/screens/character_selection_screen.h"
#include "features/character/presentation/widgets/character_profile_dialog.h"
#include "features/chat/activity/chat_activity.h"
#include "features/chat/data/link_preview_service.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/domain/repositories/messages_repository.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_settings_links.h"
#include "features/chat/presentation/channels/channels_sheet.h"
#include "features/chat/presentation/cubit/chat_search_cubit.h"
#include "features/chat/presentation/media_history/media_history_row.h"
#include "features/chat/presentation/media_history/media_history_screen.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/add_ai_character_screen.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/settings/chat_profile_dialog.h"
#include "features/chat/presentation/settings/chat_settings_screen.h"
#include "features/chat/presentation/settings/invite_friends_modal.h"
#include "features/chat/presentation/summary/chat_summary_sheet.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat_list/presentation/chat_list_dates.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "features/chat_list/presentation/chat_mute_sheet.h"
#include "features/chat_list/presentation/chat_search_screen.h"
#include "features/chat_list/presentation/create_chat_screen.h"
#include "features/chat_list/presentation/leave_or_delete_chat.h"
#include "features/emojis/emoji_services.h"
#include "features/friends/friends_services.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "features/games/data/game_history.h"
#include "features/games/data/games_services.h"
#include "features/games/presentation/farkle_card_views.h"
#include "features/games/presentation/game_back_chip.h"
#include "features/games/presentation/games_sheet.h"
#include "features/home/main_navigation_screen.h"
#include "features/profile/data/profile_warmup.h"
#include "features/world/presentation/listed_edits.h"
#include "features/world/world_services.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "root_character_screens.h"
#include "root_friends_screens.h"

namespace zt {

namespace {

// Lets the builders below pass on an absent service as null, which is how a screen learns that a
// feature is not there.
template <typename T>
T* maybe(locator::Locator& registry) {
    return registry.isRegistered<T>() ? &registry.get<T>() : nullptr;
}

// Where the media history reads its pages and link cards.
MediaHistorySources mediaHistorySourcesFrom(locator::Locator& registry) {
    MediaHistorySources sources;
    // Watched and not owned: a history page may ask for its next page after the service has gone.
    // The base address is read once, when the sources are made.
    QPointer<HttpService> http(maybe<HttpService>(registry));
    const QString base = chatApiUrl();
    sources.load = [http, base](QString chatId, MediaHistoryKind kind, std::optional<qint64> before,
                                int limit) -> QCoro::Task<MediaHistoryPage> {
        // This lambda is no coroutine, it just returns the loader's task. The exception therefore
        // leaves the call itself, before there is a task to await.
        if (!http) {
            throw std::runtime_error("no HTTP service");
        }
        return loadMediaPage(*http, base, std::move(chatId), kind, before, limit);
    };
    sources.previews = maybe<LinkPreviewService>(registry);
    return sources;
}

}  // namespace

void installChatScreens(locator::Locator& registry, AuthBloc& auth, ChatsBloc& chats,
                        CharacterBloc& characters, DesktopLifecycle* lifecycle) {
    // The hooks set below are static and keep these addresses until another call replaces them, so
    // the registry and the three blocs must live as long as chats can be opened.
    locator::Locator* r = &registry;
    AuthBloc* authPtr = &auth;
    ChatsBloc* chatsPtr = &chats;
    CharacterBloc* ownCharacters = &characters;
    // The widget asking is ignored: there is one chat list, and it serves them all.
    ChannelChatList::lookup() = [chatsPtr](const QWidget*) { return chatsPtr; };
    // Settings pages opened from the chat list or from other settings pages make their own holders.
    ChatSettingsPage::sourcesFor() = [r, authPtr, chatsPtr](const QWidget*) {
        return chatSettingsSourcesFrom(*r, *authPtr, *chatsPtr);
    };
    // A new context is built at each lookup, so services registered after this call are still
    // found.
    ChannelsHost::lookup() = [r, authPtr, chatsPtr](const QWidget*) {
        return chatListContextFrom(*r, *authPtr, *chatsPtr);
    };
    // The window's lifecycle may be null from the start or go away later; a QPointer covers both,
    // and a chat opened afterwards gets null.
    const QPointer<DesktopLifecycle> windowLifecycle(lifecycle);
    // Runs once for each chat screen to be made. The lookups happen here and not at installation,
    // so a screen gets the services registered when it is opened and keeps those pointers for its
    // life.
    ChatPaneController::chatBuilder = [r, authPtr, chatsPtr, ownCharacters,
                                       windowLifecycle](const Chat& chat) -> QWidget* {
        ChatScreenSources sources;
        sources.chats = chatsPtr;
        sources.lifecycle = windowLifecycle.data();
        sources.chatRepository = maybe<ChatRepository>(*r);
        sources.connection = maybe<ConnectionRepository>(*r);
        sources.messages = maybe<MessagesRepository>(*r);
        sources.outbox = maybe<OutboxService>(*r);
        sources.socket = maybe<WebSocketService>(*r);
        sources.chatCharacters = maybe<ChatCharactersRepository>(*r);
        sources.selection = maybe<CharacterSelectionRepository>(*r);
        sources.characterRepository = maybe<CharacterRepository>(*r);
        sources.ownCharacters = ownCharacters;
        sources.friends = maybe<FriendsService>(*r);
        sources.unread = maybe<ChatUnreadService>(*r);
        sources.direct = maybe<DirectMessagesService>(*r);
        sources.chatService = maybe<ChatService>(*r);
        sources.emojis = maybe<EmojiService>(*r);
        sources.linkPreviews = maybe<LinkPreviewService>(*r);
        sources.contentFilter = maybe<ContentFilterService>(*r);
        sources.warmup = maybe<ImageWarmupService>(*r);
        // The warm-up is started and left to run, as the chat does not wait for pictures. The
        // callback stays empty without the service.
        if (ProfileWarmup* people = maybe<ProfileWarmup>(*r)) {
            sources.warmPeople = [people](const QStringList& ids, double ratio) {
                async::detach(people->warmPeople(ids, ratio), QStringLiteral("ProfileWarmup"));
            };
        }
        if (FriendsService* friends = maybe<FriendsService>(*r)) {
            // The callback is stored in the screen and can be called late, so the service is
            // watched. Since this is a coroutine, the exception reaches the caller when it awaits
            // the task, and a block that did not happen is not taken for a success.
            QPointer<FriendsService> held(friends);
            sources.blockUser = [held](QString userId) -> QCoro::Task<> {
                if (!held) {
                    throw std::runtime_error("the friends service is gone");
                }
                QCoro::Task<void> blocking = held->blockUser(std::move(userId));
                co_await std::move(blocking);
            };
        }
        if (DirectMessagesService* direct = maybe<DirectMessagesService>(*r)) {
            // Same pattern as blocking: no callback without the service, and an exception in the
            // awaited task when the service has gone since.
            QPointer<DirectMessagesService> held(direct);
            sources.hideDirect = [held](QString chatId) -> QCoro::Task<> {
                if (!held) {
                    throw std::runtime_error("the direct-messages service is gone");
                }
                QCoro::Task<void> hiding = held->hide(std::move(chatId));
                co_await std::move(hiding);
            };
        }
        sources.themes = maybe<ChatThemes>(*r);
        sources.translations = maybe<TranslationService>(*r);
        sources.credits = maybe<CreditsService>(*r);
        sources.mutes = maybe<ChatMuteService>(*r);
        sources.rating = maybe<RatingPrompt>(*r);
        // Opening a chat (or coming back to it) takes back its desktop notice.
        sources.clearNotifications = [](const QString& chatId) {
            static NotificationClearService clear;  // stateless; outlives every call it starts
            async::detach(clear.clearNotificationsForChat(chatId), QStringLiteral("NotificationClear"));
        };
        // One context is built for the screen, and the leave and mute callbacks each keep a copy
        // of it. They act on the chat list's own services, so a change made in a chat is the same
        // as one made in the list.
        ChatListContext list = chatListContextFrom(*r, *authPtr, *chatsPtr);
        sources.leaveOrDeleteChat = [list](QWidget* context, const Chat& chat) {
            async::detach(leaveOrDeleteChat(context, chat, list), QStringLiteral("ChatLeaveOrDelete"));
        };
        sources.muteChat = [list](QWidget* context, const Chat& chat, bool mute) {
            // Tells the mute code where the request came from; both directions pass the same
            // origin. Muting goes through muteChatAsked and unmuting straight through unmuteChat.
            const QString via = QStringLiteral("settings");
            if (mute) {
                async::detach(muteChatAsked(context, chat, via, list.mutes), QStringLiteral("ChatMute"));
            } else {
                async::detach(unmuteChat(context, chat, via, list.mutes), QStringLiteral("ChatUnmute"));
            }
        };
        sources.openSettings =
            [r, authPtr, chatsPtr](
                QWidget* context, Chat chat,
                std::function<void(const Message&)> showInChat) -> QCoro::Task<std::optional<Chat>> {
            // The page shares the blocs of the chat screen that opens it, so the context has to be
            // that screen. For another widget, or before the characters bloc exists, the answer is
            // nullopt, which reads as no changed chat.
            auto* screen = qobject_cast<ChatDetailScreen*>(context);
            if (!screen || !screen->charactersBloc()) {
                co_return std::nullopt;
            }
            // The blocs and sources are all taken from the screen before the wait begins; nothing
            // after the co_await touches the screen, which may be gone by then.
            QCoro::Task<std::optional<Chat>> page = openChatSettings(
                context, std::move(chat), screen->charactersBloc(), screen->characterInfo(),
                chatSettingsSourcesFrom(*r, *authPtr, *chatsPtr), false, std::move(showInChat));
            std::optional<Chat> changed = co_await std::move(page);
            co_return changed;
        };
        sources.showChatProfile = [](QWidget* context, const Chat& chat) { showChatProfile(context, chat); };
        sources.showSummary = [](QWidget* context, const Chat& chat) {
            // The summary works on the messages the open chat has already loaded, so it needs the
            // detail screen and its messages bloc. Without them the request is quietly ignored.
            auto* screen = qobject_cast<ChatDetailScreen*>(context);
            if (!screen || !screen->messagesBloc()) {
                return;
            }
            async::detach(showChatSummarySheet(context, chat.id, chat.messageCount,
                                               SummaryMessages::of(*screen->messagesBloc())),
                          QStringLiteral("ChatSummarySheet"));
        };
        // The text depends on the current time, so the clock is read at each call. It is the
        // shared default clock, the same one the search uses.
        sources.mutedUntilText = [](const AppLocalizations& texts, const QDateTime& until) {
            return mutedUntilText(texts, until, async::defaultClock().now());
        };
        sources.showInviteFriends = [](QWidget* context, const QString& chatId) {
            // The lambda object is a temporary that is gone once this statement ends, while its
            // coroutine may still be waiting. Widget and id are therefore parameters, which are
            // copied into the coroutine's frame, and not captures. The wrapper also drops the
            // modal's bool answer.
            async::detach(
                [](QWidget* at, QString id) -> QCoro::Task<> {
                    QCoro::Task<bool> shown = showInviteFriendsModal(at, std::move(id));
                    co_await std::move(shown);
                }(context, chatId),
                QStringLiteral("InviteFriends"));
        };
        // The people and characters the rows and the menus name.
        sources.showUserProfile = [](QWidget* context, const QString& name,
                                     const std::optional<QString>& picture, const QString& userId) {
            async::detach(showUserProfile(context, name, picture, userId), QStringLiteral("UserProfile"));
        };
        sources.showCharacterProfile = [](QWidget* context, const Character& character,
                                          const CharacterCardRequest& request) {
            CharacterProfileDialog::Options options;
            options.heroTag = request.heroTag;
            options.isAi = request.isAi;
            // The player is optional; without one the card's options keep their default.
            if (request.player) {
                options.player = CharacterProfileDialog::Player{request.player->name, request.player->picture,
                                                                request.player->userId};
            }
            async::detach(showCharacterProfileDialog(context, character, std::move(options)),
                          QStringLiteral("CharacterCard"));
        };
        sources.showCharacterById = [](QWidget* context, QString characterId) -> QCoro::Task<bool> {
            return CharacterProfileDialog::showById(context, std::move(characterId));
        };
        sources.showCharacterCard = [](QWidget* context, const Character& character) {
            async::detach(showCharacterCard(context, character), QStringLiteral("CharacterCard"));
        };
        sources.createCharacter = [r, authPtr,
                                   ownCharacters](QWidget* context) -> QCoro::Task<std::optional<Character>> {
            // Taken before the form opens, because the bloc may be destroyed while the user fills
            // it in. After the wait the local copy is used, not the lambda's capture, which need
            // not exist any more.
            const QPointer<CharacterBloc> own(ownCharacters);
            QCoro::Task<std::optional<QString>> form = openNewCharacterForm(context, *r, *authPtr);
            const std::optional<QString> id = co_await std::move(form);
            if (!id || !own) {
                co_return std::nullopt;
            }
            // The form answers with an id, while the caller wants the whole character. It is
            // looked up in the holder's current list; an id that is not in that list gives
            // nullopt, just like a form left without saving.
            for (const Character& character : own->state().characters) {
                if (character.id == *id) {
                    co_return character;
                }
            }
            co_return std::nullopt;
        };
        sources.askAboutNotifications = [](QWidget* context, const QString& userId) {
            async::detach(askForNotificationsIfDue(context, userId), QStringLiteral("NotificationAsk"));
        };
        sources.showCharacterRefusal = [](QWidget* context, ContentRefusal refusal, bool creator,
                                          bool several) -> QCoro::Task<> {
            return showCharacterRefusalDialog(context, refusal, creator, several);
        };
        if (MessagesRepository* messages = maybe<MessagesRepository>(*r)) {
            // Without a messages repository the callback stays empty. The repository is kept as a
            // plain pointer and handed to the search holder by reference, so it must outlive the
            // chat screen.
            sources.openSearch = [messages](QWidget* context, QString chatId,
                                            QString title) -> QCoro::Task<std::optional<QString>> {
                // One search holder per chat screen: it keeps the query and results for the next opening.
                auto* holder = context->findChild<ChatSearchCubit*>(QStringLiteral("chat-search-holder"));
                if (!holder) {
                    // The screen becomes the parent, so the holder dies with it. The object name
                    // is the key for the lookup above: changing it in one place alone would make a
                    // new holder at each opening and lose the kept query. The chat id matters at
                    // creation only, as one screen shows one chat.
                    holder = new ChatSearchCubit(chatId, *messages, async::defaultClock());
                    holder->setParent(context);
                    holder->setObjectName(QStringLiteral("chat-search-holder"));
                }
                // A search closed without a pick gives a null message and so nullopt; otherwise
                // the id is enough for the chat to find the message.
                const std::optional<Message> found = co_await openChatSearch(context, title, holder);
                co_return found ? std::optional<QString>(found->messageId) : std::nullopt;
            };
        }
        sources.openMediaHistory = [r](QWidget* context, QString chatId) {
            return openMediaHistory(context, std::move(chatId), true, mediaHistorySourcesFrom(*r));
        };
        sources.moderation = maybe<ModerationService>(*r);
        // The screen gets the address of the service's settings object and not a copy, so it sees
        // later changes. It stays valid as long as the service does.
        if (ModelSettingsService* models = maybe<ModelSettingsService>(*r)) {
            sources.modelSettings = &models->settings();
        }
        sources.account = [authPtr] { return authPtr->state().user; };
        // Read at each call, so a change of account is seen. The preferences have to be
        // registered, as get is used here without asking first.
        sources.userId = [r, authPtr] {
            return getCurrentUserIdOrEmpty(authPtr->state().user, r->get<prefs::Preferences>());
        };
        // Here a missing service counts as off, whereas the create-chat and settings sources below
        // count it as on.
        sources.aiFeaturesOn = [r] {
            AiFeaturesService* ai = maybe<AiFeaturesService>(*r);
            return ai && ai->enabled();
        };
        sources.refreshCredits = [r] {
            if (CreditsService* credits = maybe<CreditsService>(*r)) {
                // The service is passed as a parameter because the temporary lambda is gone before
                // the request ends. The balance itself is discarded here, and a failed request is
                // swallowed: the refresh is optional and must not disturb the chat.
                async::detach(
                    [](CreditsService* c) -> QCoro::Task<> {
                        try {
                            co_await c->getBalance();
                        } catch (...) {
                        }
                    }(credits),
                    QStringLiteral("ChatCreditsRefresh"));
            }
        };
        // Read from the current settings at each call, so a changed model shows its price at once.
        // Without the settings service the price is 0.
        sources.replyPrice = [r]() -> qint64 {
            ModelSettingsService* models = maybe<ModelSettingsService>(*r);
            return models ? models->settings().value().replyCredits() : 0;
        };
        // True just when the service is there and its current settings use the user's own key.
        sources.ownKeyPays = [r] {
            ModelSettingsService* models = maybe<ModelSettingsService>(*r);
            return models && models->settings().value().usesOwnKey();
        };

        // The activity service is kept as a plain pointer. Without it the callback stays empty,
        // and the screen has to test for that before calling.
        if (ChatActivityService* activity = maybe<ChatActivityService>(*r)) {
            sources.lastMessageId = [activity](QString chatId, ChatAuthor author) {
                return activity->lastMessageId(std::move(chatId), std::move(author));
            };
        }
        sources.webBase = QUrl(dotenv::env().get(QStringLiteral("WEB_APP_URL"), QString()));
        sources.media = maybe<MediaService>(*r);
        sources.gamesOffered = maybe<GamesOffered>(*r);
        // The game callbacks are set together and stay empty without the games service. The
        // preferences and the chat service are looked up here once and may be null.
        if (GamesService* games = maybe<GamesService>(*r)) {
            prefs::Preferences* preferences = maybe<prefs::Preferences>(*r);
            ChatService* chatService = maybe<ChatService>(*r);
            // Each call makes a new set of card views, so two chat screens do not share view
            // state; the services behind them are shared.
            sources.gameCards = [games, preferences] {
                FarkleCardServices services;
                services.games = games;
                services.preferences = preferences;
                return std::make_shared<FarkleCardViews>(std::move(services));
            };
            sources.gameBackChip = [](QWidget* parent, const QString& userId, MessagesBloc& messages,
                                      MessageListView& list, std::function<void(const Message&)> onTap) {
                // An empty user id means nobody is known yet and is turned into nullopt, so the
                // chip does not take it for a real id. The chip is a child of the parent, which
                // destroys it.
                auto* chip = new GameBackChip(parent, userId.isEmpty() ? std::nullopt : std::optional(userId),
                                              std::move(onTap));
                GameBackChip::follow(chip, messages, list);
                return chip;
            };
            sources.gameRefusals =
                [games](
                    QObject* context, const QString& chatId,
                    std::function<void(const QString&, const QString&, const std::optional<QString>&)> show) {
                    // The signal carries refusals from all chats, so those of other chats are
                    // filtered out. With context as the receiver, Qt ends the connection when that
                    // object is destroyed, which keeps the captured context pointer valid. Each
                    // call adds a connection: calling twice for one screen would show a refusal
                    // twice.
                    QObject::connect(games, &GamesService::refusals, context,
                                     [context, chatId, show](const GameRefusal& refusal) {
                                         if (refusal.chatId != chatId) {
                                             return;
                                         }
                                         // Translations are found through a widget. A context that
                                         // is a plain QObject gets the bare refusal code as its
                                         // text.
                                         auto* widget = qobject_cast<QWidget*>(context);
                                         const QString text =
                                             widget
                                                 ? gameRefusalText(AppLocalizations::of(widget), refusal.code)
                                                 : refusal.code;
                                         show(refusal.code, text, refusal.game);
                                     });
                };
            // The sheet also lists past games, which are read through the chat service, so it is
            // offered when both services exist.
            if (chatService) {
                sources.showGamesSheet = [games, chatService](QWidget* context, QString chatId,
                                                              std::function<void(const Message&)> onJump) {
                    GamesSheetServices services;
                    services.games = games;
                    services.history = gameHistoryOf(*chatService, chatId);
                    showGamesSheet(context, chatId, std::move(onJump), std::move(services));
                };
            }
        }
        // A new screen for each call; the caller takes it over, as it has no parent yet.
        return new ChatDetailScreen(chat, std::move(sources));
    };
}

// Hands the badges their sources, null for those not registered. The lookup happens once, so this
// must run after the services are registered, and again if they are replaced.
void wireUnreadSources(locator::Locator& registry) {
    UnreadSources::Services services;
    services.unread = maybe<ChatUnreadService>(registry);
    services.mutes = maybe<ChatMuteService>(registry);
    services.places = maybe<ChatPlacesService>(registry);
    services.direct = maybe<DirectMessagesService>(registry);
    services.joins = maybe<IncomingJoinRequestsService>(registry);
    UnreadSources::wire(services);
}

namespace {

// The character form for a suggested character, answering the character as saved: its id, and the
// name it was saved under (the user may have changed the suggested one in the form).
QCoro::Task<std::optional<MadeCharacter>> createSuggestedCharacter(QWidget* at, locator::Locator* r,
                                                                   AuthBloc* auth, CharacterSeed seed) {
    // Copied first, because the seed is moved into the form on the next line and its name cannot
    // be read afterwards.
    const QString suggested = seed.name;
    QCoro::Task<std::optional<QString>> opening = openNewCharacterForm(at, *r, *auth, std::move(seed));
    const std::optional<QString> id = co_await std::move(opening);
    if (!id) {
        co_return std::nullopt;
    }
    // Starts with the suggested name, which stays if the saved character cannot be found.
    MadeCharacter made{*id, suggested};
    // The holder is fetched after the form has closed, since the installed one may have changed or
    // gone during the wait.
    if (CharacterBloc* characters = installedCharacterBloc()) {
        const CharacterState& state = characters->state();
        // The last created character is tried first, as the list may not hold it yet. Its id is
        // compared because it may be left from an earlier creation. Suggested as Mira but saved as
        // Nora, the character is answered with its id and Nora.
        if (state.createdCharacter && state.createdCharacter->id == *id) {
            made.name = state.createdCharacter->name;
        } else {
            for (const Character& c : state.characters) {
                if (c.id == *id) {
                    made.name = c.name;
                    break;
                }
            }
        }
    }
    co_return made;
}

}  // namespace

ChatListContext chatListContextFrom(locator::Locator& registry, AuthBloc& auth, ChatsBloc& chats) {
    // Builds a new struct at each call. The pointers are those registered now; the callbacks keep
    // the registry and the blocs by address and look things up when they run.
    locator::Locator* r = &registry;
    AuthBloc* authPtr = &auth;
    ChatListContext context;
    context.chats = &chats;
    context.unread = maybe<ChatUnreadService>(registry);
    context.places = maybe<ChatPlacesService>(registry);
    context.mutes = maybe<ChatMuteService>(registry);
    context.direct = maybe<DirectMessagesService>(registry);
    context.socket = maybe<WebSocketService>(registry);
    context.repository = maybe<ChatRepository>(registry);
    context.chatService = maybe<ChatService>(registry);
    context.world = maybe<WorldService>(registry);
    context.joinRequests = maybe<JoinRequestsCubit>(registry);
    context.themes = maybe<ChatThemes>(registry);
    context.channelsOpen = maybe<ChatChannelsOpen>(registry);
    context.messages = maybe<MessagesRepository>(registry);
    context.folders = maybe<ChatFoldersService>(registry);
    context.incoming = maybe<IncomingJoinRequestsService>(registry);
    context.warmup = maybe<ImageWarmupService>(registry);
    context.preferences = maybe<prefs::Preferences>(registry);
    context.browseWorld = [] {
        // Does nothing while no main navigation screen exists.
        if (MainNavigationScreen* screen = MainNavigationScreen::globalKey()) {
            screen->switchToTab(static_cast<int>(AppTab::world));
        }
    };
    context.userId = [r, authPtr] {
        return getCurrentUserIdOrEmpty(authPtr->state().user, r->get<prefs::Preferences>());
    };
    ChatsBloc* chatsHolder = &chats;
    context.openCreateChat = [r, authPtr, chatsHolder](QWidget* from) {
        // The sources are put together when the user opens the screen, not when the list is built,
        // and are moved into it. Its callbacks outlive this call, so they capture the long-lived
        // addresses and no local variables.
        CreateChatSources sources;
        sources.chats = chatsHolder;
        sources.userId = [r, authPtr] {
            return getCurrentUserIdOrEmpty(authPtr->state().user, r->get<prefs::Preferences>());
        };
        sources.aiFeaturesOn = [r] {
            AiFeaturesService* ai = maybe<AiFeaturesService>(*r);
            return !ai || ai->enabled();
        };
        sources.pickCharacters = [r, authPtr](QWidget* at, QStringList selected) {
            // The picker gets the full sources of the character form, built at each opening, so it
            // sees the characters holder installed at that time. The connectivity service may be
            // null.
            return showCharacterSelection(at, characterFormSourcesFrom(*r, *authPtr), std::move(selected),
                                          maybe<ConnectivityService>(*r));
        };
        sources.drafts = aiDraftServiceOrNull();
        sources.createCharacter = [r, authPtr](QWidget* at, CharacterSeed seed) {
            return createSuggestedCharacter(at, r, authPtr, std::move(seed));
        };
        openCreateChatScreen(from, std::move(sources));
    };
    // Nullopt covers two cases: nobody is signed in, or the account has no name. The caller cannot
    // tell them apart.
    context.userName = [authPtr]() -> std::optional<QString> {
        const std::optional<User>& user = authPtr->state().user;
        return user ? user->name : std::nullopt;
    };
    context.userUsername = [authPtr]() -> std::optional<QString> {
        const std::optional<User>& user = authPtr->state().user;
        return user ? user->username : std::nullopt;
    };
    context.openChatSettings = [](QWidget* from, const Chat& chat,
                                  std::function<void(std::optional<Chat>)> done) {
        // Without a navigator around the widget no page opens, and done is not called at all.
        Navigator* navigator = Navigator::of(from);
        if (!navigator) {
            return;
        }
        // The push is an argument of this call, so the page opens at once and only the wait for
        // its closing is detached. The result and done are parameters and not captures, because
        // they must live in the coroutine's frame until the page closes.
        async::detach(
            [](async::SharedResult<QVariant> closed,
               std::function<void(std::optional<Chat>)> done) -> QCoro::Task<> {
                const QVariant answer = co_await closed;
                if (done) {
                    // Closing the page without a result gives a QVariant that holds no Chat, and
                    // done gets nullopt. A Chat inside means the page handed back a changed one.
                    done(answer.canConvert<Chat>() ? std::optional<Chat>(answer.value<Chat>())
                                                   : std::nullopt);
                }
            }(navigator->push(chatSettingsPageRoute(navigator, chat, false)), std::move(done)),
            QStringLiteral("ChatSettingsFromList"));
    };
    return context;
}

namespace {

// The add-AI-character page over the user's own characters, from the root's holder (it is not in
// the locator); none when there is no holder or the page was left without a choice.
QCoro::Task<std::optional<QPair<QString, std::optional<QString>>>> pickAiCharacterFor(MediaService* media,
                                                                                      QWidget* at,
                                                                                      QStringList existing) {
    // Looked up when the page is about to open. The bloc is passed on by reference, so it has to
    // stay alive until the page closes.
    CharacterBloc* characters = installedCharacterBloc();
    if (!characters) {
        co_return std::nullopt;
    }
    // The ids already in the chat go along, so the page knows which characters are taken.
    QCoro::Task<std::optional<AddAiCharacterResult>> picking =
        AddAiCharacterScreen::open(at, std::move(existing), *characters, media);
    const std::optional<AddAiCharacterResult> result = co_await std::move(picking);
    if (!result) {
        co_return std::nullopt;
    }
    // Repacks the page's result as a pair of character id and optional prompt, the form the
    // settings sources expect.
    co_return qMakePair(result->characterId, result->prompt);
}

}  // namespace

ChatSettingsSources chatSettingsSourcesFrom(locator::Locator& registry, AuthBloc& auth, ChatsBloc& chats) {
    // Starts from the chat list's context, so settings and list act on the same services, and adds
    // what the settings pages need beyond it.
    locator::Locator* r = &registry;
    ChatSettingsSources sources;
    sources.list = chatListContextFrom(registry, auth, chats);
    // The list's callback for opening settings is taken out of this copy, since these sources
    // already belong to a settings page. Code that gets this context must test the callback before
    // calling it.
    sources.list.openChatSettings = nullptr;
    sources.translations = maybe<TranslationService>(registry);
    sources.joins = maybe<IncomingJoinRequestsService>(registry);
    sources.auth = &auth;
    sources.media = maybe<MediaService>(registry);
    sources.friends = maybe<FriendsService>(registry);
    sources.activity = maybe<ChatActivityService>(registry);
    sources.credits = maybe<CreditsService>(registry);
    AuthBloc* authPtr = &auth;
    sources.pickCharacters = [r, authPtr](QWidget* at, QStringList selected) {
        // The root's holder of the user's characters (it is not in the locator).
        return showCharacterSelection(at, characterFormSourcesFrom(*r, *authPtr), std::move(selected),
                                      maybe<ConnectivityService>(*r));
    };
    // As in the create-chat screen, AI features count as on when no service is registered.
    sources.aiFeaturesOn = [r] {
        AiFeaturesService* ai = maybe<AiFeaturesService>(*r);
        return !ai || ai->enabled();
    };
    // The media service is looked up when the page opens, not when the sources are made, and may
    // be null.
    sources.pickAiCharacter = [r](QWidget* at, QStringList existing) {
        return pickAiCharacterFor(maybe<MediaService>(*r), at, std::move(existing));
    };
    sources.openMediaHistory = [r](QWidget* context, QString chatId) {
        return openMediaHistory(context, std::move(chatId), true, mediaHistorySourcesFrom(*r));
    };
    sources.mediaHistoryRow = [r](QWidget* parent, QString chatId, std::function<void(const Message&)> show) {
        // Each row gets its own sources. It is created with the given parent, which then owns it
        // and destroys it.
        return new MediaHistoryRow(std::move(chatId), mediaHistorySourcesFrom(*r), std::move(show), parent);
    };
    return sources;
}

// The list screen is wrapped in the sections, and these in the tab. The context is built once
// here, so services registered later are missing from its pointers; this has to run after
// registration. The caller takes over the returned widget.
QWidget* buildChatsTab(locator::Locator& registry, AuthBloc& auth, ChatsBloc& chats) {
    // The list and, on a wide window, the open chat's pane beside it.
    return new ChatsTab(
        buildChatsSections(chats, new ChatListScreen(chats, chatListContextFrom(registry, auth, chats))));
}

// Opens a chat when just its id is known. A chat in the loaded list is opened with its full data;
// one that is not there, perhaps because the list is still empty, is opened as a Chat with nothing
// but the id filled in.
void openChatById(Navigator* navigator, ChatsBloc& chats, const QString& chatId, bool instant) {
    Chat chat;
    chat.id = chatId;
    for (const Chat& listed : chats.state().chats) {
        if (listed.id == chatId) {
            // A copy, so the chat stays valid if the list is replaced while the screen opens.
            chat = listed;
            break;
        }
    }
    // The callback brings the chats tab to the front; openChatFrom gets it along with the chat and
    // decides when to run it.
    openChatFrom(
        navigator, chat, [] { MyApp::showChatsTab(); }, instant);
}

}  // namespace zt

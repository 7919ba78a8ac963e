/*
 * Runs one open chat: it registers the chat as the one being read, creates the objects that hold
 * its messages, characters, connection and typing, and lays out the views that follow them.
 * Control starts in the constructor, which calls createHolders() first and build() second, because
 * the list and the composer are given pointers to the holders. If no localization scope is in
 * reach yet, event() builds the views once the screen is shown or put into a parent. Holders
 * report state through listeners kept in subscriptions_, while the views call back through
 * lambdas. Most services in sources_ are optional, and a missing one leaves its part out. The
 * destructor undoes this in reverse: connections, then views, then holders.
 */
#include "features/chat/presentation/screens/chat_detail_screen.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_consent/ai_features_views.h"
#include "core/analytics/analytics.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/platform/platform_motion.h"
#include "core/rating/rating_prompt.h"
#include "core/services/chat_unread_service.h"
#include "core/services/current_chat_service.h"
#include "core/services/emoji_service.h"
#include "core/services/websocket_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/bool_notifier.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/domain/recent_reactions.h"
#include "features/chat/presentation/ai_reply/ai_reply_failure.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_connection_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/cubit/typing_indicator_cubit.h"
#include "features/chat/presentation/direct/direct_chat_pieces.h"
#include "features/chat/presentation/mentions/mention_text_controller.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/translation/translating_bar.h"
#include "features/chat/presentation/widgets/ai_reply_cost_badge.h"
#include "features/chat/presentation/widgets/chat_background_layer.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/presentation/widgets/dice_compose_seam.h"
#include "features/chat/presentation/widgets/emoji_detail_dialog.h"
#include "features/chat/presentation/widgets/fit_above_keyboard.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_row_services.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/presentation/widgets/reading_place.h"
#include "features/chat/presentation/widgets/report_dialog.h"
#include "features/chat/presentation/widgets/speaker_picker.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/video/video_playback.h"
#include "features/chat/voice/voice_playback.h"
#include "features/friends/friends_services.h"
#include "features/friends/presentation/friends_screen.h"
#include "features/friends/presentation/people_services.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

namespace zt {

namespace {

// Picks the clock that the screen's timers and timed waits run on, so a caller who supplies one
// drives them together. It is used by reference, so a supplied clock has to outlive the screen.
async::Clock& clockOf(const ChatScreenSources& sources) {
    return sources.clock ? *sources.clock : async::defaultClock();
}

// Warms the participants' cache; the list loads them on its own when this fails.
QCoro::Task<> preloadParticipants(ChatRepository* repository, QString chatId) {
    // The task is detached and nobody waits for its result, so a failure ends here. The chat id is
    // taken by value because the coroutine may still be running after the caller has returned.
    try {
        co_await repository->getChatParticipantsFull(chatId);
    } catch (...) {
    }
}

}  // namespace

// The clock is chosen from the member sources_, not from the parameter, which has been moved from
// by then. This needs sources_ to be declared before clock_ in the class, since members are
// initialised in the order of declaration.
ChatDetailScreen::ChatDetailScreen(const Chat& chat, ChatScreenSources sources, QWidget* parent)
    : QWidget(parent), currentChat_(chat), sources_(std::move(sources)), clock_(clockOf(sources_)) {
    setObjectName(QStringLiteral("chat-detail-screen"));
    // The scopes, from the outside in: the chat's theme, its roles, then one cosmetic clock for it.
    new ChatThemeScope(this, currentChat_.id, sources_.themes);
    // No pointer to the scopes is kept: they are children of the screen, and Qt deletes them with
    // it.
    new ChatRolesScope(this, currentChat_);
    new CosmeticClockScope(this, 30, clock_);

    text_ = std::make_unique<MentionTextEditingController>();
    motion_ = std::make_unique<ChatMotion>(clock_);
    // With the platform's no-animations setting every change of the chat's motion is instant.
    motion_->setStill(PlatformMotion::animationsDisabled());
    place_ = std::make_unique<ReadingPlace>();
    // The mover is built on the reading place, so place_ has to be created before it.
    mover_ = std::make_unique<ListMover>(*place_);
    // The three notifiers are children of the screen and start at false: no picker search, no
    // reply awaited, and the list at its newest messages. The hidden state in which build()
    // creates the spinner and the bottom button matches these values.
    pickerSearchUp_ = new BoolNotifier(false, this);
    aiReplyPending_ = new BoolNotifier(false, this);
    awayFromBottom_ = new BoolNotifier(false, this);

    // initState, in order: the screen view, read and enter the chat, clear its notifications, the
    // account's recent reactions, the translation limit, preload participants, the two timers, the dice
    // glyphs, the realtime subscriptions, the reading place and the asked-message listener.
    Analytics::screen(AppScreen::chat);
    markRead();
    enterChat();
    if (sources_.clearNotifications) {
        sources_.clearNotifications(currentChat_.id);
    }
    // The reactions this account used last, which the hold menu offers first and a reaction adds to.
    RecentReactions::shared().load(userId());
    if (TranslationService* translations = sources_.translations) {
        // This chat's automatic translation ran out: offer a pack of more.
        subscriptions_.append(
            connect(translations, &TranslationService::limitReached, this,
                    [this, translations](const QString& chatId) {
                        // The signal carries the id of the chat that ran out, so a limit reached
                        // in another chat is ignored here.
                        if (chatId == currentChat_.id) {
                            async::detach(offerMoreTranslations(this, *translations, sources_.credits),
                                          QStringLiteral("ChatTranslationLimit"));
                        }
                    }));
    }
    if (sources_.chatRepository) {
        ChatRepository* chats = sources_.chatRepository;
        const QString chatId = currentChat_.id;
        async::detach(preloadParticipants(chats, chatId), QStringLiteral("ChatParticipantsPreload"));
    }
    // The timer callbacks below hold a QPointer instead of this, so one that runs after the screen
    // is gone does nothing.
    const QPointer<ChatDetailScreen> self(this);
    warmTimer_ = clock_.createTimer([self] {
        if (self) {
            self->warmProfiles();
        }
    });
    warmTimer_->startSingleShot(kWarmProfilesMs);
    notifyAskTimer_ = clock_.createTimer([self] {
        if (self) {
            self->askAboutNotifications();
        }
    });
    notifyAskTimer_->startSingleShot(kNotifyAskMs);
    // A die thrown in this chat draws without a stall.
    warmDiceGlyphs();
    // Ends the wait for an AI reply that has not come in time. It is created idle here;
    // triggerAiResponse() starts it when a request has been sent.
    aiWaitTimer_ = clock_.createTimer([self] {
        if (self) {
            self->setAiPending(false);
        }
    });
    // Takes the highlight off a message again. The screen's own field and the id held by the list
    // are cleared together, so the two don't disagree; the list is checked because it exists only
    // after build().
    highlightTimer_ = clock_.createTimer([self] {
        if (self) {
            self->highlighted_.reset();
            if (self->list_) {
                self->list_->setHighlightedMessageId(std::nullopt);
            }
        }
    });

    subscribe();
    // The notifier holds the opposite of what the reading place reports, because it drives the
    // button that is shown while the reader is away from the bottom.
    connect(place_.get(), &ReadingPlace::atBottomChanged, this,
            [this](bool atBottom) { awayFromBottom_->setValue(!atBottom); });
    // Serves a message asked for while this chat is already open. One asked for before the screen
    // existed is picked up by the zero-delay timer at the end of the constructor.
    connect(&CurrentChatService::instance(), &CurrentChatService::askedMessageChanged, this,
            [this] { async::detach(showAskedMessage(), QStringLiteral("ChatAskedMessage")); });

    // Has to come before build(), which copies the holders' pointers into the list and the
    // composer and skips the parts whose holder is null.
    createHolders();
    // Records the starting state, so that paneActivityChanged() has something to compare with when
    // the screen is later moved to another parent.
    paneActive_ = ChatPaneScope::isActive(this);
    followPaneScope();
    // The views read their texts while they are built, so without a localization scope above the
    // screen building is left to event(). The flag is set before the call to keep a nested event
    // from building a second time.
    if (LocalizationScope::nearest(this)) {
        built_ = true;
        build();
    }
    // Waits for the event loop, so the constructor has returned and its caller has had the chance
    // to put the screen in place before the list is asked to scroll.
    QTimer::singleShot(0, this, [self] {
        if (self) {
            async::detach(self->showAskedMessage(), QStringLiteral("ChatAskedMessage"));
        }
    });
}

ChatDetailScreen::~ChatDetailScreen() {
    // dispose, in order: timers, subscriptions, holders, the open-chats registry, the focus.
    warmTimer_.reset();
    notifyAskTimer_.reset();
    // Qt would cut these connections only in the QObject destructor, after the members of this
    // class are gone. They are cut by hand while motion_, the blocs and the cubits that the
    // lambdas use still exist.
    for (const QMetaObject::Connection& c : subscriptions_) {
        QObject::disconnect(c);
    }
    subscriptions_.clear();
    aiWaitTimer_.reset();
    highlightTimer_.reset();
    // The registration is removed by the screen's address, the same key enterChat() passed, and
    // not by the chat's id.
    CurrentChatService::instance().leaveChat(this);
    if (sources_.rating) {
        async::detach(sources_.rating->leftChat(sentCount_), QStringLiteral("RatingPrompt"));
    }
    // A voice message or video of this chat stops with it.
    async::detach(VoicePlayback::instance().stop(), QStringLiteral("ChatDetailScreen"));
    // Both playback services are shared by the whole app, so destroying the screen would not stop
    // them by itself. The calls are detached because a destructor cannot await.
    async::detach(VideoPlayback::instance().stop(), QStringLiteral("ChatDetailScreen"));
    // Only a focused widget inside this screen loses the focus; a field elsewhere in the window
    // keeps it.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    // The views go before the holders they follow.
    delete body_;
    // The list and the composer are descendants of the body and have just been deleted with it.
    // Their pointers are nulled because other methods test them before use.
    body_ = nullptr;
    list_ = nullptr;
    composer_ = nullptr;
    // What depends on another holder closes first: the composer cubit goes before the message bloc
    // it was built on, and the connection goes last. Each one is tested, since createHolders() may
    // have left it out.
    if (typing_) {
        typing_->close();
    }
    if (composerCubit_) {
        composerCubit_->close();
    }
    if (characters_) {
        characters_->close();
    }
    if (characterInfo_) {
        characterInfo_->close();
    }
    if (messagesBloc_) {
        messagesBloc_->close();
    }
    if (connection_) {
        connection_->close();
    }
}

// An empty string stands for nobody signed in, or for no source of the id. Callers test isEmpty()
// before they use it as an identity.
QString ChatDetailScreen::userId() const {
    return sources_.userId ? sources_.userId() : QString();
}

// True exactly when the chat has its direct part, so code behind this check may dereference
// currentChat_.direct.
bool ChatDetailScreen::isDirect() const {
    return currentChat_.direct.has_value();
}

// Creates the holders in the order in which they need each other: the room first, then the
// connection, the messages, the composer cubit, the characters and the typing cubit. Each later
// one is handed references to earlier ones.
void ChatDetailScreen::createHolders() {
    // Without a socket and a connection none of the holders is created. The rest of the class
    // therefore tests each holder for null before using it.
    if (!sources_.socket || !sources_.connection) {
        return;
    }
    room_ = std::make_unique<WebSocketChatRoom>(*sources_.socket);
    connection_ = std::make_unique<ChatConnectionBloc>(currentChat_.id, *sources_.connection, *room_, clock_);
    connection_->add(ChatConnectionJoinRequested{});
    subscriptions_.append(connection_->listen(this, [this](const ChatConnectionState& state) {
        // Messages may have arrived while the connection was down, so the conversation is asked
        // for again once it is back. The bloc is tested because it is created further down and
        // only when its own sources are there.
        if (state.reconnectedSuccessfully && messagesBloc_) {
            messagesBloc_->add(MessagesRefreshRequested{});
        }
    }));

    if (sources_.chats && sources_.messages && sources_.outbox) {
        MessagesBloc::Extras extras;
        extras.clock = &clock_;
        extras.chatService = sources_.chatService;
        extras.emojis = sources_.emojis;
        extras.warmup = sources_.warmup;
        if (sources_.account) {
            // The account is read at each call, so a changed username is picked up without
            // rebuilding the bloc. The lambda copies the account function instead of capturing the
            // screen.
            extras.username = [account = sources_.account]() -> std::optional<QString> {
                const std::optional<User> user = account();
                return user ? user->username : std::nullopt;
            };
        }
        messagesBloc_ =
            std::make_unique<MessagesBloc>(*sources_.chats, *sources_.connection, *sources_.messages,
                                           *sources_.outbox, userId(), *sources_.socket, extras);
        // When the constructor gets here paneActive_ is still unset, so the chat counts as on
        // screen.
        const bool onScreen = paneActive_.value_or(true);
        messagesBloc_->setOnScreen(onScreen);
        messagesBloc_->add(MessagesLoadRequested{currentChat_.id});
        // Remembers the previous value so that only the step from present to gone acts. For the
        // states false, true, true, false, true the lambda calls leaveGoneChat() at the second and
        // the fifth, and gone_ in that method lets just the first call through.
        auto wasGone = std::make_shared<bool>(false);
        subscriptions_.append(messagesBloc_->listen(this, [this, wasGone](const MessagesState& state) {
            const bool goneNow = state.chatGone && !*wasGone;
            *wasGone = state.chatGone;
            if (goneNow) {
                leaveGoneChat();
            }
        }));
        // Refusals and command feedback come as signals and not as part of the state, so each one
        // gives one snack bar and is not shown again when the state changes for another reason.
        if (MessagesSignals* streams = messagesBloc_->streams()) {
            subscriptions_.append(
                connect(streams, &MessagesSignals::reactionRefusals, this, [this](const QString&) {
                    showTopErrorSnackBar(this, AppLocalizations::of(this).reactionNotSaved());
                }));
            subscriptions_.append(connect(streams, &MessagesSignals::commandFeedback, this,
                                          [this](const CommandFeedback& feedback) {
                                              if (feedback.refusal) {
                                                  showTopErrorSnackBar(this, feedback.text);
                                              } else {
                                                  showTopSnackBar(this, feedback.text);
                                              }
                                          }));
        }
        composerCubit_ = std::make_unique<MessageComposerCubit>(*messagesBloc_);
    }
    // Needs the room but not the messages, so the characters can load even when the message bloc
    // was left out.
    if (sources_.chatCharacters && sources_.selection) {
        characters_ =
            std::make_unique<ChatCharactersBloc>(*sources_.chatCharacters, *sources_.selection, *room_);
        characters_->add(ChatCharactersLoadRequested{currentChat_.id, isDirect()});
    }
    if (sources_.characterRepository) {
        characterInfo_ = std::make_unique<CharacterInfoBloc>(*sources_.characterRepository, sources_.socket);
    }
    typing_ = std::make_unique<TypingIndicatorCubit>(currentChat_.id, *room_, clock_, sources_.lifecycle);
    // The signed-in id is read with each change and passed along with the typing users, so the
    // motion can tell the reader's own entry from the others'.
    subscriptions_.append(typing_->listen(this, [this](const TypingIndicatorState& state) {
        motion_->setPeopleTyping(state.typingUsers, state.speakingAs, userId());
    }));
    // The typing cubit has to exist before this point, as the lambda keeps its raw pointer. The
    // connection goes into subscriptions_, which the destructor cuts before it closes the cubit.
    if (characters_) {
        TypingIndicatorCubit* typing = typing_.get();
        subscriptions_.append(composerSpeaker(
            *characters_, this, [typing](const std::optional<QString>& id) { typing->setSpeakingAs(id); }));
    }
}

// Runs once: both callers set built_ before calling, so a show or parent event that arrives
// meanwhile cannot start it again. Much of what it hands to the list and the composer is read here
// and kept, while the lambdas read the screen's state when they are called.
void ChatDetailScreen::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("chat-body"));
    column->addWidget(body_, 1);
    // Rows and metadata drawn on the background pick their colours by whether a picture lies behind.
    backgroundTheme_ = new ChatBackgroundTheme(body_, currentChat_.currentBackgroundImage().has_value());
    // The background layer sits in no layout, so its size is kept by the resize branch of
    // eventFilter(), which needs this filter.
    body_->installEventFilter(this);
    refreshBackground();
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("chat-content"));
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // The width limit applies to the conversation alone. The background layer is a child of the
    // body and not of this box, so it still covers the full width.
    auto* box = new ContentBox(kContentMaxWidth, content, body_);
    bodyColumn->addWidget(box, 1);

    // The rows above the conversation: the translating bar, a direct chat's safety notice; both step
    // aside while the composer's picker search has the keyboard.
    if (sources_.translations) {
        auto* bar = new TranslatingBar(currentChat_.id, *sources_.translations, content);
        contentColumn->addWidget(new HiddenWhilePickerSearch(pickerSearchUp_, bar, content));
    }
    if (isDirect()) {
        // The assignment inside the condition is meant: without a friends service the function
        // returns null, and no row is added to the column.
        if ((safetyNotice_ = buildDirectSafetyNotice(content))) {
            contentColumn->addWidget(new HiddenWhilePickerSearch(
                pickerSearchUp_, new FitAboveKeyboard(safetyNotice_, kAboveChatRoom), content));
        }
    }

    // The message area: the list with the AI button and the scroll-to-bottom button over it.
    auto* area = new QWidget(content);
    area->setObjectName(QStringLiteral("chat-message-area"));
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    const QString me = userId();
    // The message area asks for no height of its own: a short window takes room from it first, and
    // from the composer's picker space only once it has none left.
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    contentColumn->addWidget(area, 1);

    MessageListView::Config config;
    config.isSameDay = ChatLineGroups::sameLocalDay;
    config.chatOwnerId = currentChat_.createdBy;
    config.isDirect = isDirect();
    config.showTypeLabels = !isDirect();
    config.chatId = currentChat_.id;
    if (currentChat_.channel) {
        config.parentChatId = currentChat_.channel->parentId;
    }
    config.chatTitle = currentChat_.title;
    // An empty id is left unset instead of being passed on, so that the list can tell the absence
    // of an account from a real id.
    if (!me.isEmpty()) {
        config.me = me;
    }
    if (isDirect()) {
        // No hint when the other member may not be messaged.
        const std::optional<Chat> listed =
            sources_.direct ? sources_.direct->byId(currentChat_.id) : std::nullopt;
        // Doubt counts as permission: a chat that is not listed, or is listed without its direct
        // part, still gets the greeting. It is left out only when the listed chat says plainly
        // that the other member cannot be messaged.
        const bool mayMessage = !listed || !listed->direct || listed->direct->canMessage;
        if (mayMessage) {
            config.emptyTitle =
                AppLocalizations::of(this).dmSayHi(directName(currentChat_, me, AppLocalizations::of(this)));
        }
    }
    config.onReply = [this](const Message& message) {
        if (composerCubit_) {
            composerCubit_->startReply(message);
        }
    };
    config.onJumpToMessage = [this](const QString& id) {
        async::detach(scrollToMessageById(id), QStringLiteral("ChatJump"));
    };
    // In a direct chat both callbacks stay empty. The character of the message is passed on here,
    // while the floating AI button further down names none.
    if (!isDirect()) {
        config.onAiMore = [this](const Message& message) { triggerAiResponse(message.characterId); };
        config.onAddCharacter = [this] {
            async::detach(addCharacters(), QStringLiteral("ChatAddCharacters"));
        };
    }
    config.onInviteFriends = [this](const QString& chatId) {
        if (sources_.showInviteFriends) {
            sources_.showInviteFriends(this, chatId);
        }
    };
    config.motion = motion_.get();
    config.place = place_.get();
    config.mover = mover_.get();
    config.friends = sources_.friends;
    config.flightBody = body_;
    config.webBase = sources_.webBase;
    // Both the function and its answer have to be there, so a missing source counts as off. This
    // is the value at the time of building; the RebuildOnAiFeatures callback below passes later
    // changes to the list.
    config.aiFeaturesOn = sources_.aiFeaturesOn && sources_.aiFeaturesOn();
    config.onDisplayed = [this](const Message& message) {
        if (messagesBloc_) {
            messagesBloc_->markMessageDisplayed(message);
        }
    };
    // What the rows read of the app: the services of custom emoji, link cards, the content filter
    // and pictures, the characters from the screen's cache (names, pictures through the media
    // service, what they wear), and the account for own lines.
    MessageRowServices* rowServices = nullptr;
    // One of these sources is enough to create the row services. The object has no parent until
    // the list exists, so it has to be given to the list right after that is created.
    if (sources_.emojis || sources_.linkPreviews || sources_.contentFilter || characterInfo_) {
        // The rows ask for characters through a QPointer, so a lookup made after the bloc is gone
        // returns nothing instead of reaching a deleted object.
        QPointer<CharacterInfoBloc> info(characterInfo_.get());
        rowServices = new MessageRowServices(sources_.emojis, sources_.linkPreviews, sources_.contentFilter);
        rowServices->setCharacters(
            [info](const QString& id) { return info ? info->getCachedOrLoad(id) : std::nullopt; },
            sources_.media);
        config.rowServices = rowServices;
    }
    config.characterInfo = characterInfo_.get();
    config.chatService = sources_.chatService;
    config.outbox = sources_.outbox;
    config.composer = composerCubit_.get();
    config.moderation = sources_.moderation;
    config.onOptions = [this](const Message& message, const QRectF&) { openOptionsFor(message); };
    config.onInfo = [this](const Message& message) { openInfoFor(message); };
    // A custom emoji (inline, large or a sticker) opens its details, where another's can be copied.
    if (sources_.emojis) {
        // The emoji service is held by a QPointer too. If it is gone, or does not know the id, no
        // dialog opens.
        config.onOpenEmoji = [this, emojis = QPointer<EmojiService>(sources_.emojis)](const QString& emojiId,
                                                                                      const Message&) {
            const std::optional<CustomEmoji> emoji = emojis ? emojis->getEmojiById(emojiId) : std::nullopt;
            if (emoji)
                showEmojiDetailDialog(
                    this, *emoji, sources_.userId ? std::optional<QString>(sources_.userId()) : std::nullopt);
        };
    }
    // Who a row names: a person's profile, a character's card (from its avatar, a mention or an event
    // line's sheet).
    config.onOpenPerson = [this](const QString& id, const QString& name,
                                 const std::optional<QString>& picture) { openPerson(id, name, picture); };
    config.onOpenCharacterCard = [this](const CharacterCardRequest& request) { openCharacterCard(request); };
    config.onOpenMention = [this](const Mention& mention, const Message& message) {
        async::detach(openMentionedCharacter(mention, message), QStringLiteral("ChatMention"));
    };
    config.onOpenCharacter = [this](const QString& characterId) {
        async::detach(openCharacter(characterId), QStringLiteral("ChatLineCharacter"));
    };
    config.translations = sources_.translations;
    config.translationNames = [this] { return translationNames(); };
    config.aiReplyPending = aiReplyPending_;
    config.modelSettings = sources_.modelSettings;
    if (sources_.account) {
        // Without a signed-in user the rows get an empty account, so they don't have to deal with
        // a missing value.
        config.account = [account = sources_.account] {
            const std::optional<User> user = account();
            return user ? MessageRowAccount{user->username, user->picture} : MessageRowAccount{};
        };
    }
    if (sources_.gameCards) {
        config.gameCards = sources_.gameCards();
    }
    list_ = new MessageListView(config, clock_, area);
    if (rowServices) {
        rowServices->setParent(list_);  // goes with the list it serves
    }
    areaLayout->addWidget(list_);
    // Over a background picture the list lets it show through.
    auto seeThrough = [this](bool hasBackground) {
        // A viewport that fills its own background would cover the picture behind the list, so
        // filling is switched on only while there is no picture.
        list_->list().viewport()->setAutoFillBackground(!hasBackground);
        list_->list().setFrameShape(QFrame::NoFrame);
        // The day dividers take the colours of text on a picture, or the plain ones, at once.
        list_->list().bumpLayoutGeneration();
        list_->list().viewport()->update();
    };
    // The signal reports later changes only, so the present value is applied by hand once. With
    // the list as the context object the connection ends when the list is deleted, which keeps the
    // lambda from using a dead pointer.
    seeThrough(backgroundTheme_->hasBackground());
    connect(backgroundTheme_, &ChatBackgroundTheme::changed, list_, seeThrough);
    if (messagesBloc_) {
        // The character bloc may be null here, so the list has to manage without one.
        list_->follow(*messagesBloc_, characters_.get());
    }
    // A tap anywhere on the list closes the emoji picker and takes the focus away.
    list_->installEventFilter(this);
    // A mouse press is delivered to the child under the pointer, so a filter on the list alone
    // would miss the presses that its viewport and other children receive.
    for (QWidget* child : list_->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }

    const ZtTokens tokens = zt(this);
    aiButton_ = new QToolButton(area);
    aiButton_->setObjectName(QStringLiteral("aiNextButton"));
    setThemedIcon(aiButton_, Glyph::smartToyOutline, &ThemeColors::onPrimary, 20);
    aiButton_->setIconSize(QSize(20, 20));
    aiButton_->setFixedSize(40, 40);
    aiButton_->setCursor(Qt::PointingHandCursor);
    aiButton_->hide();
    aiButton_->setToolTip(aiNextTooltip());
    if (sources_.modelSettings) {
        // The badge is a child of the area and not of the button, so it can reach over the
        // button's edge. For that reason it has to be raised separately whenever the button is.
        aiCost_ = new AiReplyCostBadge(sources_.modelSettings, area);
        aiCost_->pinTo(aiButton_);
    }
    // A small floating button: rounded, not a square patch over the messages.
    setThemedStyleSheet(aiButton_, [](const ZtTokens& t) {
        return QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }")
            .arg(t.colors.primary.name());
    });
    // While a reply is awaited the button shows a 20 px ring and takes no press.
    auto* aiWaiting = new ProgressSpinner(20, 2, tokens.colors.onPrimary, aiButton_);
    aiWaiting->setObjectName(QStringLiteral("aiNextButton-progress"));
    // Lets the mouse through to the button, so the ring does not take over its cursor and tooltip.
    aiWaiting->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centres the ring by hand: a 20 px ring in a 40 px button leaves (40 - 20) / 2 = 10 px on
    // each side. A change to either size has to change this too.
    aiWaiting->move(10, 10);
    aiWaiting->hide();
    // No character is named here, unlike in the list's onAiMore, which passes the character of its
    // message.
    connect(aiButton_, &QToolButton::clicked, this, [this] { triggerAiResponse(std::nullopt); });
    connect(aiReplyPending_, &BoolNotifier::valueChanged, aiButton_, [this, aiWaiting](bool pending) {
        aiButton_->setEnabled(!pending);
        // The icon is taken away so that the ring is not drawn over it, and is made again in the
        // current theme's colour afterwards. The tooltip is also set anew, since the price or who
        // pays may have changed in the meantime.
        aiButton_->setIcon(pending ? QIcon()
                                   : glyphIcon(Glyph::smartToyOutline, zt(this).colors.onPrimary, 20));
        aiWaiting->setVisible(pending);
        aiButton_->setToolTip(aiNextTooltip());
    });
    // The button is shown when the chat has at least one AI character and AI features are on. With
    // one person's character and one AI character it shows; switch the features off and it hides,
    // although the characters are the same. It is raised because the list is its sibling and could
    // otherwise cover it.
    auto refreshAiButton = [this] {
        bool anyAi = false;
        if (characters_) {
            for (const ChatCharacter& c : characters_->state().characters) {
                anyAi = anyAi || c.isAi;
            }
        }
        const bool on = sources_.aiFeaturesOn && sources_.aiFeaturesOn();
        aiButton_->setVisible(anyAi && on);
        aiButton_->raise();
        if (aiCost_) {
            aiCost_->raise();  // it follows the button's showing and hiding
        }
    };
    if (characters_) {
        subscriptions_.append(
            characters_->listen(this, [refreshAiButton](const ChatCharactersState&) { refreshAiButton(); }));
    }
    // The listener may not have run yet, so the button's first state is worked out here. Without a
    // character bloc this leaves it hidden.
    refreshAiButton();
    // AI switched on or off elsewhere (the Profile's switch, another device) while the chat is open.
    new RebuildOnAiFeatures(this, [this, refreshAiButton] {
        refreshAiButton();
        list_->setAiFeaturesOn(sources_.aiFeaturesOn && sources_.aiFeaturesOn());
    });

    bottomButton_ = new QToolButton(area);
    bottomButton_->setObjectName(QStringLiteral("scrollToBottom"));
    setThemedIcon(bottomButton_, Glyph::arrowDown, &ThemeColors::ink, 20);
    setThemedStyleSheet(bottomButton_, [](const ZtTokens& t) {
        return QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }")
            .arg(t.colors.surfaceMuted.name());
    });
    bottomButton_->setIconSize(QSize(20, 20));
    bottomButton_->setFixedSize(40, 40);
    bottomButton_->setCursor(Qt::PointingHandCursor);
    bottomButton_->hide();
    connect(bottomButton_, &QToolButton::clicked, this, [this] { scrollToBottom(); });
    // The notifier reports changes only, and its false at the start agrees with the hide() above,
    // so no first call is needed here.
    connect(awayFromBottom_, &BoolNotifier::valueChanged, bottomButton_, [this](bool away) {
        bottomButton_->setVisible(away);
        bottomButton_->raise();
    });
    if (sources_.gameBackChip && messagesBloc_) {
        const QPointer<ChatDetailScreen> self(this);
        // The chip gets the list and the message bloc by reference, so it is created only after
        // both exist. It is placed by the resize branch of eventFilter(), not by a layout.
        gameChip_ = sources_.gameBackChip(area, me, *messagesBloc_, *list_, [self](const Message& message) {
            if (self) {
                self->scrollToMessage(message);
            }
        });
    }
    if (sources_.gameRefusals) {
        // A refused move of this chat's games: its text on top; a running game is brought into view.
        const QPointer<ChatDetailScreen> self(this);
        sources_.gameRefusals(
            this, currentChat_.id,
            [self](const QString& code, const QString& text, const std::optional<QString>& game) {
                if (!self) {
                    return;
                }
                showTopErrorSnackBar(self, text);
                // The id given with this code is that of the message that carries the running
                // game. The first message with that id which is not deleted is scrolled to; if
                // none is loaded, the reader sees just the text.
                if (code == QStringLiteral("game_running") && game && self->messagesBloc_) {
                    for (const Message& m : self->messagesBloc_->state().messages) {
                        if (m.messageId == *game && !m.deleted) {
                            self->scrollToMessage(m);
                            break;
                        }
                    }
                }
            });
    }
    // Installed only now because the resize branch of eventFilter() moves and raises the bottom
    // button without testing it, so both floating buttons have to exist before the first resize
    // arrives.
    area->installEventFilter(this);

    if (composerCubit_) {
        MessageInputBar view;
        view.controller = text_.get();
        view.chatId = currentChat_.id;
        // Keeps a copy of the picker's state, which eventFilter() reads to decide whether a press
        // on the list has a picker to close.
        view.onEmojiPickerChanged = [this](bool open) { emojiPickerOpen_ = open; };
        view.onSend = [this] { onSend(); };
        if (!isDirect()) {
            view.onAddCharacters = [this] {
                async::detach(addCharacters(), QStringLiteral("ChatAddCharacters"));
            };
        }
        view.isDirect = isDirect();
        std::optional<ChatRoles> roles = ChatRolesScope::read(this);
        // Either the chat itself or a role with the narrate permission is enough. The answer is
        // worked out once, when the composer is built.
        view.mayNarrate =
            currentChat_.mayNarrate(me) || chatMay(currentChat_, me, RolePermission::narrate, roles);
        view.onJumpToMessage = [this](const Message& message) {
            async::detach(scrollToMessageById(message.messageId), QStringLiteral("ChatJump"));
        };
        view.pickerSearchUp = pickerSearchUp_;
        ComposerContext context;
        context.composer = composerCubit_.get();
        context.typing = typing_.get();
        context.characters = characters_.get();
        context.messages = messagesBloc_.get();
        context.ownCharacters = sources_.ownCharacters;
        context.characterCache = characterInfo_.get();
        if (sources_.socket) {
            context.commands = ComposerCommands::over(*sources_.socket);
        }
        if (!me.isEmpty()) {
            context.myUserId = me;
        }
        context.clock = &clock_;
        context.dmSpeakAsDot = &DmSpeakAsDot::shows();
        if (sources_.chatService != nullptr) {
            context.services = ComposerServices::over(*sources_.chatService);
        }
        context.account = sources_.account;
        if (sources_.aiFeaturesOn) {
            context.aiFeaturesOn = sources_.aiFeaturesOn;
        }
        context.emojiService = sources_.emojis;
        if (sources_.emojis != nullptr) {
            // The reply preview names and draws the custom emojis the cache knows.
            const QPointer<EmojiService> emojis(sources_.emojis);
            // The composer may ask after the emoji service is gone, so the service is held by a
            // QPointer. An unknown emoji and a missing service give the same empty answer.
            context.emojis = [emojis](const QString& id) -> std::optional<ReplyEmoji> {
                const std::optional<CustomEmoji> emoji = emojis ? emojis->getEmojiById(id) : std::nullopt;
                if (!emoji) {
                    return std::nullopt;
                }
                return ReplyEmoji{emoji->name, emoji->url};
            };
        }
        context.media = sources_.media;
        context.gamesOffered = sources_.gamesOffered;
        context.showGamesSheet = sources_.showGamesSheet;
        context.createCharacter = sources_.createCharacter;
        context.showCharacterCard = sources_.showCharacterCard;
        composer_ = new MessageInputBarState(view, context, content);
        if (isDirect() && PeopleServices::current().friends) {
            // A direct chat's composer shows only while the other person may be written to.
            const std::optional<ChatMember> other = currentChat_.direct->otherFor(me);
            // When the chat has no other member to be found, the gate is given an empty id. The
            // composer goes inside the gate here, so it is not added to the column a second time.
            contentColumn->addWidget(
                new DirectComposerGate(currentChat_.id, other ? other->id : QString(),
                                       directName(currentChat_, me, AppLocalizations::of(this)), composer_,
                                       PeopleServices::current(), content));
        } else {
            contentColumn->addWidget(composer_);
        }
    }
}

// One filter serves four places: the body, the bar around the title, the message area, and the
// list with its children. The result of the base class is returned in every case, so the watched
// widgets still get their events and a press on the list both closes the picker and reaches the
// row.
bool ChatDetailScreen::eventFilter(QObject* watched, QEvent* event) {
    // Taking the larger height keeps the picture still while the body shrinks. In a window 700 px
    // high, a body going from 640 to 400 px leaves the layer at 700 px both times.
    if (event->type() == QEvent::Resize && watched == body_ && background_) {
        // Pinned to the top, full width and as tall as the window.
        background_->setGeometry(0, 0, body_->width(), std::max(body_->height(), window()->height()));
        background_->lower();
    } else if (event->type() == QEvent::MouseButtonRelease &&
               watched == (title_ ? title_->parentWidget() : nullptr)) {
        // The bar is the title's parent widget. Before the title exists the condition compares
        // with null, which a watched object is not, so this branch is skipped.
        if (sources_.showChatProfile) {
            sources_.showChatProfile(this, currentChat_);
        }
    } else if (event->type() == QEvent::Resize &&
               watched == (aiButton_ ? aiButton_->parentWidget() : nullptr)) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        // Both buttons keep 12 px from the right edge, one at the top and one at the bottom. In an
        // area of 400 by 600 px the 40 px AI button goes to x = 400 - 12 - 40 = 348 and y = 12,
        // and the bottom button to the same x and y = 600 - 12 - 40 = 548.
        aiButton_->move(size.width() - 12 - aiButton_->width(), 12);
        bottomButton_->move(size.width() - 12 - bottomButton_->width(),
                            size.height() - 12 - bottomButton_->height());
        if (gameChip_) {
            // The size has to be settled before the position, which is worked out from it: a chip
            // 120 px wide in a 400 px area starts at (400 - 120) / 2 = 140.
            gameChip_->adjustSize();
            gameChip_->move((size.width() - gameChip_->width()) / 2,
                            size.height() - 14 - gameChip_->height());
            gameChip_->raise();
        }
        // Each raise puts its widget on top of those raised before it, so the order of these calls
        // is the stacking order: the chip lowest, then the AI button, its price and the bottom
        // button.
        aiButton_->raise();
        if (aiCost_) {
            aiCost_->raise();  // its price stays readable over the button's corner
        }
        bottomButton_->raise();
    } else if (event->type() == QEvent::MouseButtonPress && list_ &&
               (watched == list_ || list_->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
        if (emojiPickerOpen_ && composer_) {
            composer_->closeEmojiPicker();
        }
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ChatDetailScreen::event(QEvent* event) {
    // Before build() there is no bar to colour, so a palette change that comes earlier is passed
    // over; the bar takes the theme when it is built.
    if (event->type() == QEvent::PaletteChange && built_) {
        applyBarColours();
    }
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        // The views read the catalogue and the theme of the place the screen was put in.
        if (!built_ && LocalizationScope::nearest(this)) {
            built_ = true;
            build();
        }
        if (event->type() == QEvent::ParentChange) {
            // A new parent can mean another pane scope, or none. The activity is compared first,
            // and then the screen listens to the scope it is now in.
            paneActivityChanged();
            followPaneScope();
        }
    }
    return QWidget::event(event);
}

void ChatDetailScreen::followPaneScope() {
    ChatPaneScope* scope = ChatPaneScope::of(this);
    // Staying in the same scope returns early; connecting again would make every change arrive
    // twice.
    if (scope == followedScope_) {
        return;
    }
    if (followedScope_) {
        // With no signal and no slot named, this removes all connections from the old scope to
        // this screen, so a pane the chat has left no longer changes its state.
        disconnect(followedScope_, nullptr, this, nullptr);
    }
    followedScope_ = scope;
    if (scope) {
        connect(scope, &ChatPaneScope::activeChanged, this, [this] { paneActivityChanged(); });
    }
}

// May be called for a direct chat only, as it dereferences the direct part without a test. It
// returns null without a friends service, and build() then leaves the row out.
QWidget* ChatDetailScreen::buildDirectSafetyNotice(QWidget* parent) {
    PeopleServices people = PeopleServices::current();
    if (!people.friends) {
        return nullptr;
    }
    const QString me = userId();
    const std::optional<ChatMember> other = currentChat_.direct->otherFor(me);
    const QString otherId = other ? other->id : QString();
    QPointer<ChatDetailScreen> self(this);
    // Block and report are the screen's own: the same confirmation, texts and report as its menu.
    auto onBlock = [self, otherId] {
        // The other member's id was fixed when the notice was built, while the name is looked up
        // at the press. With no other member the id is empty and the press does nothing.
        if (self && !otherId.isEmpty()) {
            async::detach(self->blockFromDirect(otherId, directName(self->currentChat_, self->userId(),
                                                                    AppLocalizations::of(self))),
                          QStringLiteral("ChatBlock"));
        }
    };
    auto onReport = [self] {
        if (self) {
            self->showDirectSafetyReport();
        }
    };
    return new DmSafetyNotice(currentChat_, me, otherId, onBlock, onReport, people, people.preferences,
                              parent);
}

// Takes a newer copy of the same chat. Another id is refused because the holders and the registry
// entry were made for the first one. The titles and the background are refreshed here; values that
// build() copied into the list and the composer are not.
void ChatDetailScreen::updateChat(const Chat& chat) {
    if (chat.id != currentChat_.id) {
        return;
    }
    currentChat_ = chat;
    refreshTitles();
    refreshBackground();
}

// Called from build() and again for each update of the chat, so it has to cope with a layer that
// exists, is missing, or is no longer wanted. Before the body exists there is nothing to do.
void ChatDetailScreen::refreshBackground() {
    if (!body_) {
        return;
    }
    if (backgroundTheme_) {
        backgroundTheme_->setHasBackground(currentChat_.currentBackgroundImage().has_value());
    }
    // The layer is there only while the chat has pictures; with a negative index it shows nothing.
    if (currentChat_.backgroundImages.isEmpty()) {
        if (background_) {
            delete background_;
            background_ = nullptr;
            // The frosted pills still hold the blurred picture, so the list is told that what lay
            // behind it has gone. During build() the list does not exist yet, hence the test.
            if (list_) {
                list_->backgroundChanged();
            }
        }
        return;
    }
    if (!background_) {
        background_ = new ChatBackgroundLayer(clock_, body_);
        // The pills over the rows are frosted with what lies behind the list: once the picture has
        // loaded, faded in or been redrawn for a new size or theme, they blur it again.
        connect(background_, &ChatBackgroundLayer::pictureSettled, this, [this] {
            if (list_) {
                list_->backgroundChanged();
            }
        });
        // A layer created after the body got its size would see no resize event, so its geometry
        // is set here in the same way as in eventFilter().
        background_->setGeometry(0, 0, body_->width(), std::max(body_->height(), window()->height()));
        background_->lower();
        // Qt does not show a child by itself when it is created inside a widget that is already
        // visible, as happens when a chat gets its first picture while open.
        background_->show();
    }
    background_->setChat(currentChat_);
}

// ---- Entering, pausing, resuming and marking read ----

void ChatDetailScreen::markRead() {
    if (isDirect()) {
        // Direct chats keep their own unread marks (the direct-messages service).
        if (sources_.direct) {
            sources_.direct->markRead(currentChat_.id);
        }
        return;
    }
    if (sources_.unread) {
        sources_.unread->markRead(currentChat_.id);
    }
}

void ChatDetailScreen::enterChat() {
    // The constructor registers the chat before createHolders() has run, and the callbacks outlive
    // this call, so each one tests the screen, and those that use the message bloc test that as
    // well.
    const QPointer<ChatDetailScreen> self(this);
    CurrentChatService::Callbacks callbacks;
    callbacks.onPaused = [self] {
        if (self && self->messagesBloc_) {
            self->messagesBloc_->setOnScreen(false);
        }
    };
    callbacks.onRefresh = [self] {
        if (self && self->messagesBloc_) {
            self->messagesBloc_->add(MessagesRefreshRequested{});
        }
    };
    callbacks.onResumed = [self] {
        if (self) {
            self->resumed();
        }
    };
    // The screen itself is the key of the registration, which the matching leaveChat(this) uses.
    // Each time the pane becomes active again the chat is entered anew with fresh callbacks.
    CurrentChatService::instance().enterChat(currentChat_.id, std::move(callbacks), this);
    entered_ = true;
}

// Does again what opening the chat did, since messages and notifications may have come while the
// app was paused.
void ChatDetailScreen::resumed() {
    markRead();
    if (sources_.clearNotifications) {
        sources_.clearNotifications(currentChat_.id);
    }
    if (messagesBloc_) {
        // Coming back to the app does not by itself put the chat on screen: in a pane that is not
        // active it stays off, as paneActive_ says.
        messagesBloc_->setOnScreen(paneActive_.value_or(true));
    }
}

// Acts on a change only. Going from active to inactive leaves the registry and takes the messages
// off screen, going back marks the chat read and enters it again, and a repeat of the same value
// does neither. If no value was known, the present one is just recorded.
void ChatDetailScreen::paneActivityChanged() {
    const bool active = ChatPaneScope::isActive(this);
    if (!paneActive_) {
        paneActive_ = active;
        return;
    }
    if (*paneActive_ != active) {
        if (active) {
            markRead();
            enterChat();
        } else {
            CurrentChatService::instance().leaveChat(this);
        }
        if (messagesBloc_) {
            messagesBloc_->setOnScreen(active);
        }
    }
    paneActive_ = active;
}

bool ChatDetailScreen::isOnTop() const {
    return CurrentChatService::instance().currentScreen() == this;
}

// ---- Sending and the AI reply ----

void ChatDetailScreen::onSend() {
    // Called by the composer for its send, this does the screen's share of it. The count is what
    // the destructor hands to the rating prompt when the chat is left.
    ++sentCount_;
    if (sources_.rating) {
        async::detach(sources_.rating->messageSent(), QStringLiteral("RatingPrompt"));
    }
    // A reader who has scrolled up is brought back by sending. The motion is told before the jump,
    // so it already counts the list as being at the bottom when the list moves.
    if (!motion_->atBottom() && list_) {
        motion_->setAtBottom(true);
        mover_->jumpTo();
    }
}

void ChatDetailScreen::triggerAiResponse(std::optional<QString> characterId) {
    // While a reply is awaited further requests are dropped, whether they come from the button or
    // from a message. The waiting state begins in onSent and not here, so a request that does not
    // get as far as calling it leaves the button usable.
    if (aiReplyPending_->value() || !sources_.socket) {
        return;
    }
    // Copied before the parameter is moved into the request below, which leaves it without a
    // dependable value.
    aiCharacterId_ = characterId;
    const QPointer<ChatDetailScreen> self(this);
    auto onSent = [self] {
        if (!self) {
            return;
        }
        self->aiReplyPending_->setValue(true);
        // Restarted from zero, so the waiting state lasts kAiPendingMs from the latest request
        // that was sent.
        self->aiWaitTimer_->cancel();
        self->aiWaitTimer_->startSingleShot(kAiPendingMs);
        if (self->aiReplyFailures_) {
            self->aiReplyFailures_->asked();
        }
    };
    async::detach(
        requestAiReply(this, std::move(characterId), currentChat_.id, std::move(onSent), *sources_.socket),
        QStringLiteral("ChatAiReply"));
}

QString ChatDetailScreen::aiNextTooltip() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    // A reader whose own key pays sees no price. Otherwise the price is read at each call and
    // falls back to 1 when there is no source for it.
    if (sources_.ownKeyPays && sources_.ownKeyPays()) {
        return texts.aiNextOwnKey();
    }
    return texts.aiNextCredits(sources_.replyPrice ? sources_.replyPrice() : 1);
}

QCoro::Task<> ChatDetailScreen::addCharacters() {
    // Two ways lead to a picker: one supplied by the sources, which needs nothing else, or the
    // built-in one, which needs both the character bloc and the reader's own characters. With
    // neither, the request ends here.
    if (!sources_.pickCharacters && (!characters_ || sources_.ownCharacters == nullptr)) {
        co_return;
    }
    const QPointer<ChatDetailScreen> self(this);
    QCoro::Task<std::optional<QString>> picking =
        sources_.pickCharacters
            ? sources_.pickCharacters(this, currentChat_.id)
            : pickCharactersForChat(this, *characters_, sources_.ownCharacters->state().characters,
                                    currentChat_.id);
    const std::optional<QString> added = co_await std::move(picking);
    // The picker stays open for as long as the user likes, and the screen may be gone when it
    // closes, so self is tested before any member is used. A picker closed without a choice gives
    // no id and ends here.
    if (self && added) {
        co_await self->confirmSpeakingAs(*added);
    }
}

// Tells the user how adding a character ended. It waits until the bloc names that character as the
// speaker or reports a failure, then shows either the refusal or the success text; a wait that
// runs out shows nothing.
QCoro::Task<> ChatDetailScreen::confirmSpeakingAs(QString characterId) {
    if (!characters_) {
        co_return;
    }
    const QPointer<ChatDetailScreen> self(this);
    // Says when the waiting is over. A failure counts only once no adding is in progress, so a
    // failure status that is still there while the new request runs does not end the wait.
    auto settled = [characterId](const ChatCharactersState& state) {
        return state.speaker.characterId == characterId ||
               (!state.isAddingCharacters && state.status == ChatCharactersStatus::failure);
    };
    ChatCharactersState state = characters_->state();
    // If the character is already the speaker there may be no further state to wait for, so the
    // wait is skipped.
    if (state.speaker.characterId != characterId) {
        // Shared with the listener, which may hold it longer than this coroutine needs it. The
        // isCompleted() test keeps the first settled state and ignores those that follow.
        auto seen = std::make_shared<async::Completer<ChatCharactersState>>();
        const QMetaObject::Connection watch =
            characters_->listen(this, [seen, settled](const ChatCharactersState& s) {
                if (!seen->isCompleted() && settled(s)) {
                    seen->complete(s);
                }
            });
        const async::SharedResult<ChatCharactersState> result = seen->result();
        std::optional<ChatCharactersState> arrived;
        try {
            // An empty result means the time ran out. An exception is turned into the same empty
            // result, so both end quietly below.
            arrived = co_await async::waitAtMost(clock_, kSpeakingAsWaitMs, result);
        } catch (...) {
            arrived.reset();
        }
        // Cut before the test of self, so the listener goes on every path. The connection handle
        // can be used even when the screen has been deleted meanwhile.
        QObject::disconnect(watch);
        if (!self || !arrived) {
            co_return;
        }
        state = *arrived;
    }
    // Looked at before the speaker, because a refused join has to show its reason instead of the
    // success text.
    if (state.joinRefusal) {
        if (sources_.showCharacterRefusal) {
            // The id has to be non-empty: with nobody signed in, an empty id would equal an empty
            // createdBy and make the reader the creator.
            const bool creator = !userId().isEmpty() && currentChat_.createdBy == userId();
            QCoro::Task<> dialog = sources_.showCharacterRefusal(this, state.joinRefusal->refusal, creator,
                                                                 state.joinRefusal->characterCount > 1);
            co_await std::move(dialog);
        }
        co_return;
    }
    // Reached with another speaker when adding failed without a refusal; the success text would
    // then be untrue.
    if (state.speaker.characterId != characterId) {
        co_return;
    }
    std::optional<QString> name;
    // The reader's own characters are searched first and the screen's character cache after that.
    // If neither knows the name, no text is shown, as it cannot be written without one.
    if (sources_.ownCharacters) {
        for (const Character& own : sources_.ownCharacters->state().characters) {
            if (own.id == characterId) {
                name = own.name;
            }
        }
    }
    if (!name && characterInfo_) {
        if (const std::optional<Character> known = characterInfo_->getCachedOrLoad(characterId)) {
            name = known->name;
        }
    }
    if (name) {
        showTopSuccessSnackBar(this, AppLocalizations::of(this).writingAsCharacter(*name));
    }
}

void ChatDetailScreen::setAiPending(bool pending) {
    aiReplyPending_->setValue(pending);
    // Without this, a timer left from the reply that has just ended could cut the next wait short.
    if (!pending) {
        aiWaitTimer_->cancel();
    }
}

// ---- Leaving ----

void ChatDetailScreen::leaveGoneChat() {
    // The chat is left once, even if the state later goes back and reports it gone again.
    if (gone_) {
        return;
    }
    gone_ = true;
    if (sources_.chats) {
        sources_.chats->add(ChatRefreshRequested{});
    }
    // Shown before closing, while the screen is still in its place, since both the text and the
    // snack bar are reached through it.
    showTopSnackBar(this, AppLocalizations::of(this).worldChatNotFound());
    closeScreen();
}

void ChatDetailScreen::closeScreen() {
    // A chat in a pane has no route of its own to pop, so the pane's controller closes it, and the
    // id keeps it from closing another chat. A chat opened as a page goes through closeRoute().
    if (ChatPaneScope::isPaneChat(this)) {
        ChatPaneController::instance().closeIf(currentChat_.id);
        return;
    }
    closeRoute();
}

void ChatDetailScreen::closeRoute() {
    // This screen's own route goes, with whatever the chat pushed above it; a route pushed over the
    // chat by something else is not taken for the chat.
    Route* own = Route::of(this);
    Navigator* navigator = own ? own->navigator() : nullptr;
    if (!navigator || !navigator->canPop()) {
        return;
    }
    const QList<Route*> routes = navigator->routes();
    // With the routes home, chat, profile the chat is at 1, so home is the route below, and
    // popping until home removes both the profile and the chat. An index of 0 has nothing below
    // it, and -1 means the route is not in this navigator; both leave the routes alone.
    const qsizetype at = routes.indexOf(own);
    if (at <= 0) {
        return;
    }
    Route* below = routes.at(at - 1);
    navigator->popUntil([below](const Route* r) { return r == below; });
}

// ---- Timers ----

QStringList ChatDetailScreen::profilesToWarm(const Chat& chat, const QList<QString>& sendersNewestFirst,
                                             const QString& me) {
    QStringList ids;
    auto add = [&](const QString& id) {
        // Leaves out empty ids, the two ids that belong to no person, the reader, repeats, and
        // whatever exceeds the limit. For the reader a and the senders b, a, b, ai, c the result
        // is b, c, if the limit allows two.
        if (id.isEmpty() || id == QLatin1String("ai") || id == QLatin1String("system") || id == me ||
            ids.contains(id) || ids.size() >= kMaxWarmProfiles) {
            return;
        }
        ids.append(id);
    };
    // The other member of a direct chat is added first, so the limit cannot push them out, and
    // they are included even if they have not written yet.
    if (chat.direct) {
        if (const std::optional<ChatMember> other = chat.direct->otherFor(me)) {
            add(other->id);
        }
    }
    for (const QString& sender : sendersNewestFirst) {
        // The lambda would refuse further ids anyway; stopping here saves walking through the rest
        // of a long conversation.
        if (ids.size() >= kMaxWarmProfiles) {
            break;
        }
        add(sender);
    }
    return ids;
}

void ChatDetailScreen::warmProfiles() {
    warmed_ = true;
    QList<QString> senders;
    if (messagesBloc_) {
        const QList<Message>& messages = messagesBloc_->state().messages;
        // Walked from the back because profilesToWarm() expects the newest senders first and keeps
        // those it meets before the limit.
        for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
            senders.append(it->userId);
        }
    }
    const QStringList ids = profilesToWarm(currentChat_, senders, userId());
    if (sources_.warmPeople && !ids.isEmpty()) {
        // The device's pixel ratio goes along so that pictures can be fetched in the size this
        // display needs.
        sources_.warmPeople(ids, devicePixelRatioF());
    }
}

void ChatDetailScreen::askAboutNotifications() {
    // By the time the timer fires the reader may have turned to another pane, and a question about
    // this chat would be out of place there.
    if (!ChatPaneScope::isActive(this)) {
        return;
    }
    const QString me = userId();
    // The answer belongs to an account, so without a signed-in user nothing is asked.
    if (me.isEmpty()) {
        return;
    }
    askedNotifications_ = true;
    if (sources_.askAboutNotifications) {
        sources_.askAboutNotifications(this, me);
    }
}

QCoro::Task<> ChatDetailScreen::showAskedMessage() {
    const QPointer<ChatDetailScreen> self(this);
    // Tested before the request is taken from the service, since without the message bloc there is
    // nothing to scroll to.
    if (!messagesBloc_) {
        co_return;
    }
    const std::optional<QString> id = CurrentChatService::instance().takeMessageToShow(currentChat_.id);
    // Both the signal and the timer from the constructor come here, so finding no request for this
    // chat is normal and ends the task.
    if (!id) {
        co_return;
    }
    // Until the first load has succeeded the message cannot be looked up in the list. A chat that
    // is already loaded skips the wait and scrolls at once.
    if (messagesBloc_->state().status != MessagesStatus::success) {
        auto loaded = std::make_shared<async::Completer<bool>>();
        const QMetaObject::Connection watch =
            messagesBloc_->listen(this, [loaded](const MessagesState& state) {
                // The state may report success many times, so only the first one completes the
                // wait.
                if (state.status == MessagesStatus::success && !loaded->isCompleted()) {
                    loaded->complete(true);
                }
            });
        const async::SharedResult<bool> result = loaded->result();
        const std::optional<bool> inTime = co_await async::waitAtMost(clock_, kAskedMessageWaitMs, result);
        QObject::disconnect(watch);
        // The screen may have closed during the wait, or the messages may not have loaded within
        // kAskedMessageWaitMs. In both cases the jump is dropped.
        if (!self || !inTime) {
            co_return;
        }
    }
    co_await scrollToMessageById(*id);
}

}  // namespace zt

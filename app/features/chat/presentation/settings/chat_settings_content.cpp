/*
 * Builds the body of the chat settings page and redraws it as its facts change. The constructor
 * makes the fixed frame (header, scroll area, spinner, empty groups), then startUp opens the
 * participants holder, the listeners and the loads, and rebuild fills the frame from currentChat_
 * and the characters state. Sections that save a change hand back the new chat through takeChat,
 * while listeners and finished loads mostly go through scheduleRebuild, which merges bursts into
 * one redraw. During a redraw, widgets asked for by key are reused from kept_, and the ones nobody
 * asked for are retired at its end. Work that outlives a call runs in detached coroutines, which
 * check a QPointer to the page before touching it again.
 */
#include "features/chat/presentation/settings/chat_settings_content.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/ai_consent/ai_features_views.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_service.h"
#include "core/services/websocket_service.h"
#include "core/theme/chat_themes.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/progress_spinner.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/domain/json_values.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_labels.h"
#include "features/chat/presentation/channels/channel_settings_links.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/settings/background_story_section.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_rows.h"
#include "features/chat/presentation/settings/chat_settings_tiles.h"
#include "features/chat/presentation/settings/edit_chat_sheet.h"
#include "features/chat/presentation/widgets/chat_theme_picker.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/chat_list/presentation/chat_hold_actions.h"
#include "features/chat_list/presentation/chat_mute_sheet.h"
#include "features/chat_list/presentation/leave_or_delete_chat.h"
#include "features/world/presentation/listed_edits.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// A row of the danger zone: delete (error colour) for the creator, leave (warning colour) for others.
class DangerRow : public QWidget {
public:
    DangerRow(const QString& text, Glyph glyph, const QColor& colour, std::function<void()> action,
              QWidget* parent)
        : QWidget(parent), action_(std::move(action)) {
        setObjectName(QStringLiteral("chat-settings-leave-or-delete"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        row->addWidget(new GlyphIcon(glyph, 20, colour, this));
        row->addWidget(plainLabel(text, 15, QFont::DemiBold, colour, this), 1);
    }

protected:
    // Acts on release, and only while the pointer is still inside the row, so a press that is
    // dragged off before letting go does nothing. An empty action is ignored.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) {
            // The action may lead to this row being destroyed, and action_ with it; the local copy
            // keeps the running function and its captures alive until it returns.
            const auto action = action_;
            action();
        }
    }

private:
    std::function<void()> action_;
};

// A plain tappable row with an icon and a title (the media row).
class TapRow : public QWidget {
public:
    TapRow(const QString& key, Glyph glyph, const QString& text, std::function<void()> action,
           QWidget* parent)
        : QWidget(parent), action_(std::move(action)) {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        const ZtTokens tokens = zt(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        row->addWidget(new GlyphIcon(glyph, 20, tokens.colors.primary, this));
        row->addWidget(plainLabel(text, 15, QFont::DemiBold, tokens.colors.ink, this), 1);
        row->addWidget(new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, this));
    }

protected:
    // Follows the same release rule as DangerRow: left button, pointer still inside, action set.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) {
            // Copied for the same reason as in DangerRow: the call may end with the row itself
            // gone.
            const auto action = action_;
            action();
        }
    }

private:
    std::function<void()> action_;
};

// Keeps only the people marked active, in their given order. An empty optional, as when nothing is
// cached, gives an empty list, so callers need no check of their own.
QList<ChatParticipant> activeOf(const std::optional<QList<ChatParticipant>>& people) {
    QList<ChatParticipant> active;
    for (const ChatParticipant& p : people.value_or(QList<ChatParticipant>())) {
        if (p.isActive) {
            active.append(p);
        }
    }
    return active;
}

}  // namespace

// clock_ is initialised from sources_, not from the moved-from parameter, so sources_ must stay
// declared before clock_ in the header. A source without a clock falls back to the default one.
ChatSettingsContent::ChatSettingsContent(Chat chat, ChatCharactersBloc& characters,
                                         CharacterInfoBloc* characterInfo, ChatSettingsSources sources,
                                         bool fromMainSettings,
                                         std::function<void(const Message&)> onShowInChat, QWidget* parent)
    : QWidget(parent),
      currentChat_(std::move(chat)),
      characters_(&characters),
      characterInfo_(characterInfo),
      sources_(std::move(sources)),
      fromMainSettings_(fromMainSettings),
      onShowInChat_(std::move(onShowInChat)),
      clock_(sources_.clock ? sources_.clock : &async::defaultClock()) {
    setObjectName(QStringLiteral("chat-settings-content"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    header_ = new ChatInfoHeader(this);
    outer->addWidget(header_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("chat-settings-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget(scroll_);
    column_->setObjectName(QStringLiteral("chat-settings-column"));
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(0);
    scroll_->setWidget(column_);
    outer->addWidget(scroll_, 1);
    spinner_ = new ProgressSpinner(32, 3, std::nullopt, this);
    spinner_->setObjectName(QStringLiteral("chat-settings-loading"));
    // The spinner and the scroll area share the same stretch below the header; rebuild shows
    // exactly one of them, so each fills the space when it is its turn.
    outer->addWidget(spinner_, 1, Qt::AlignCenter);

    // The groups are made once and live as long as the column; each redraw only changes their
    // headings and rows. The ids here must match the ones rebuild looks up, because a missing id
    // would yield a null group there.
    for (const char* id : {"about", "members", "channels", "threads", "appearance", "rules", "world",
                           "just-for-you", "danger-zone"}) {
        const QString name = QString::fromLatin1(id);
        // Channels and threads get no heading at all, while the others start with an empty one
        // that rebuild replaces with the translated text.
        const bool headed = name != u"channels" && name != u"threads";
        groups_.insert(name, new SettingsGroup(
                                 name, headed ? std::optional<QString>(QString()) : std::nullopt, column_));
    }
    // Must come before rebuild: it creates participants_, which participants() dereferences
    // without a check, and it fills the early facts that the first drawing uses.
    startUp();
    rebuild();
    // Every heading and title is read again from the catalogue as the page is drawn anew; what is
    // kept (open sections, typed text, the scroll place) stays.
    followLanguageChanges(
        this, [this] { rebuild(); }, "page");
}

ChatSettingsContent::~ChatSettingsContent() {
    // In order: the chat's subscription, the main chat's, then the participants holder.
    QObject::disconnect(participantsSubscription_);
    // For a chat that is not a channel this connection was never made; disconnecting an empty
    // handle does nothing, so no check is needed.
    QObject::disconnect(mainSubscription_);
    if (participants_) {
        participants_->close();
    }
}

QString ChatSettingsContent::userId() const {
    return sources_.list.currentUserId();
}

// The chat, the user, the roles switch and the roles scope are read afresh on each call, so an
// answer should not be stored across redraws.
bool ChatSettingsContent::may(RolePermission permission) const {
    return chatSettingsMay(currentChat_, userId(), permission, RolesSwitch::on().value(),
                           ChatRolesScope::read(this));
}

bool ChatSettingsContent::mayOn(const QString& ownerId) const {
    return chatSettingsMayOn(currentChat_, userId(), ownerId, RolesSwitch::on().value(),
                             ChatRolesScope::read(this));
}

// Without a source for the AI switch, AI features count as on. Editing is decided by the editInfo
// permission and passed in as a plain yes or no.
QList<MoreAction> ChatSettingsContent::moreActions() const {
    const bool aiOn = sources_.aiFeaturesOn ? sources_.aiFeaturesOn() : true;
    return chatSettingsMoreActions(currentChat_, userId(), may(RolePermission::editInfo), aiOn);
}

// A connection handle converts to true only while it is connected, so this gives 0 without a
// socket, 1 for an ordinary chat and 2 for a channel.
int ChatSettingsContent::subscriptionCount() const {
    return (participantsSubscription_ ? 1 : 0) + (mainSubscription_ ? 1 : 0);
}

// The parent's id for a channel, else the chat's own. A channel "c1" with parent "m1" gives "m1";
// a channel with an empty parent id gives "c1", so the result is never empty while the chat has an
// id.
QString ChatSettingsContent::mainChatId() const {
    return currentChat_.channel && !currentChat_.channel->parentId.isEmpty() ? currentChat_.channel->parentId
                                                                             : currentChat_.id;
}

// Runs once, from the constructor. The first half applies to every chat; what follows the
// shownAsChannel check gathers the facts of the main chat a channel belongs to.
void ChatSettingsContent::startUp() {
    new RebuildOnAiFeatures(this, [this] { scheduleRebuild(); });
    const QString me = userId();
    if (sources_.list.userId) {
        NewInChat::settingsOpened(currentChat_, me);
    }
    // Open from the start only when requests were waiting when the page opened.
    joinRequestsExpanded_ = sources_.joins && sources_.joins->pendingFor(currentChat_.id) > 0;

    // Checked before the holder is made because the holder takes the service by reference. A
    // missing service ends the construction with an exception instead of giving a half-working
    // page.
    ChatService* service = sources_.list.chatService;
    if (!service) {
        throw std::logic_error("the chat settings need the chat service");
    }
    // Seeded with the cached active people so that the page has members to show before the load
    // that follows has answered.
    participants_ = std::make_unique<ChatParticipantsCubit>(
        currentChat_.id, *service, activeOf(service->getCachedParticipantsSync(currentChat_.id)));
    async::detach(participants_->loadParticipants(), QStringLiteral("ChatSettingsParticipants"));
    async::detach(loadOwnerNames(), QStringLiteral("ChatSettingsOwnerNames"));
    subscribe();
    if (characters_) {
        characters_->listen(this, [this](const ChatCharactersState& state) { onCharactersState(state); });
    }
    // The channels group follows the number of people, the threads group the people and the chat list.
    participants_->listen(this, [this](const ChatParticipantsState&) { refreshPlaces(); });
    if (ChatsBloc* chats = sources_.list.chats) {
        chats->listen(this, [this](const ChatsState&) { refreshPlaces(); });
    }

    // Only a channel needs its main chat's facts; other chats keep the zero count and the unset
    // optionals from the header.
    if (!shownAsChannel(currentChat_)) {
        return;
    }
    const QString mainId = mainChatId();
    const int cachedMain = static_cast<int>(activeOf(service->getCachedParticipantsSync(mainId)).size());
    if (cachedMain > 0) {
        mainPeopleCount_ = cachedMain;
    }
    // The copy of the main chat in the chat list serves as a first answer, so the channel's rows
    // need not wait for the fetch. loadMainPeople later replaces these values with the server's.
    if (sources_.list.chats || sources_.list.listed) {
        for (const Chat& listed : sources_.list.listedChats()) {
            if (listed.id == mainId) {
                mainMature_ = listed.mature;
                // An empty nameplate is stored as none, the same rule loadMainPeople applies, so
                // readers have only one form of "no nameplate" to handle.
                mainNameplate_ =
                    listed.nameplate && !listed.nameplate->isEmpty() ? listed.nameplate : std::nullopt;
                mainBackgrounds_ = ChannelBackgrounds::of(
                    listed.backgroundImages, listed.selectedBackgroundIndex, listed.backgroundOpacity);
                break;
            }
        }
    }
    async::detach(loadMainPeople(), QStringLiteral("ChatSettingsMainPeople"));
    if (WebSocketService* socket = sources_.list.socket) {
        // A second connection to the same signal, filtered on the main chat's id, because
        // onResponse only looks at this chat's own id. The id is captured by value, as the lambda
        // outlives this method. With the page as context object, the connection also ends when the
        // page is destroyed.
        mainSubscription_ = connect(
            socket, &WebSocketService::responses, this, [this, mainId](const WebSocketResponsePtr& r) {
                if (!r) {
                    return;
                }
                const auto* joined = r->as<ParticipantJoinedResponse>();
                const auto* changed = r->as<ChatParticipantChangedResponse>();
                if ((joined && joined->chatId == mainId) || (changed && changed->chatId == mainId)) {
                    async::detach(loadMainPeople(), QStringLiteral("ChatSettingsMainPeople"));
                }
            });
    }
}

// Without a socket the page still works from its loads; it just gets no live updates, and
// subscriptionCount stays at 0.
void ChatSettingsContent::subscribe() {
    WebSocketService* socket = sources_.list.socket;
    if (!socket) {
        return;
    }
    participantsSubscription_ = connect(socket, &WebSocketService::responses, this,
                                        [this](const WebSocketResponsePtr& r) { onResponse(r); });
}

// A join or a change in this chat reloads the whole participants list instead of patching it, so
// the order in which responses arrive does not matter to the list's content. Responses about other
// chats are dropped here.
void ChatSettingsContent::onResponse(const WebSocketResponsePtr& response) {
    if (!response) {
        return;
    }
    const auto* joined = response->as<ParticipantJoinedResponse>();
    const auto* changed = response->as<ChatParticipantChangedResponse>();
    if ((joined && joined->chatId == currentChat_.id) || (changed && changed->chatId == currentChat_.id)) {
        async::detach(participants_->loadParticipants(), QStringLiteral("ChatSettingsParticipants"));
    }
}

// Fetches the main chat and takes two independent parts from the answer: the settings (mature,
// nameplate, backgrounds) and the count of active people. An answer with only one of them updates
// that part and leaves the other as it was. A failed fetch changes nothing.
QCoro::Task<> ChatSettingsContent::loadMainPeople() {
    const QPointer<ChatSettingsContent> self(this);
    ChatService* service = sources_.list.chatService;
    const QString mainId = mainChatId();
    QJsonObject answer;
    try {
        answer = co_await service->getChat(mainId);
    } catch (...) {
        co_return;
    }
    // The page may have been closed during the fetch. Members may be touched only after this
    // check; the locals above it live in the coroutine's frame.
    if (!self) {
        co_return;
    }
    try {
        if (answer.value(QStringLiteral("settings")).isObject()) {
            const QJsonObject settings = answer.value(QStringLiteral("settings")).toObject();
            // Only a JSON true counts as mature. A missing value, the text "true" or the number 1
            // all give false, so once settings have been read the optional is set and no longer
            // means unknown.
            mainMature_ = settings.value(QStringLiteral("mature")) == QJsonValue(true);
            const QJsonValue nameplate = settings.value(QStringLiteral("nameplate"));
            mainNameplate_ = nameplate.isString() && !nameplate.toString().isEmpty()
                                 ? std::optional<QString>(nameplate.toString())
                                 : std::nullopt;
            QStringList images;
            for (const QJsonValue& image : answer.value(QStringLiteral("background_images")).toArray()) {
                if (image.isString()) {
                    images.append(image.toString());
                }
            }
            const QJsonValue index = answer.value(QStringLiteral("selected_background_index"));
            const QJsonValue opacity = settings.value(QStringLiteral("background_opacity"));
            // A missing or non-whole index falls back to the first image, and a missing opacity to
            // fully opaque.
            mainBackgrounds_ = ChannelBackgrounds::of(images, wire::wholeInt(index).value_or(0),
                                                      opacity.isDouble() ? opacity.toDouble() : 1.0);
            // Queued here already, because the method may return just below without a participants
            // array. When both parts are present, the second request merges into this one.
            scheduleRebuild();
        }
        if (!answer.value(QStringLiteral("participants")).isArray()) {
            co_return;
        }
        int count = 0;
        for (const QJsonValue& entry : answer.value(QStringLiteral("participants")).toArray()) {
            if (!entry.isObject() || !entry.toObject().contains(QStringLiteral("user_id"))) {
                continue;
            }
            // The inner catch skips one unreadable person without losing the count of the rest. Of
            // five entries, where one is no object, one lacks user_id, one fails to parse and two
            // are active, the count is 2.
            try {
                if (ChatParticipant::fromJson(entry.toObject()).isActive) {
                    ++count;
                }
            } catch (...) {
            }
        }
        mainPeopleCount_ = count;
        scheduleRebuild();
    } catch (...) {
        // An answer that cannot be read changes nothing.
    }
}

// One state can carry several messages, so the three checks are independent and not an if-else
// chain. The redraw at the end happens for every state, with or without a message.
void ChatSettingsContent::onCharactersState(const ChatCharactersState& state) {
    if (state.status == ChatCharactersStatus::failure && state.errorMessage) {
        showTopErrorSnackBar(this, *state.errorMessage);
    }
    if (state.aiCharactersFull) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).aiCharactersFull(20));
    }
    if (state.joinRefusal) {
        // The empty check matters: without it, a signed-out user would pass as the creator of a
        // chat whose createdBy is empty.
        const bool creator = !userId().isEmpty() && userId() == currentChat_.createdBy;
        const bool several = state.joinRefusal->characterCount > 1;
        if (sources_.showCharacterRefusal) {
            async::detach(sources_.showCharacterRefusal(this, state.joinRefusal->refusal, creator, several),
                          QStringLiteral("ChatSettingsRefusal"));
        } else {
            async::detach(showCharacterRefusalDialog(this, state.joinRefusal->refusal, creator, several),
                          QStringLiteral("ChatSettingsRefusal"));
        }
    }
    scheduleRebuild();
}

// Redraws at once, not queued, so the rows already show the new chat when the caller continues.
// Kept rows learn of it through their setChat calls in rebuild.
void ChatSettingsContent::takeChat(const Chat& chat) {
    currentChat_ = chat;
    rebuild();
}

// Without a repository, or when the fetch fails, the page keeps the chat it has. The id is copied
// first so that the request does not depend on the page staying alive.
QCoro::Task<> ChatSettingsContent::refreshChat() {
    const QPointer<ChatSettingsContent> self(this);
    ChatRepository* repository = sources_.list.repository;
    if (!repository) {
        co_return;
    }
    const QString id = currentChat_.id;
    try {
        Chat fresh = co_await repository->getChat(id);
        if (self) {
            self->takeChat(fresh);
        }
    } catch (...) {
    }
}

QCoro::Task<> ChatSettingsContent::showEditChatSheet() {
    const QPointer<ChatSettingsContent> self(this);
    const bool isOwner = !userId().isEmpty() && userId() == currentChat_.createdBy;
    // The zt:: prefix is needed: inside this class the plain name means the member function, which
    // takes no arguments and hides the free one.
    const std::optional<Chat> saved =
        co_await zt::showEditChatSheet(this, currentChat_, isOwner, sources_.list.repository);
    // No value means that nothing was saved, so the chat stays untouched and no redraw is made.
    if (self && saved) {
        self->takeChat(*saved);
    }
}

void ChatSettingsContent::selectMore(MoreAction action) {
    switch (action) {
        case MoreAction::edit:
            async::detach(showEditChatSheet(), QStringLiteral("ChatSettingsEdit"));
            break;
        case MoreAction::duplicate:
            async::detach(duplicateChat(this, currentChat_, QStringLiteral("settings"), sources_.list),
                          QStringLiteral("ChatSettingsDuplicate"));
            break;
        case MoreAction::ask:
            if (sources_.openAiQa) {
                sources_.openAiQa(this, currentChat_.id, currentChat_.title);
            }
            break;
    }
}

// Merges requests: the first one posts a redraw and later ones return until it has run. Three
// loads that finish before the event loop gets to it cost one redraw. The page is the call's
// context object, so a call still pending when the page is destroyed is dropped.
void ChatSettingsContent::scheduleRebuild() {
    if (rebuildQueued_) {
        return;
    }
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildQueued_ = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

// Finds or makes the section for this key. The body function runs only when the section is made,
// so callers whose body depends on the chat must hand it the new chat after each call. The flag
// must point to a member of this page, as the toggle handler keeps the pointer.
CollapsibleSection* ChatSettingsContent::collapsible(const QString& key, Glyph icon, const QString& title,
                                                     bool* flag, const std::function<QWidget*()>& body) {
    CollapsibleSection* section = kept<CollapsibleSection>(key, [&] {
        auto* made = new CollapsibleSection(icon, title, body(), *clock_, *flag, column_);
        made->setObjectName(QStringLiteral("chat-settings-") + key);
        // The flag holds the open state, not the widget: a toggle flips it and the redraw passes
        // it back through setExpanded. This is why a section that is retired and made again later
        // returns in the state the user left it.
        made->onToggle = [this, flag] {
            *flag = !*flag;
            rebuild();
        };
        return made;
    });
    section->setTitle(title);
    section->setExpanded(*flag);
    return section;
}

// Draws the page from the current facts. The order matters: the used keys are cleared first, the
// row builders record theirs as they run, and only then are unused widgets retired. A builder
// moved after that sweep would have its kept widgets removed.
void ChatSettingsContent::rebuild() {
    // Direct calls clear the flag too. A redraw that was already posted still runs afterwards; it
    // repeats the work but does no harm, since drawing twice from the same facts gives the same
    // page.
    rebuildQueued_ = false;
    const QString me = userId();
    // The characters holder is watched by a QPointer; once it is gone, the page draws with a
    // default state.
    const ChatCharactersState state = characters_ ? characters_->state() : ChatCharactersState{};
    const bool loading = state.status == ChatCharactersStatus::loading;
    usedKeys_.clear();

    // The header.
    ChatInfoHeaderLinks links;
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (ownsThread(currentChat_, me)) {
        // A thread whose origin has no stored title, or no origin at all, is named after its own
        // chat title.
        const QString origin = currentChat_.startedFrom && !currentChat_.startedFrom->title.isEmpty()
                                   ? currentChat_.startedFrom->title
                                   : currentChat_.title;
        links.threadOf = texts.threadOf(origin);
        // Copied into the link, so it opens the chat that was shown when the header was drawn; the
        // next redraw replaces the link along with the chat.
        const QString fromId = currentChat_.startedFrom ? currentChat_.startedFrom->chatId : QString();
        links.onThreadOf = [this, fromId] {
            async::detach(openChatOver(this, fromId, sources_.list.repository),
                          QStringLiteral("ChatSettingsThreadOf"));
        };
    }
    if (shownAsChannel(currentChat_)) {
        links.partOf = channelChatTitle(currentChat_, sources_.list.listedChats());
        links.onPartOf = [this] {
            // Back to the main chat's settings below when this page was opened from them, else the
            // main chat's settings in this page's place.
            async::detach(openMainSettingsFromChannel(this, currentChat_, fromMainSettings_, sources_.list),
                          QStringLiteral("ChatSettingsPartOf"));
        };
    }
    header_->setChat(currentChat_, links);
    header_->setCharacterCount(static_cast<int>(state.characters.size()));

    // The groups.
    for (const auto& [id, heading] : std::initializer_list<std::pair<const char*, QString>>{
             {"about", texts.settingsSectionAbout()},
             {"appearance", texts.appearance()},
             {"rules", texts.settingsSectionRules()},
             {"world", texts.world()},
             {"just-for-you", texts.settingsSectionJustForYou()},
             {"danger-zone", texts.settingsSectionDangerZone()}}) {
        groups_.value(QString::fromLatin1(id))->setHeading(heading);
    }
    groups_.value(QStringLiteral("about"))->setRows(aboutRows(me));
    groups_.value(QStringLiteral("rules"))->setRows(rulesRows(me));
    groups_.value(QStringLiteral("world"))->setRows(worldRows(me));
    groups_.value(QStringLiteral("just-for-you"))->setRows(justForYouRows());
    groups_.value(QStringLiteral("danger-zone"))->setRows(dangerRows(me));
    const AppLocalizations& words = AppLocalizations::of(this);
    // Set apart from the other headings because the text depends on whether the roles row is shown
    // for this user.
    SettingsGroup* members = groups_.value(QStringLiteral("members"));
    members->setHeading(rolesRowShown(currentChat_, me, ChatRolesScope::read(this))
                            ? words.settingsSectionMembersAndRoles()
                            : words.settingsSectionMembers());
    members->setRows(membersRows(me));
    // Called directly as well as from the listeners, because a redraw can have causes that the
    // participants and the chat list do not announce, such as a language change.
    refreshPlaces();
    groups_.value(QStringLiteral("appearance"))->setRows(appearanceRows(me));

    // Deleting a layout item does not delete its widget: the groups and kept widgets remain
    // children of the column and are added again below in order. Spacing and stretch are items
    // themselves, so without this loop they would pile up with each redraw.
    while (QLayoutItem* item = columnLayout_->takeAt(0)) {
        delete item;
    }
    if (QWidget* media = mediaRow()) {
        columnLayout_->addWidget(media);
    }
    for (const char* id :
         {"about", "members", "channels", "threads", "appearance", "rules", "world", "just-for-you"}) {
        columnLayout_->addWidget(groups_.value(QString::fromLatin1(id)));
    }
    // Has to be built before the sweep below, so that the kept widgets it asks for count as used.
    columnLayout_->addWidget(charactersBlock());
    columnLayout_->addWidget(groups_.value(QStringLiteral("danger-zone")));
    columnLayout_->addSpacing(100);
    columnLayout_->addStretch(1);

    // Kept widgets that this drawing did not use leave the page.
    for (auto it = kept_.begin(); it != kept_.end();) {
        // Reached for rows whose condition no longer holds, for example the narrator row when the
        // user is no longer the creator. The pointer can be null if the widget was already
        // destroyed; then only the entry goes.
        if (!usedKeys_.contains(it.key())) {
            if (it.value()) {
                retireWidget(it.value());
            }
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }

    scroll_->setVisible(!loading);
    spinner_->setVisible(loading);
    const bool busy = state.isAddingCharacters || state.isRemovingCharacter;
    // One overlay serves both adding and removing. It is made when the page becomes busy and
    // reused while it stays busy, so redraws in between do not stack a second one.
    if (busy && !overlay_) {
        overlay_ = new ProcessingOverlay(this);
        overlay_->show();
    } else if (!busy && overlay_) {
        retireWidget(overlay_);
    }
    // Comes last so that the listener sees the finished page and the current rights.
    if (onRebuilt) {
        onRebuilt();
    }
}

// The story is shown to everyone; the editInfo permission only decides whether it can be edited.
QList<QWidget*> ChatSettingsContent::aboutRows(const QString&) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool canEdit = may(RolePermission::editInfo);
    CollapsibleSection* section = collapsible(QStringLiteral("about-story"), Glyph::menuBook,
                                              texts.backgroundStory(), &aboutExpanded_, [&] {
                                                  // Capturing by reference is fine here because the
                                                  // function runs, if at all, before collapsible
                                                  // returns. The inner callback is kept by the section
                                                  // and therefore captures only the page, which owns
                                                  // it.
                                                  return new BackgroundStorySection(
                                                      currentChat_, canEdit, sources_.list.repository,
                                                      [this](const Chat& chat) { takeChat(chat); }, column_);
                                              });
    // A reused section still holds the chat and the right from its last drawing, so both are
    // passed on each redraw. The cast relies on this key always being made with a
    // BackgroundStorySection as its body.
    static_cast<BackgroundStorySection*>(section->body())->setChat(currentChat_, canEdit);
    return {section};
}

// The two rows have separate conditions: the narrator row is for the creator, while the channel
// row follows the channels permission and so can show for someone else. A user with neither gets
// an empty list.
QList<QWidget*> ChatSettingsContent::rulesRows(const QString& me) {
    QList<QWidget*> rows;
    if (!me.isEmpty() && me == currentChat_.createdBy) {
        auto* narrator = kept<NarratorForEveryoneRow>(QStringLiteral("narrator"), [this] {
            return new NarratorForEveryoneRow(
                currentChat_, sources_.list.repository, [this](const Chat& chat) { takeChat(chat); },
                column_);
        });
        narrator->setChat(currentChat_);
        rows.append(narrator);
    }
    if (may(RolePermission::channels) && shownAsChannel(currentChat_)) {
        auto* nsfw = kept<ChannelNsfwRow>(QStringLiteral("channel-nsfw"), [this] {
            return new ChannelNsfwRow(
                currentChat_, mainMature_, sources_.list.chatService, sources_.list.chats,
                [this](const Chat& chat) { takeChat(chat); }, column_);
        });
        // mainMature_ is passed again each time because it can arrive after the row was made, when
        // the main chat has been loaded.
        nsfw->setChat(currentChat_, mainMature_);
        rows.append(nsfw);
    }
    return rows;
}

// Only the creator of a main chat gets this section: a chat started from another one, or one that
// is a channel, gives an empty list. The kept section then leaves in the sweep, but worldExpanded_
// stays.
QList<QWidget*> ChatSettingsContent::worldRows(const QString& me) {
    const bool mainChat = !currentChat_.startedFrom && !currentChat_.channel;
    if (me.isEmpty() || me != currentChat_.createdBy || !mainChat) {
        return {};
    }
    CollapsibleSection* section =
        collapsible(QStringLiteral("world-discovery"), Glyph::publicOutline,
                    AppLocalizations::of(this).worldDiscoverySection(), &worldExpanded_, [this] {
                        return new DiscoverySettingsSection(
                            currentChat_, [this](const Chat& chat) { takeChat(chat); }, column_);
                    });
    static_cast<DiscoverySettingsSection*>(section->body())->setChat(currentChat_);
    return {section};
}

// Each row appears only if its service was supplied, so the group can hold from zero to three
// rows.
QList<QWidget*> ChatSettingsContent::justForYouRows() {
    QList<QWidget*> rows;
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (ChatThemes* themes = sources_.list.themes) {
        rows.append(collapsible(
            QStringLiteral("chat-theme"), Glyph::palette, texts.chatThemeTitle(), &themeExpanded_,
            [this, themes] { return new ChatThemePicker(currentChat_.id, *themes, nullptr, column_); }));
    }
    if (ChatMuteService* mutes = sources_.list.mutes) {
        auto* mute = kept<ChatMuteSwitchRow>(QStringLiteral("mute"), [this, mutes] {
            // The context is copied and the page held weakly, because the row keeps these
            // callbacks for later. The chat is read through the page at the moment of the switch,
            // so a redraw in between does not leave it acting on an old copy.
            const ChatListContext list = sources_.list;
            const QPointer<ChatSettingsContent> self(this);
            return new ChatMuteSwitchRow(
                currentChat_, *mutes,
                [self, list](bool on) {
                    if (!self) {
                        return;
                    }
                    const QString via = QStringLiteral("settings");
                    if (on) {
                        async::detach(muteChatAsked(self, self->currentChat_, via, list.mutes),
                                      QStringLiteral("ChatMute"));
                    } else {
                        async::detach(unmuteChat(self, self->currentChat_, via, list.mutes),
                                      QStringLiteral("ChatUnmute"));
                    }
                },
                [list] { return list.now(); }, column_);
        });
        mute->setChat(currentChat_);
        rows.append(mute);
    }
    if (TranslationService* translations = sources_.translations) {
        rows.append(kept<TranslateNewMessagesRow>(QStringLiteral("translate"), [this, translations] {
            return new TranslateNewMessagesRow(currentChat_.id, *translations, userId(), column_);
        }));
    }
    return rows;
}

// The row is made new on each redraw, not kept, since its text, icon and colour are fixed in its
// constructor. The creator of a channel sees the channel delete text, another member of an
// ordinary chat the leave text, and a signed-out user no row.
QList<QWidget*> ChatSettingsContent::dangerRows(const QString& me) {
    if (me.isEmpty()) {
        return {};
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    const bool creator = me == currentChat_.createdBy;
    const bool channel = shownAsChannel(currentChat_);
    const QString text = channel ? (creator ? texts.channelDelete() : texts.channelLeave())
                                 : (creator ? texts.deleteChat() : texts.leaveChat());
    const QPointer<ChatSettingsContent> self(this);
    return {new DangerRow(
        text, creator ? Glyph::deleteOutline : Glyph::logout,
        creator ? tokens.colors.danger : tokens.colors.warning,
        [self] {
            // The chat is taken from the page when the row is tapped, not when it was drawn.
            if (self) {
                async::detach(leaveOrDeleteChat(self, self->currentChat_, self->sources_.list),
                              QStringLiteral("ChatSettingsLeaveOrDelete"));
            }
        },
        column_)};
}

// A supplied media card takes precedence over the plain row that opens the history; with neither
// source this returns null and rebuild adds nothing. Both forms share one key, and both are
// wrapped in a plain box that carries the margins.
QWidget* ChatSettingsContent::mediaRow() {
    if (sources_.mediaHistoryRow) {
        return kept<QWidget>(QStringLiteral("media-history"), [this] {
            auto* box = new QWidget(column_);
            auto* inset = new QVBoxLayout(box);
            inset->setContentsMargins(16, 16, 16, 0);
            // The card closes this page itself before the chat shows the picked message.
            inset->addWidget(sources_.mediaHistoryRow(box, currentChat_.id, onShowInChat_));
            return box;
        });
    }
    if (!sources_.openMediaHistory) {
        return nullptr;
    }
    return kept<QWidget>(QStringLiteral("media-history"), [this] {
        const QPointer<ChatSettingsContent> self(this);
        auto* row = new TapRow(
            QStringLiteral("media-history-row"), Glyph::imageOutline,
            AppLocalizations::of(this).mediaLinksFiles(),
            [self] {
                if (!self) {
                    return;
                }
                // The page is passed as a parameter, not captured: a coroutine copies its
                // parameters into its own frame, whereas captures live in the lambda object, which
                // is gone while the coroutine is still waiting.
                async::detach(
                    [](QPointer<ChatSettingsContent> page) -> QCoro::Task<> {
                        QCoro::Task<std::optional<Message>> history =
                            page->sources_.openMediaHistory(page, page->currentChat_.id);
                        const std::optional<Message> picked = co_await std::move(history);
                        // By now the page may have been closed, or the history left without a
                        // choice; either way there is nothing to show.
                        if (!page || !picked || !page->onShowInChat_) {
                            co_return;
                        }
                        // The page closes with its chat before the chat shows the item.
                        const auto show = page->onShowInChat_;
                        if (page->close) {
                            page->close();
                        }
                        show(*picked);
                    }(self),
                    QStringLiteral("ChatSettingsMedia"));
            },
            column_);
        auto* box = new QWidget(column_);
        auto* inset = new QVBoxLayout(box);
        inset->setContentsMargins(16, 16, 16, 0);
        row->setParent(box);
        inset->addWidget(row);
        return box;
    });
}

}  // namespace zt

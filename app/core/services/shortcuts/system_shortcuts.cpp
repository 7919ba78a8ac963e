/*
 * Turns the signed-in user's chats and characters into a snapshot for the platform side, and
 * answers that side's calls. A change restarts a debounce timer; when it fires, the coordinator
 * builds a snapshot, keeps it, and hands it to the service, which sends the JSON only if its bytes
 * differ from the last sent. Calls come the other way through the service: links go to the opener,
 * sends go to the coordinator, which fills in the request from the kept snapshot before the sender
 * posts it. Work that awaits holds a weak pointer to notice that its owner has gone.
 */
#include "core/services/shortcuts/system_shortcuts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "core/utils/text_rules.h"
#include "engine/method_channel.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

Q_DECLARE_LOGGING_CATEGORY(lcShortcuts)

namespace zt {

namespace {

using namespace Qt::Literals::StringLiterals;

// Counted with TextRules::count, not in UTF-16 units, and the ellipsis of a shortened text is
// included.
constexpr int kMaxShort = 140;

// JSON text with the keys in the order written (QJsonObject would sort them).
QByteArray quoted(const QString& text) {
    // The text is encoded as a one-element array so that Qt does the escaping, then the two
    // brackets are cut off: ["a"] becomes "a" with its quotes kept.
    QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The key is written as it stands, without escaping, so it must be a plain literal; the value must
// already be JSON.
QByteArray field(const char* key, const QByteArray& value) {
    return '"' + QByteArray(key) + "\":" + value;
}

// Joins members made by field() in the order given; an empty list gives {}. The fixed order also
// lets publish() compare snapshots byte by byte.
QByteArray object(const QList<QByteArray>& fields) {
    QByteArray out = "{";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += fields.at(i);
    }
    return out + '}';
}

// The items must already be JSON, such as the results of quoted() or object(); an empty list gives
// [].
QByteArray list(const QList<QByteArray>& items) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += items.at(i);
    }
    return out + ']';
}

// An absent and an empty description are treated alike: the key is left out and not written as
// null.
QByteArray characterJson(const ShortcutCharacter& character) {
    QList<QByteArray> fields{field("id", quoted(character.id)), field("name", quoted(character.name))};
    if (character.description && !character.description->isEmpty()) {
        fields.append(field("description", quoted(*character.description)));
    }
    return object(fields);
}

// A chat refers to its characters by id alone, for example "characters":["c1"]. Their names and
// descriptions are written once, in the snapshot's own character list, from which build() also
// takes each chat's characters.
QByteArray chatJson(const ShortcutChat& chat) {
    QList<QByteArray> fields{field("id", quoted(chat.id)), field("title", quoted(chat.title)),
                             field("direct", chat.direct ? "true" : "false")};
    if (chat.subtitle && !chat.subtitle->isEmpty()) {
        fields.append(field("subtitle", quoted(*chat.subtitle)));
    }
    if (!chat.characters.isEmpty()) {
        QList<QByteArray> ids;
        for (const ShortcutCharacter& character : chat.characters) {
            ids.append(quoted(character.id));
        }
        fields.append(field("characters", list(ids)));
    }
    return object(fields);
}

// A chat without a last message is placed by its update time, so it still has a position in the
// newest-first order.
QDateTime activityOf(const Chat& chat) {
    return chat.lastMessageAt ? *chat.lastMessageAt : chat.updatedAt;
}

// Id and name stay whole, since send() matches on the id and the name is put into the result
// texts; only the description is cut.
ShortcutCharacter shortened(const ShortcutCharacter& character) {
    return ShortcutCharacter{character.id, character.name, shortcutText(character.description)};
}

// Both keys are present in each answer, also when the message is empty.
engine::EncodableValue resultMap(const ShortcutSendResult& result) {
    return engine::EncodableValue(
        engine::EncodableMap{{engine::EncodableValue("ok"), engine::EncodableValue(result.ok)},
                             {engine::EncodableValue("message"), engine::EncodableValue(result.message)}});
}

// Takes a text as it is and an integer as its decimal digits. Anything else becomes an empty text,
// which handle() then finds to be no valid link.
QString textOf(const engine::EncodableValue& value) {
    if (const QString* text = value.getIf<QString>()) {
        return *text;
    }
    if (const auto integer = value.asInteger()) {
        return QString::number(*integer);
    }
    return {};
}

}  // namespace

// Builds the text by hand from the inside out, because publish() compares the bytes: equal
// snapshots must give equal text, and the platform side is promised this key order.
QByteArray ShortcutsSnapshot::toJsonText() const {
    QList<QByteArray> chatItems;
    for (const ShortcutChat& chat : chats) {
        chatItems.append(chatJson(chat));
    }
    QList<QByteArray> characterItems;
    for (const ShortcutCharacter& character : characters) {
        characterItems.append(characterJson(character));
    }
    return object(
        {field("user_id", quoted(userId)), field("can_send", canSend ? "true" : "false"),
         field("language", quoted(language)),
         field("labels", object({field("chats", quoted(chatsLabel)), field("messages", quoted(messagesLabel)),
                                 field("new_message", quoted(newMessageLabel))})),
         field("chats", list(chatItems)), field("characters", list(characterItems))});
}

std::optional<QString> shortcutText(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    // Tidied before counting, so white space that is dropped anyway doesn't use up the limit.
    const QString tidy = TextRules::tidy(*text);
    if (tidy.isEmpty()) {
        return std::nullopt;
    }
    if (TextRules::count(tidy) <= kMaxShort) {
        return tidy;
    }
    // One place is kept for the ellipsis: 200 letters become 139 and "…", which is 140 again.
    // Cutting by graphemes keeps an emoji of several code points in one piece.
    return TextRules::leftGraphemes(tidy, kMaxShort - 1) + QChar(0x2026);
}

// Keeps the part before the first "-" or "_" in lower case: "pt-BR" gives "pt" and "zh_Hant" gives
// "zh". "sv" is not in the list and an absent tag is empty, so both end at English.
std::unique_ptr<AppLocalizations> wordsIn(const std::optional<QString>& language) {
    static const QStringList known{u"de"_s, u"en"_s, u"es"_s, u"fr"_s, u"it"_s,
                                   u"ja"_s, u"ko"_s, u"pt"_s, u"ru"_s, u"zh"_s};
    QString code = language.value_or(QString());
    const qsizetype cut = code.indexOf(QRegularExpression(u"[-_]"_s));
    if (cut >= 0) {
        code.truncate(cut);
    }
    code = code.toLower();
    return lookupAppLocalizations(known.contains(code) ? code : u"en"_s);
}

// ---- SystemShortcutsService ----

SystemShortcutsService::SystemShortcutsService(engine::BinaryMessenger* messenger, bool enabled,
                                               SendHandler send)
    : messenger_(messenger), enabled_(enabled), send_(std::move(send)) {}

SystemShortcutsService::~SystemShortcutsService() {
    *alive_ = false;
    // The installed handler captures this object, so it has to go before the members it uses.
    handler_.reset();  // removes the handler
}

// Calling it again does nothing while a handler is held, so "ready" is announced once. The handler
// is in place before "ready" goes out, as the platform side may call back as soon as it hears it.
void SystemShortcutsService::attach() {
    if (!enabled_ || !messenger_ || handler_) {
        return;
    }
    handler_ = std::make_unique<engine::MethodChannel>(messenger_, kChannel);
    // Expires when alive_ is destroyed together with the service. Capturing the shared pointer
    // itself would keep it from ever expiring while the handler exists.
    std::weak_ptr<bool> alive = alive_;
    handler_->setMethodCallHandler(
        [this, alive](const engine::MethodCall& call, engine::MethodResult result) {
            if (alive.expired()) {
                result.notImplemented();
                return;
            }
            // The handler returns at once while a send may still be waiting for the network. The
            // coroutine lambda captures nothing and takes everything as parameters: captures live
            // in the closure, which is gone after this statement, while parameters by value are
            // kept in the coroutine's frame.
            async::detach(
                [](SystemShortcutsService* self, std::weak_ptr<bool> guard, engine::MethodCall received,
                   engine::MethodResult answer) -> QCoro::Task<void> {
                    QCoro::Task<engine::MethodResponse> handling =
                        self->handle(received.method, received.arguments);
                    const engine::MethodResponse response = co_await std::move(handling);
                    Q_UNUSED(guard);
                    switch (response.kind) {
                        case engine::MethodResponse::Kind::Success:
                            answer.success(response.value);
                            break;
                        case engine::MethodResponse::Kind::Error:
                            answer.error(response.error);
                            break;
                        // handle() itself gives only successes and errors; this branch makes sure
                        // that the platform side gets an answer for any other kind too.
                        default:
                            answer.notImplemented();
                            break;
                    }
                }(this, alive, call, std::move(result)),
                u"Shortcuts"_s);
        });
    invoke(u"ready"_s, {});
}

// Compares the encoded text, not the struct, so a change that doesn't show in the JSON sends
// nothing. Many triggers can therefore lead here without cost to the platform side.
void SystemShortcutsService::publish(const ShortcutsSnapshot& snapshot) {
    if (!enabled_) {
        return;
    }
    const QByteArray text = snapshot.toJsonText();
    if (text == lastSent_) {
        return;
    }
    lastSent_ = text;
    invoke(u"update"_s, engine::EncodableValue(QString::fromUtf8(text)));
}

// Forgets the last text as well as withdrawing it. Otherwise signing in again with the same chats
// would match lastSent_, and the platform side would stay empty.
void SystemShortcutsService::clear() {
    if (!enabled_) {
        return;
    }
    lastSent_.clear();
    invoke(u"clear"_s, {});
}

// Sends without making the caller wait. It doesn't look at enabled_ itself, so each caller must
// have checked that first.
void SystemShortcutsService::invoke(const QString& method, const engine::EncodableValue& argument) {
    if (!messenger_) {
        return;
    }
    async::detach(
        [](engine::BinaryMessenger* messenger, QString name,
           engine::EncodableValue value) -> QCoro::Task<void> {
            // Lives in the coroutine's frame, so the channel outlasts the wait for its answer.
            const engine::MethodChannel channel(messenger, kChannel);
            const engine::MethodResponse response = co_await channel.invoke(name, value);
            // Only an error is logged; a platform side that doesn't implement the method is passed
            // over silently.
            if (response.kind == engine::MethodResponse::Kind::Error) {
                qCWarning(lcShortcuts).noquote() << u"⚠️ Shortcuts: "_s + name + u" failed: "_s +
                                                        response.error.code + u' ' + response.error.message;
            }
        }(messenger_, method, argument),
        u"Shortcuts"_s);
}

// Both arguments are taken by value, because the coroutine may still need them after the caller's
// own have gone.
QCoro::Task<engine::MethodResponse> SystemShortcutsService::handle(QString method,
                                                                   engine::EncodableValue arguments) {
    const engine::EncodableMap* given = arguments.getIf<engine::EncodableMap>();
    // A call without a map counts as one with an empty map: "open" then answers false, and "send"
    // answers a result that is not ok.
    const engine::EncodableMap args = given ? *given : engine::EncodableMap{};
    if (method == u"open"_s) {
        const auto url = args.find(engine::EncodableValue("url"));
        const QUrl link(url == args.end() ? QString() : textOf(url->second), QUrl::StrictMode);
        if (!link.isValid() || link.scheme() != u"zantu"_s) {
            co_return engine::MethodResponse::success(engine::EncodableValue(false));
        }
        if (opener_) {
            opener_(link);
        }
        co_return engine::MethodResponse::success(engine::EncodableValue(true));
    }
    if (method == u"send"_s) {
        const std::optional<ShortcutSendRequest> request = ShortcutSendRequest::fromArgs(args);
        // A request that can't be read gets an ordinary result with ok false and no message. A
        // refused send is thus still a successful call on the channel, and the error below is kept
        // for unknown methods.
        if (!request || !send_) {
            co_return engine::MethodResponse::success(resultMap(ShortcutSendResult{false, QString()}));
        }
        QCoro::Task<ShortcutSendResult> sending = send_(*request);
        const ShortcutSendResult result = co_await std::move(sending);
        co_return engine::MethodResponse::success(resultMap(result));
    }
    co_return engine::MethodResponse::failure(
        engine::MethodError{u"MissingPluginException"_s, u"No handler for "_s + method, {}});
}

// ---- SystemShortcutsCoordinator ----

SystemShortcutsCoordinator::SystemShortcutsCoordinator(Inputs inputs, bool enabled,
                                                       engine::BinaryMessenger* messenger,
                                                       async::Clock* clock)
    : inputs_(std::move(inputs)),
      sender_(inputs_.post, inputs_.messagesAddress),
      service_(messenger, enabled, [this](ShortcutSendRequest request) { return send(std::move(request)); }),
      clock_(clock ? *clock : async::defaultClock()) {}

SystemShortcutsCoordinator::~SystemShortcutsCoordinator() {
    *alive_ = false;
    // Cuts the connections and the timer, whose callbacks capture this object.
    stop();
}

// Follows the changes only if it isn't doing so yet, so a second call doesn't double the
// connections. The last line publishes a first snapshot after the usual delay, without waiting for
// a change.
void SystemShortcutsCoordinator::start() {
    service_.attach();
    if (inputs_.changes && listening_.isEmpty()) {
        listening_ = inputs_.changes([this] { schedule(); });
    }
    schedule();
}

// Ends only the following of changes: the channel handler, the last snapshot and what the platform
// side holds all stay. Emptying the list is what lets start() connect again.
void SystemShortcutsCoordinator::stop() {
    for (const QMetaObject::Connection& connection : std::as_const(listening_)) {
        QObject::disconnect(connection);
    }
    listening_.clear();
    if (debounce_) {
        debounce_->cancel();
    }
}

// The waiting timer is cancelled first, so it can't fire after the withdrawal. The kept snapshot
// is dropped so that send() doesn't fill in a later request from the former user's chats. The
// connections stay, and a later change can schedule again.
void SystemShortcutsCoordinator::signedOut() {
    if (debounce_) {
        debounce_->cancel();
    }
    last_.reset();
    service_.clear();
}

// The timer is made on first use and then restarted, which moves the deadline. With changes at 0
// and 1,500 ms the snapshot is published at 3,500 ms, once.
void SystemShortcutsCoordinator::schedule() {
    if (!debounce_) {
        debounce_ = clock_.createTimer([this] { async::detach(publishNow(), u"Shortcuts"_s); });
    }
    debounce_->startSingleShot(kDebounceMs);
}

QCoro::Task<void> SystemShortcutsCoordinator::publishNow() {
    // Taken before the first wait, as alive_ can't be read any more if the coordinator is
    // destroyed meanwhile.
    const std::weak_ptr<bool> alive = alive_;
    std::optional<ShortcutsSnapshot> snapshot;
    try {
        QCoro::Task<std::optional<ShortcutsSnapshot>> building = build();
        snapshot = co_await std::move(building);
    } catch (const std::exception& error) {
        // Ends the failure here: last_ keeps the earlier snapshot and the next change tries again.
        qCWarning(lcShortcuts).noquote()
            << u"⚠️ Shortcuts: snapshot failed: "_s + QString::fromUtf8(error.what());
        co_return;
    }
    if (alive.expired() || !snapshot) {
        co_return;
    }
    // Kept even when the service is off and sends nothing, since send() works from it. With no
    // user signed in this is not reached, and the earlier value stays.
    last_ = snapshot;
    service_.publish(*snapshot);
}

// Gathers everything from the inputs anew and gives nothing when no user is signed in. An input
// function that isn't set counts as an empty list. It neither reads nor writes last_, so send()
// can call it too without publishing.
QCoro::Task<std::optional<ShortcutsSnapshot>> SystemShortcutsCoordinator::build() {
    const std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> user = inputs_.userId ? inputs_.userId() : std::nullopt;
    if (!user) {
        co_return std::nullopt;
    }
    const QList<ShortcutCharacter> mine =
        inputs_.characters ? inputs_.characters() : QList<ShortcutCharacter>();
    // An index for the filter below, so a chat's character is checked against the user's own
    // without going through the list each time.
    QHash<QString, ShortcutCharacter> byId;
    for (const ShortcutCharacter& character : mine) {
        byId.insert(character.id, character);
    }
    QList<Chat> all = inputs_.groupChats ? inputs_.groupChats() : QList<Chat>();
    if (inputs_.directChats) {
        all.append(inputs_.directChats());
    }
    // Stable, so of two chats with equal activity the group chat stays ahead of the direct one, in
    // the order they were appended above.
    std::stable_sort(all.begin(), all.end(),
                     [](const Chat& a, const Chat& b) { return activityOf(a) > activityOf(b); });
    ShortcutsSnapshot snapshot;
    QSet<QString> seen;
    for (const Chat& chat : all) {
        // Counts the chats taken, not those looked at, so a chat that is left out doesn't use up a
        // place. Stopping here also spares the remaining chats the loading of their characters.
        if (snapshot.chats.size() >= ShortcutsSnapshot::kMaxChats) {
            break;
        }
        if (seen.contains(chat.id)) {
            continue;
        }
        // Marked before the checks below, so the newest entry alone decides for its id, even when
        // it is then left out.
        seen.insert(chat.id);
        if (chat.kind == ChatKind::direct) {
            // A direct chat is shown under the other member's name; without that name there is
            // nothing to show, and the chat is left out.
            const std::optional<ChatMember> other = chat.direct ? chat.direct->otherFor(*user) : std::nullopt;
            if (!other || other->name.isEmpty()) {
                continue;
            }
            snapshot.chats.append(ShortcutChat{chat.id, other->name, true, std::nullopt, {}});
            continue;
        }
        const QString title = chat.title.trimmed();
        if (title.isEmpty()) {
            continue;
        }
        QList<ShortcutCharacter> cast;
        if (inputs_.chatCharacters) {
            QCoro::Task<QList<ChatCharacter>> loading = inputs_.chatCharacters(chat.id);
            const QList<ChatCharacter> present = co_await std::move(loading);
            // Checked after each wait, because the next round uses inputs_ and sender_ again,
            // which are gone with the coordinator.
            if (alive.expired()) {
                co_return std::nullopt;
            }
            for (const ChatCharacter& character : present) {
                // Only characters the user can write as are listed: the user's own, not played by
                // AI, and still among those indexed above. The text then comes from the user's
                // list, not from the chat's record.
                if (character.ownerId == *user && !character.isAi && byId.contains(character.characterId)) {
                    cast.append(shortened(byId.value(character.characterId)));
                }
            }
        }
        snapshot.chats.append(ShortcutChat{
            chat.id, title, false, shortcutText(chat.tagline ? chat.tagline : chat.description), cast});
    }
    for (const ShortcutCharacter& character : mine) {
        snapshot.characters.append(shortened(character));
    }
    const std::unique_ptr<AppLocalizations> words = inputs_.words ? inputs_.words() : wordsIn(std::nullopt);
    snapshot.userId = *user;
    snapshot.canSend = sender_.canSend();
    snapshot.language = words->localeName();
    snapshot.chatsLabel = words->chats();
    snapshot.messagesLabel = words->notifSectionMessages();
    snapshot.newMessageLabel = words->dmNewMessage();
    co_return snapshot;
}

// Completes the platform side's request with what the app knows, then lets a sender post it.
// Refusals that need no request come first: no user, then no address. Values found in the snapshot
// take the place of those in the request.
QCoro::Task<ShortcutSendResult> SystemShortcutsCoordinator::send(ShortcutSendRequest request) {
    const std::weak_ptr<bool> alive = alive_;
    // Held in this coroutine's frame, since the sender takes the texts by reference and needs them
    // until the answer is there.
    std::shared_ptr<AppLocalizations> words(inputs_.words ? inputs_.words() : wordsIn(std::nullopt));
    const std::optional<QString> user = inputs_.userId ? inputs_.userId() : std::nullopt;
    if (!user) {
        co_return ShortcutSendResult{false, words->siriSignInFirst()};
    }
    if (!sender_.canSend()) {
        co_return ShortcutSendResult{false, words->siriNotSent()};
    }
    // A copy, so a snapshot published during a wait can't change it midway. If there is none yet,
    // one is built for this send alone and not stored in last_.
    std::optional<ShortcutsSnapshot> snapshot = last_;
    if (!snapshot) {
        QCoro::Task<std::optional<ShortcutsSnapshot>> building = build();
        snapshot = co_await std::move(building);
        // From here on only locals may be used if the coordinator is gone; the texts are one of
        // them.
        if (alive.expired()) {
            co_return ShortcutSendResult{false, words->siriNotSent()};
        }
    }
    std::optional<ShortcutChat> found;
    if (snapshot) {
        for (const ShortcutChat& chat : snapshot->chats) {
            if (chat.id == request.chatId) {
                found = chat;
                break;
            }
        }
    }
    std::optional<QString> name;
    // Read from the current list and not from the snapshot, so a recent renaming already shows in
    // the result text.
    if (request.characterId && inputs_.characters) {
        for (const ShortcutCharacter& character : inputs_.characters()) {
            if (character.id == *request.characterId) {
                name = character.name;
                break;
            }
        }
    }
    // Stays unset when the chat isn't in the snapshot, for example beyond the 60 newest, so the
    // request's own list is kept. A chat that was found gives a list, even if empty.
    std::optional<QStringList> ids;
    if (found) {
        QStringList list;
        for (const ShortcutCharacter& character : found->characters) {
            list.append(character.id);
        }
        ids = list;
    }
    // A request with only "g1", a text and "c1" can thus gain the title "The Inn", the name
    // "Elara" and the character list "c2", and the sender can refuse it without posting.
    const ShortcutSendRequest completed =
        request.copyWith(name, ids, found ? std::optional(found->direct) : std::nullopt,
                         found ? std::optional(found->title) : std::nullopt);
    // The copy lives in this frame, so the send can finish even if the coordinator and its own
    // sender are destroyed during the wait.
    const ShortcutSender sender = sender_;
    QCoro::Task<ShortcutSendResult> sending = sender.send(completed, *words);
    const ShortcutSendResult result = co_await std::move(sending);
    co_return result;
}

}  // namespace zt

/*
 * Turns the loosely typed arguments of a shortcut into a message request, posts it and puts the
 * outcome into words for the user. fromArgs accepts or rejects the raw map, copyWith fills in
 * details learned later, and send does the rest. In send, a known chat membership can stop the
 * message before anything is posted; otherwise the server's status and its "code" field select the
 * answer. Failures that send handles come back as a result with a sentence, not as an exception.
 */
#include "core/services/shortcuts/shortcut_sender.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUuid>

#include "core/analytics/analytics.h"
#include "core/errors/auth_exceptions.h"
#include "l10n/app_localizations.h"

Q_LOGGING_CATEGORY(lcShortcuts, "zt.shortcuts")

namespace zt {

namespace {

using namespace Qt::Literals::StringLiterals;

// Missing, of another type and blank all count as absent, so callers need a single test. A number
// is not converted: a chat_id given as the integer 42 reads as none.
std::optional<QString> textAt(const engine::EncodableMap& args, const char* key) {
    const auto it = args.find(engine::EncodableValue(key));
    if (it == args.end()) {
        return std::nullopt;
    }
    const QString* text = it->second.getIf<QString>();
    if (text == nullptr || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text->trimmed();
}

// Ids in a list may come as strings or numbers, so 42 and "42" give the same text. A value of any
// other type gives an empty string, which still takes a place in the list.
QString textOf(const engine::EncodableValue& value) {
    if (const QString* text = value.getIf<QString>()) {
        return *text;
    }
    if (const auto integer = value.asInteger()) {
        return QString::number(*integer);
    }
    if (const double* real = value.getIf<double>()) {
        return QString::number(*real);
    }
    if (const bool* flag = value.getIf<bool>()) {
        return *flag ? u"true"_s : u"false"_s;
    }
    return {};
}

// Removes one slash at most: "api/" becomes "api", while "api//" becomes "api/".
QString trimOneSlash(QString address) {
    address = address.trimmed();
    if (address.endsWith(u'/')) {
        address.chop(1);
    }
    return address;
}

}  // namespace

std::optional<ShortcutSendRequest> ShortcutSendRequest::fromArgs(const engine::EncodableMap& args) {
    const std::optional<QString> chat = textAt(args, "chat_id");
    const std::optional<QString> text = textAt(args, "text");
    // The chat and the text are the only required arguments; without either there is no request at
    // all, while the other fields simply stay unset.
    if (!chat || !text) {
        return std::nullopt;
    }
    ShortcutSendRequest request;
    request.chatId = *chat;
    request.content = *text;
    request.characterId = textAt(args, "character_id");
    request.title = textAt(args, "title");
    request.characterName = textAt(args, "character_name");
    request.language = textAt(args, "language");
    // Left unset when missing or not a boolean, which differs from false: a caller can still tell
    // that the answer is open and supply it through copyWith. send reads unset as false.
    const auto direct = args.find(engine::EncodableValue("direct"));
    if (direct != args.end()) {
        if (const bool* flag = direct->second.getIf<bool>()) {
            request.direct = *flag;
        }
    }
    const auto characters = args.find(engine::EncodableValue("chat_characters"));
    if (characters != args.end()) {
        // Unset means that the members are not known. An empty list is stored as such, though send
        // treats both alike and skips its membership check.
        if (const engine::EncodableList* list = characters->second.getIf<engine::EncodableList>()) {
            QStringList ids;
            for (const engine::EncodableValue& id : *list) {
                ids.append(textOf(id));
            }
            request.chatCharacters = ids;
        }
    }
    return request;
}

// An argument of none keeps the current value, so this can set or replace a field but never clear
// one.
ShortcutSendRequest ShortcutSendRequest::copyWith(std::optional<QString> name,
                                                  std::optional<QStringList> characters,
                                                  std::optional<bool> isDirect,
                                                  std::optional<QString> chatTitle) const {
    ShortcutSendRequest copy = *this;
    if (name) {
        copy.characterName = std::move(name);
    }
    if (characters) {
        copy.chatCharacters = std::move(characters);
    }
    if (isDirect) {
        copy.direct = isDirect;
    }
    if (chatTitle) {
        copy.title = std::move(chatTitle);
    }
    return copy;
}

ShortcutSender::ShortcutSender(Post post, QString messagesAddress)
    : post_(std::move(post)), address_(std::move(messagesAddress)) {}

// A body that is not a JSON object, such as an HTML error page, gives none, and so does a "code"
// that is not a string.
std::optional<QString> ShortcutSender::code(const QString& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue value = document.object().value("code"_L1);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

// The request is taken by value, so it lives in the coroutine across the wait. The words are only
// referenced and are read after the reply, so the caller must keep them alive until the task ends.
QCoro::Task<ShortcutSendResult> ShortcutSender::send(ShortcutSendRequest request,
                                                     const AppLocalizations& words) const {
    if (!canSend() || !post_) {
        co_return ShortcutSendResult{false, words.siriNotSent()};
    }
    const bool direct = request.direct.value_or(false);
    // In a direct chat the character is dropped here, so every later step, from the membership
    // check to the message type, treats the message as sent without one.
    const std::optional<QString> character = direct ? std::nullopt : request.characterId;
    const QString title = request.title.value_or(QString());
    const QString characterName = request.characterName.value_or(QString());
    // Refuses locally only when the members are known: with members "a" and "b" and character "c"
    // nothing is posted. With no list or an empty one the message goes out and the server decides.
    if (character && request.chatCharacters && !request.chatCharacters->isEmpty() &&
        !request.chatCharacters->contains(*character)) {
        co_return ShortcutSendResult{false, words.siriNotInChat(characterName, title)};
    }
    // The type and the character id go together: "ic" is sent exactly when character_id is added
    // below, "ooc" when it is not.
    QJsonObject body{{"chat_id"_L1, request.chatId},
                     {"content"_L1, request.content},
                     {"message_type"_L1, character ? u"ic"_s : u"ooc"_s}};
    if (character) {
        body.insert("character_id"_L1, *character);
    }
    // A new id is made on each call, so sending the same request twice produces two different ids.
    body.insert("temp_message_id"_L1, QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString url = trimOneSlash(address_) + u"/messages"_s;
    HttpResponse answer;
    // Covers both the call of post_ and the wait for its reply, since either may throw. Being
    // signed out is caught first to get its own sentence; other standard exceptions are logged and
    // reported as not sent.
    try {
        QCoro::Task<HttpResponse> posting = post_(url, body);
        answer = co_await std::move(posting);
    } catch (const SignedOutException&) {
        co_return ShortcutSendResult{false, words.siriSignInFirst()};
    } catch (const std::exception& error) {
        qCWarning(lcShortcuts).noquote()
            << u"⚠️ Shortcuts: send failed: "_s + QString::fromUtf8(error.what());
        co_return ShortcutSendResult{false, words.siriNotSent()};
    }
    // Only these two statuses count as sent; any other, even another 2xx, goes on to the refusal
    // handling below.
    if (answer.statusCode == 200 || answer.statusCode == 201) {
        // The sentence names the character only if its name is known. A character without a name
        // is still posted and counted as one, but the user hears only the chat's title.
        const bool asCharacter = character.has_value() && !characterName.isEmpty();
        Analytics::shortcutMessageSent(character.has_value(), direct);
        co_return ShortcutSendResult{
            true, asCharacter ? words.siriSentAs(title, characterName) : words.siriSentTo(title)};
    }
    const std::optional<QString> refusal = code(answer.body);
    qCWarning(lcShortcuts).noquote() << u"⚠️ Shortcuts: send refused "_s +
                                            QString::number(answer.statusCode) + u' ' +
                                            refusal.value_or(u"none"_s);
    // An optional without a value equals none of these codes, so a reply with no readable code
    // falls through to the general answer at the end.
    if (refusal == u"too_long"_s) {
        co_return ShortcutSendResult{false, words.siriTooLong()};
    }
    if (refusal == u"not_friends"_s || refusal == u"not_member"_s) {
        co_return ShortcutSendResult{false, words.siriCantMessage()};
    }
    if (refusal == u"content_not_allowed"_s) {
        co_return ShortcutSendResult{false, words.siriNotAllowed()};
    }
    // The server's counterpart of the membership check above, for when the local list was missing
    // or out of date. The sentence needs the character's name, so without one the general answer
    // is used.
    if (refusal == u"character_not_in_chat"_s && !characterName.isEmpty()) {
        co_return ShortcutSendResult{false, words.siriNotInChat(characterName, title)};
    }
    co_return ShortcutSendResult{false, words.siriNotSent()};
}

}  // namespace zt

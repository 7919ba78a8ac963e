#pragma once
// Sending a short message to a chat from a system shortcut, without the app's window: the request
// as the platform side hands it over, and the sender that posts it to the messages interface and
// words the result for the platform to show.
//
//     ShortcutSender sender(post, messagesAddress);
//     ShortcutSendResult result = co_await sender.send(request, words);   // never throws

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/services/http_response.h"
#include "engine/encodable_value.h"

namespace zt {

class AppLocalizations;

struct ShortcutSendRequest {
    QString chatId;
    QString content;
    std::optional<QString> characterId;
    std::optional<QString> title;
    std::optional<bool> direct;
    std::optional<QString> characterName;
    std::optional<QStringList> chatCharacters;
    std::optional<QString> language;

    // "chat_id" and "text" must be texts that are not blank; the optional texts are taken trimmed
    // when not blank, "direct" only as a boolean, "chat_characters" as a list (each element as text).
    static std::optional<ShortcutSendRequest> fromArgs(const engine::EncodableMap& args);
    // Replaces only the values given.
    ShortcutSendRequest copyWith(std::optional<QString> characterName,
                                 std::optional<QStringList> chatCharacters, std::optional<bool> direct,
                                 std::optional<QString> title) const;

    bool operator==(const ShortcutSendRequest&) const = default;
};

struct ShortcutSendResult {
    bool ok = false;
    QString message;
    bool operator==(const ShortcutSendResult&) const = default;
};

class ShortcutSender {
public:
    using Post = std::function<QCoro::Task<HttpResponse>(QString url, QJsonObject body)>;

    ShortcutSender(Post post, QString messagesAddress);

    bool canSend() const { return !address_.trimmed().isEmpty(); }
    const QString& address() const { return address_; }

    // POST {address without one trailing "/"}/messages. Refusals and failures become the texts of
    // the catalogue; the signed-out failure asks to sign in first.
    QCoro::Task<ShortcutSendResult> send(ShortcutSendRequest request, const AppLocalizations& words) const;

    // The refusal code of an answer body: its "code" when the body is a JSON object with a text there.
    static std::optional<QString> code(const QString& body);

private:
    Post post_;
    QString address_;
};

}  // namespace zt

#pragma once
// Which chats the user pinned, read from one place, and the row wrapper that redraws only when its
// own chat's pinned state changes.
//
//     auto* row = new PinnedChat(chat.id, [](QWidget* parent, bool pinned) { return makeRow(parent, pinned);
//     });
//
// `chatPins()` follows the chat places service when it is registered; without it every reader sees
// no pins and is never told of a change. UI thread only.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "features/chat/domain/chat.h"

namespace zt {

class ChatPlacesService;

// A listenable map from chat id to its pin.
class ChatPinsSource : public QObject {
    Q_OBJECT

public:
    // Follows `places` (none: holds the empty map for ever).
    explicit ChatPinsSource(ChatPlacesService* places, QObject* parent = nullptr);
    QHash<QString, ChatPin> value() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<ChatPlacesService> places_;
};

// The source over the registered chat places service; the same source for every reader of one
// service.
ChatPinsSource& chatPins();
// The same over the given service (none: the empty source).
ChatPinsSource& chatPins(ChatPlacesService* places);

class PinnedChat : public QWidget {
    Q_OBJECT

public:
    using Builder = std::function<QWidget*(QWidget* parent, bool pinned)>;

    PinnedChat(QString chatId, Builder builder, ChatPinsSource& pins = chatPins(), QWidget* parent = nullptr);

    // Another chat or source: the pinned state is worked out again (the row rebuilt when it differs).
    void setChatId(const QString& chatId, ChatPinsSource& pins = chatPins());
    bool pinned() const { return pinned_; }
    // How many times the row was built.
    int builds() const { return builds_; }
    QWidget* row() const { return row_; }

private:
    void follow();
    void build();

    QString chatId_;
    Builder builder_;
    QPointer<ChatPinsSource> pins_;
    QMetaObject::Connection connection_;
    bool pinned_ = false;
    int builds_ = 0;
    QWidget* row_ = nullptr;
};

}  // namespace zt

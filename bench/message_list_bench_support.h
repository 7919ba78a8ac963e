#pragma once
// The message list as the chat screen has it, for the message list benchmarks: a window with the
// catalogue, the chat's motion, reading place and mover, and `count` messages of mixed length (one
// line, a few lines, long paragraphs, event lines) from three people.

#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/widgets/dressed_views.h"
#include "features/chat/domain/message.h"
#include "features/chat/presentation/bloc/messages_state.h"

namespace zt {
class ChatMotion;
class ListMover;
class MessageListView;
class ReadingPlace;
namespace async {
class Clock;
}
}  // namespace zt

namespace zt::bench {

QList<Message> mixedMessages(int from, int count);

struct ChatListWindow {
    // With `looks`, rows wear what their senders wear.
    explicit ChatListWindow(QSize size, std::optional<DressedLooks> looks = std::nullopt);
    ~ChatListWindow();
    QWidget window;
    std::unique_ptr<ChatMotion> motion;
    std::unique_ptr<ReadingPlace> place;
    std::unique_ptr<ListMover> mover;
    MessageListView* view = nullptr;
};

MessagesState stateOf(const QList<Message>& messages);

}  // namespace zt::bench

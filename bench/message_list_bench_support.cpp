/*
 * Builds what the message list benchmarks run on: made-up messages, a state holding them, and a
 * shown window with the list view inside. A message's contents follow from its index alone, so
 * ranges made by separate calls join up as if made by one.
 */
#include "bench/message_list_bench_support.h"

#include <QCoreApplication>

#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/reading_place.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"

namespace zt::bench {

QList<Message> mixedMessages(int from, int count) {
    static const QString words = QStringLiteral(
        "the caravan moves in a long patient line across the salt each wagon keeping to the ruts of the one "
        "in "
        "front while the guide turns in his saddle as if he expects to see the dog come out of the dark ");
    const QDateTime base = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    QList<Message> out;
    out.reserve(count);
    for (int i = from; i < from + count; ++i) {
        Message m;
        m.messageId = QStringLiteral("m%1").arg(i, 6, 10, QChar('0'));
        m.chatId = QStringLiteral("chat");
        const char* people[] = {"amy", "bob", "cy"};
        m.userId = QString::fromLatin1(people[i % 3]);
        m.username = m.userId;
        m.createdAt = base.addSecs(qint64(i) * 97);
        // Ten successive indexes give ten different kinds: four short texts, three medium, two
        // long and one event. Index 1 gives 7, an ooc text of 600 characters; index 7 gives 49 %
        // 10 = 9, an event with no content.
        const int kind = (i * 7) % 10;
        if (kind == 9) {
            m.messageType = MessageType::system;
            m.chatEvent = ChatEvent{};
            m.chatEvent->kind = ChatEventKind::memberJoined;
            m.chatEvent->targetName = m.userId;
        } else {
            m.messageType = kind < 6 ? MessageType::ic : MessageType::ooc;
            const int length = kind < 4 ? 40 : kind < 7 ? 160 : 600;
            // One copy of words is 197 characters, so four (788) are the fewest that cover the
            // longest cut.
            m.content = words.repeated(4).left(length);
        }
        out.append(m);
    }
    return out;
}

ChatListWindow::ChatListWindow(QSize size, std::optional<DressedLooks> looks)
    : motion(std::make_unique<ChatMotion>(async::defaultClock())),
      place(std::make_unique<ReadingPlace>()),
      mover(std::make_unique<ListMover>(*place)) {
    new LocalizationScope(u"en", &window);
    MessageListView::Config config;
    config.me = QStringLiteral("amy");
    config.chatOwnerId = QStringLiteral("bob");
    config.chatId = QStringLiteral("chat");
    config.motion = motion.get();
    config.place = place.get();
    config.mover = mover.get();
    config.looks = looks;
    view = new MessageListView(config, async::defaultClock(), &window);
    window.resize(size);
    view->resize(size);
    window.show();
    QCoreApplication::processEvents();
}

ChatListWindow::~ChatListWindow() {
    // The view was given raw pointers to motion, place and mover, so it goes before them. Left to
    // window, the last member destroyed, it would go after them.
    delete view;
}

MessagesState stateOf(const QList<Message>& messages) {
    MessagesState s;
    s.status = MessagesStatus::success;
    s.messages = messages;
    return s;
}

}  // namespace zt::bench

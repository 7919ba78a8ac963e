#pragma once
// The seeded world's The Long Road on the chat screen's message list, for the benchmarks of a dressed
// chat: the list view as the chat screen builds it, under the chat's own cosmetic clock scope (30
// steps a second from the window's display frames), in a window of `size` that is shown at once, with
// the chat's 540 rows as the stand-in seeds them. Dressed, the demo account wears what the stand-in
// gives it, and the lines of the chat's three other voices are spread over 48 members, each in a look
// of their own made from the app's catalogue (a border, a nameplate and a bubble each, an avatar effect
// on two in three), so every border, bubble, nameplate and effect of the catalogue is worn (those that
// do not draw ahead among them) and the chat holds more looks than the shared frame and sprite caches
// keep. Undressed, the same rows with nobody wearing anything.

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>
#include <set>

#include "features/chat/domain/message.h"

namespace zt {
class AppearanceService;
class ChatMotion;
class CosmeticClockScope;
class CosmeticsCatalog;
class HttpService;
class ListMover;
class MessageListView;
class ReadingPlace;
}  // namespace zt

namespace zt::bench {

struct LongRoadChat {
    LongRoadChat(QSize size, bool dressed);
    ~LongRoadChat();
    LongRoadChat(const LongRoadChat&) = delete;
    LongRoadChat& operator=(const LongRoadChat&) = delete;

    // Whether the catalogue and the seeded rows were read.
    bool complete() const;
    // Puts the list in the window and shows it.
    void show();

    QWidget window;
    CosmeticClockScope* scope = nullptr;
    MessageListView* view = nullptr;
    QList<Message> messages;
    // The distinct looks worn, and the worn borders and effects, bubbles and nameplates that do not
    // draw ahead.
    std::set<QString> looks;
    std::set<QString> stillAvatars;
    std::set<QString> stillBubbles;
    std::set<QString> stillPlates;

private:
    struct Services;
    void dress();
    void readRows();

    std::unique_ptr<Services> services_;
    std::unique_ptr<ChatMotion> motion_;
    std::unique_ptr<ReadingPlace> place_;
    std::unique_ptr<ListMover> mover_;
    QString owner_;
    QString title_;
    QSize size_;
};

// Runs the event loop for `ms`.
void spin(int ms);
// The app's own catalogue, as the build ships it (null when it cannot be read).
std::unique_ptr<CosmeticsCatalog> builtInCatalog();

}  // namespace zt::bench

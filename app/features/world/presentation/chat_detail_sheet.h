#pragma once
// Everything a visitor may see of a public chat before joining it, in a bottom sheet: picture, title,
// owner, tagline, threads, next session, facts, description, story and characters, and an action bar
// whose main button is the next step (Open, a spinner, Cancel Request, Full, Request to Join), with
// report and block beside it.
//
//     co_await ChatDetailSheet::show(this, {.chat = listing, .requested = pending, .canBlock = true,
//                                           .onRequestToJoin = …, .onCancelRequest = …, …});
//
// The sheet calls no World operation: its caller hands it the operations. It loads the chat's story,
// description and characters itself (the listing carries none of them); a failure of the characters
// only leaves the strip out. Report keeps the sheet open; Open, Cancel Request and block close it
// first and then run. Loads that end after the sheet closed change nothing. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/navigation/route.h"
#include "features/world/domain/discover_chat.h"
#include "features/world/presentation/world_characters.h"
#include "features/world/presentation/world_threads_line.h"

class QPushButton;
class QVBoxLayout;

namespace zt {

class ChatService;
class CharacterService;
class ContentFilterService;
class MediaService;
namespace async {
class Clock;
}

struct ChatDetailServices {
    ChatService* chats = nullptr;
    CharacterService* characters = nullptr;
    ContentFilterService* filter = nullptr;  // none: texts unmasked
    MediaService* media = nullptr;
    WorldThreadsLine::Loader threads;
    // Opens a thread of the chat (the threads line's Open).
    std::function<void(QWidget* context, QString chatId)> openThread;
    async::Clock* clock = nullptr;

    static ChatDetailServices fromLocator();
};

struct ChatDetailRequest {
    DiscoverChat chat;
    bool joining = false;
    bool requested = false;
    bool canBlock = false;
    std::function<QCoro::Task<bool>()> onRequestToJoin;
    std::function<void()> onCancelRequest;
    std::function<void()> onReport;
    std::function<void()> onBlock;
    std::function<void()> onOpen;  // only for members
};

class ChatDetailSheet : public QWidget {
    Q_OBJECT
public:
    enum class JoinAction { open, busy, cancelRequest, full, requestToJoin };

    ChatDetailSheet(ChatDetailRequest request, ChatDetailServices services, QWidget* parent = nullptr);
    ~ChatDetailSheet() override;

    // Completes when the sheet has closed.
    static QCoro::Task<void> show(QWidget* context, ChatDetailRequest request);
    static QCoro::Task<void> show(QWidget* context, ChatDetailRequest request, ChatDetailServices services);
    // How the sheet opens and is dragged.
    static BottomSheetOptions sheetOptions();

    // The main button's case, first that applies.
    static JoinAction joinActionOf(const ChatDetailRequest& request);

    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    const QString& story() const { return story_; }
    const QString& loadedDescription() const { return description_; }
    const QList<WorldCharacter>& characters() const { return characters_; }
    // The description shown: the loaded one, else the listing's (filtered).
    QString shownDescription() const;
    QPushButton* joinButton() const { return join_; }
    QPushButton* blockButton() const { return block_; }
    QPushButton* reportButton() const { return report_; }
    void retry();

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<void> load();
    void rebuild();
    void rebuildActions();
    QString filtered(const QString& text) const;
    void closeThen(const std::function<void()>& then);

    ChatDetailRequest request_;
    ChatDetailServices services_;
    bool loading_ = true;
    bool failed_ = false;
    QString story_;
    QString description_;
    QList<WorldCharacter> characters_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
    QVBoxLayout* body_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* actions_ = nullptr;
    QPushButton* join_ = nullptr;
    QPushButton* report_ = nullptr;
    QPushButton* block_ = nullptr;
    WorldThreadsLine* threads_ = nullptr;
    bool closing_ = false;
};

}  // namespace zt

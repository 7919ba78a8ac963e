#pragma once
// The channels panel: the main chat and each of its channels with its people count and the user's
// standing (the chat shown now, joined, asked for, open, private). A row opens a joined channel,
// joins an open one, asks to join a private one or withdraws the request; managers rename, change
// who can join, manage people, drag to reorder and delete; the owner creates channels (paid, one
// request id per channel for every retry). Leaving, deleting, adding and refreshing chats go through
// the chat list's state holder, so the chat list stays in step.
//
//     co_await showChannelsSheet(this, chat);                       // from the chat screen
//     co_await showChannelsSheet(this, chat, /*newChannel=*/true);  // starts the creation at once
//
// Every change is addressed to the main chat (a channel's parent, else the chat itself). After every
// wait the panel checks it is still open; requests that end after it closed change nothing. A
// realtime reload that ends before the first rows exist is dropped: only a load makes the main row.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include "core/models/websocket_response.h"
#include "features/chat/domain/channels.h"
#include "features/chat/domain/chat.h"
#include "features/chat/presentation/channels/channel_dialogs.h"
#include "features/chat_list/presentation/chat_list_context.h"
#include "libs/async/shared_result.h"

class QVBoxLayout;

namespace zt {

class ChatRolesStore;
class CreditsService;

// What the panel reads of the screen that opened it. The root installs the lookup; without it the
// panel reads an empty context (no chat list, no service).
struct ChannelsHost {
    static std::function<ChatListContext(const QWidget* context)>& lookup();
    static ChatListContext of(const QWidget* context);
};

// The panel's services beyond the host's; `fromLocator` fills the registered ones.
struct ChannelsPanelServices {
    ChatListContext host;
    ChatRolesStore* roles = nullptr;
    CreditsService* credits = nullptr;
    // The paywall: true when the user now has the cost.
    std::function<QCoro::Task<bool>(QWidget* context, qint64 cost)> paywall;
    // Opens a chat over the host screen.
    std::function<void(QWidget* host, const Chat& chat)> openChat;

    static ChannelsPanelServices fromLocator(ChatListContext host);
};

// Shows `content` over the screen of `context`: a dialog at most 520 × 640 in a wide window, else a
// bottom sheet with a drag handle at most 85 % of the window high. Completes when it closes.
async::SharedResult<QVariant> showChannelsSurface(QWidget* context, std::function<QWidget*()> content,
                                                  bool aboveKeyboard = false);

class ChannelsPanel : public QWidget {
    Q_OBJECT

public:
    ChannelsPanel(Chat chat, QWidget* hostContext, ChannelsPanelServices services, bool newChannel = false,
                  QWidget* parent = nullptr);
    ~ChannelsPanel() override;

    QString mainId() const;
    const std::optional<QList<ChannelSummary>>& rows() const { return rows_; }
    const QSet<QString>& busyIds() const { return busy_; }
    bool failed() const { return failed_; }
    bool creating() const { return creating_; }
    int price() const { return price_; }
    int maxChannels() const { return maxChannels_; }
    bool isOwner() const;
    bool managesChannels() const;
    // Which tool a row shows at its end.
    enum class Tool { none, menu, leave };
    Tool toolOf(const ChannelSummary& row) const;

    // What the rows' controls do (public so tests drive them as a tap would).
    QCoro::Task<void> load();
    QCoro::Task<void> reload();
    void tapRow(const QString& id);
    QCoro::Task<void> open(QString id);
    QCoro::Task<void> join(QString id);
    QCoro::Task<void> ask(QString id);
    QCoro::Task<void> cancelRequest(QString id);
    QCoro::Task<void> leave(QString id);
    QCoro::Task<void> remove(QString id);
    QCoro::Task<void> changeAccess(QString id);
    QCoro::Task<void> rename(QString id, std::optional<QString> typed = std::nullopt);
    QCoro::Task<void> people(QString id);
    // `to` counts the channel rows without the moved one.
    QCoro::Task<void> reorder(int from, int to);
    QCoro::Task<void> newChannel();
    QCoro::Task<void> create(ChannelDraft draft, bool isRetry = false);

    QSize sizeHint() const override;

Q_SIGNALS:
    // After every change of the rows or the list's state.
    void rebuilt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOpen() const;
    QString me() const;
    QList<Chat> listed() const;
    bool mainMature();
    QString mainTitle() const;
    std::optional<ChannelSummary> rowOf(const QString& id) const;
    void replace(const ChannelSummary& row);
    void refreshList();
    void closePanel();
    void goTo(const Chat& chat);
    void goToMainOrClose(bool popHost);
    static void popHostToFirst(const QPointer<QWidget>& host);
    QCoro::Task<int> mainPeople();
    void setRows(const ChannelListing& listing, int mainPeopleCount);
    void onResponse(const WebSocketResponsePtr& response);
    QCoro::Task<bool> pay(qint64 cost);
    QCoro::Task<void> askAgain(ChannelDraft draft, int newPrice);
    QCoro::Task<void> askAfterRefusal(ChannelDraft draft);
    QCoro::Task<void> busyStep(QString id, std::function<QCoro::Task<void>()> step);
    // Shows a row's failed request, after loading the list again when `stale`; nothing once closed.
    QCoro::Task<void> tellFailure(std::exception_ptr failure, bool stale);
    // Asks to join a private channel, or withdraws the request; the row shows it once the service agreed.
    QCoro::Task<void> setRequested(QString id, bool requested);
    void maybeAutoStart();

    void rebuild();
    QWidget* buildRow(const ChannelSummary& row, bool dragHandles);
    void startDrag(QWidget* row, int index, int pressY);
    void dragTo(int globalY);
    void endDrag();

    Chat chat_;
    QPointer<QWidget> host_;
    ChannelsPanelServices services_;
    bool newChannel_;
    bool autoStarted_ = false;
    bool closed_ = false;
    std::optional<QList<ChannelSummary>> rows_;
    bool failed_ = false;
    bool creating_ = false;
    QSet<QString> busy_;
    int price_ = ChannelListing::kDefaultCost;
    int maxChannels_ = ChannelListing::kDefaultMax;
    std::optional<bool> mainMature_;
    QMetaObject::Connection realtime_;

    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QList<QWidget*> channelRows_;
    QWidget* listHost_ = nullptr;
    struct Drag {
        QPointer<QWidget> row;
        int from = 0;
        int grabOffset = 0;
    };
    std::optional<Drag> drag_;
};

// Builds a ChannelsPanel for the chat with `context` as its host and shows it on the channels
// surface; completes when the panel closes. `services` default to the host's and the registered ones.
QCoro::Task<void> showChannelsSheet(QWidget* context, Chat chat, bool newChannel = false,
                                    std::optional<ChannelsPanelServices> services = std::nullopt);

}  // namespace zt

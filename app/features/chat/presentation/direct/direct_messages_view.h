#pragma once
// The direct-messages section of the chats tab: the visible direct chats (pinned first, then the
// service's order), a search by the other person's name, one painted DirectMessageRow per chat, the
// empty state that leads to friends, and the new-message sheet.
//
//     auto* view = new DirectMessagesView(PeopleServices::current(), &mutes, &places);
//
// A click opens the chat; a right click opens the row's menu (mark read, pin, mute, profile, remove);
// dragging a row toward the start far enough removes it from the list, and the row leaves only when
// the list changes. F5 refreshes. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat.h"
#include "features/friends/data/friends_models.h"
#include "features/friends/presentation/people_services.h"

class QPushButton;
class QStackedWidget;

namespace zt {

class AppLocalizations;
class ChatMuteService;
class ChatPlacesService;
class DressedRows;
class PaintedList;
class PaintedListModel;
class PeoplePictures;
class SearchField;

inline constexpr int kDirectMessageKind = 5310;

// The facts one row shows.
struct DirectMessageRowData : PaintedRowData {
    Chat chat;
    QString otherId;
    QString name;
    std::optional<QString> picture;
    QString preview;
    QString time;
    bool unread = false;
    bool muted = false;
    bool pinned = false;
    bool deleted = false;
};

// The preview of a row: "Message deleted", the text or the attachment's kind, after the character's
// name or "You: ".
QString directPreview(const Chat& chat, const QString& userId, const AppLocalizations& texts);
// A row's facts; its time is the last message's (else the chat's update) as a chat list row writes it.
DirectMessageRowData directRowOf(const Chat& chat, const QString& userId, bool muted, bool pinned,
                                 const QDateTime& now, const AppLocalizations& texts);

class DirectMessageKind : public PaintedRowDelegate {
public:
    static constexpr double kRemoveAt = 0.35;  // share of the width a drag must pass to remove

    // With `dressed`, the other person's avatar wears their border and effect and the card their
    // nameplate, drawn at the cosmetic clock of the scope above `list`.
    explicit DirectMessageKind(PeoplePictures* pictures, DressedRows* dressed = nullptr,
                               const QWidget* list = nullptr);
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return kHeight; }
    SwipeRange swipeRange(const PaintedRow&) const override { return {-2000, 0}; }
    QMargins overhang(const PaintedRow&, const PaintedRowLayout&) const override;

    static constexpr double kHeight = 84;

private:
    PeoplePictures* pictures_;
    DressedRows* dressed_;
    const QWidget* list_;
};

class DirectMessagesView : public QWidget {
    Q_OBJECT
public:
    DirectMessagesView(PeopleServices services, ChatMuteService* mutes, ChatPlacesService* places,
                       QWidget* parent = nullptr);
    ~DirectMessagesView() override;

    PaintedList* list() const { return list_; }
    PaintedListModel* model() const { return model_; }
    SearchField* search() const { return search_; }
    // 0 spinner, 1 empty state, 2 list.
    int shown() const;
    QWidget* emptyState() const { return empty_; }
    // "New Message": the section's floating button, over every state of the view.
    QPushButton* newMessageButton() const { return fab_; }
    void setQuery(const QString& query);
    // The chats listed now, in order.
    QList<Chat> items() const;
    QCoro::Task<void> remove(QString chatId);
    void openMenu(const QString& chatId, QPoint globalPos);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void rebuild();
    void rebuildEmpty();
    QCoro::Task<void> loadFriends();

    PeopleServices services_;
    QPointer<ChatMuteService> mutes_;
    QPointer<ChatPlacesService> places_;
    PeoplePictures* pictures_ = nullptr;
    DressedRows* dressed_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    SearchField* search_ = nullptr;
    PaintedList* list_ = nullptr;
    PaintedListModel* model_ = nullptr;
    QWidget* emptyHolder_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* fab_ = nullptr;
    QString query_;
    std::optional<bool> hasFriends_;  // none while the friends are asked for
};

// Opens the new-message sheet; completes when it closes.
QCoro::Task<void> showNewMessageSheet(QWidget* context, PeopleServices services);

}  // namespace zt

#pragma once
// The join requests of other people to the chats the user manages, as rows of the chats tab's painted
// list, below the archive entry: a header with the count, one card per request (who asks, for what —
// a channel and its chat while channels are on —, when, the message they wrote, Decline and Approve),
// the first three cards, then "Show all <n>".
//
//     auto* incoming = new IncomingJoinRequestsSection(service, [this] { refreshChats(); }, services, list);
//     incoming->install(*list);                                     // the row kind's delegate
//     leading.append(incoming->rows());                             // after the archive entry
//     connect(incoming, &IncomingJoinRequestsSection::changed, this, &Screen::reshow);
//     // a click on one of its rows:  incoming->click(key, part);
//
// - Follows the service: it shows the service's pending requests (newest first) and no row at all
//   without any.
// - One answer per request at a time (a second tap while one runs is ignored); its card shows a
//   progress circle meanwhile. Approving runs the approval flow (the place, a free chat slot, the
//   confirmation); declining says "Request declined"; a full chat says "That chat is now full", any
//   other failure "Something went wrong. Please try again.".
// - Rows keep their data objects until something they show changes, so the list keeps their layouts.
// Names, titles and messages are drawn as text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat_records.h"
#include "features/chat/presentation/settings/approve_join_request.h"

namespace zt {

class DressedRows;
class IncomingJoinRequestsService;
class PaintedList;
class PeoplePictures;

// When a request was made, by whole days before `now` (cut toward zero): "HH:mm" the same day, the
// weekday up to six days, else "MMM d".
QString incomingRequestWhen(const QDateTime& createdAt, const QDateTime& now, const QString& localeName);

struct IncomingRequestsServices {
    std::function<QDateTime()> now;  // default: the current time
    ApprovalServices approval;
    // Opens a person's profile (default: the user profile card).
    std::function<void(QWidget* context, QString name, std::optional<QString> picture, QString userId)>
        openProfile;
};

// One row of the section: its header, a card or the show-all button.
struct IncomingJoinRequestRowData : PaintedRowData {
    enum class Piece { header, card, showAll };
    Piece piece = Piece::card;
    QString label;  // header: the title; show all: the button's text
    int count = 0;  // header: the number of requests
    // A card:
    JoinRequest request;
    QString name;  // the requester, or "Unknown User"
    QString what;
    QString when;
    QString message;  // trimmed; empty: no bubble
    QString decline;
    QString approve;
    bool busy = false;
    bool last = false;  // the section's last row keeps room below it
};

// The card of one request and the section's other rows, as a row kind of the painted list.
struct IncomingJoinRequestCard {
    static constexpr int kKind = 46;  // after the chat list's kinds 40 to 45
    static constexpr int kProfilePart = 1;
    static constexpr int kDeclinePart = 2;
    static constexpr int kApprovePart = 3;
    static constexpr int kShowAllPart = 4;
    static QString keyFor(const QString& requestKey) {
        return QStringLiteral("incoming-join-request-") + requestKey;
    }
    static PaintedRow row(IncomingJoinRequestRowData data);
};

class IncomingJoinRequestCardKind : public PaintedRowDelegate {
public:
    static constexpr double kButtonHeight = 40;
    static constexpr double kButtonSpacing = 12;
    static constexpr double kRunSpacing = 10;

    // `dressed` dresses the avatars in their owners' looks (may be null: plain faces); `list` finds
    // the cosmetic clock the rows are drawn at.
    IncomingJoinRequestCardKind(PeoplePictures* pictures, DressedRows* dressed, const PaintedList* list);

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    QMargins overhang(const PaintedRow& row, const PaintedRowLayout& layout) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local) const override;
    bool selectable(const PaintedRow& row) const override;

    // Whether Decline and Approve share one line at `width` (else Approve goes below Decline).
    static bool buttonsSideBySide(const QString& decline, const QString& approve, double width);

private:
    PeoplePictures* pictures_;
    DressedRows* dressed_;
    const PaintedList* list_;
};

class IncomingJoinRequestsSection : public QObject {
    Q_OBJECT

public:
    static constexpr int kShownFirst = 3;
    static constexpr auto kHeaderKey = "incoming-join-requests";
    static constexpr auto kShowAllKey = "incoming-join-requests-show-all";

    // `context` is where the flows show their sheets and notices (the list); it owns the section.
    IncomingJoinRequestsSection(IncomingJoinRequestsService& service, std::function<void()> onApproved,
                                IncomingRequestsServices services = {}, QWidget* context = nullptr);
    ~IncomingJoinRequestsSection() override;

    // Sets the row kind's delegate on `list` (the section's pictures and looks).
    void install(PaintedList& list);

    // The rows now: none without requests, else the header, the cards and perhaps "Show all".
    const QList<PaintedRow>& rows() const { return rows_; }
    // The requests with a card now.
    QList<JoinRequest> shownRequests() const;
    bool showsAll() const { return showAll_; }
    const QSet<QString>& answering() const { return answering_; }
    // Whether `key` is one of the section's rows.
    bool owns(const QString& key) const;

    // A click on one of the section's rows (`part` as the kind answers); false for other rows.
    bool click(const QString& key, int part);
    void showAll();
    QCoro::Task<> answer(JoinRequest request, bool approve);

Q_SIGNALS:
    // The rows changed.
    void changed();

private:
    void rebuild();
    void repaint();

    QPointer<IncomingJoinRequestsService> service_;
    QPointer<PaintedList> list_;
    std::function<void()> onApproved_;
    IncomingRequestsServices services_;
    QPointer<QWidget> context_;
    bool showAll_ = false;
    QSet<QString> answering_;
    QList<PaintedRow> rows_;
    std::unique_ptr<PeoplePictures> pictures_;
    std::unique_ptr<DressedRows> dressed_;
};

}  // namespace zt

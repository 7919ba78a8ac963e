#pragma once
// The seats of a chat for its owner: the tile (how many are taken, a bar, what more would cost and
// the add button) and the add-seats sheet (how many to add, the price, the purchase).
//
//     auto* seats = new ChatSeatsTile(chat, taken, [this](const Chat& c) { take(c); }, services);
//     std::optional<SeatPurchaseResult> r = co_await AddSeatsSheet::show(this, chat, offer, onOffer, s);
//
// - The tile loads its offer when made, when given another chat, and when the chat's seat limit
//   changes to one it did not expect; a later load voids every earlier one (the load generation).
//   After a purchase it waits for the bought limit: an offer still below it is asked again once after
//   one second, and a second short answer is a load failure.
// - The sheet sells any number of seats (one cost per count) or the next pack (no seat count sent);
//   missing credits lead to the paywall (once per press for the service's report), a price conflict
//   reloads the offer (a reload without a next pack closes the sheet with the maximum notice), and any
//   other failure says "Couldn't add seats. Please try again." with the sheet still open.
// Answers that arrive after the tile or the sheet went away are dropped. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/chat_service_types.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_records.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace zt::async {
class Clock;
}

namespace zt {

class ChatRepository;
class CreditsService;
class ProgressSpinner;
class RepeatStepperButton;

struct ChatSeatsServices {
    ChatRepository* repository = nullptr;
    CreditsService* credits = nullptr;
    async::Clock* clock = nullptr;  // default: the default clock
    // The paywall for a cost; default: the insufficient-credits dialog.
    std::function<QCoro::Task<bool>(QWidget* context, qint64 cost)> paywall;
};

// The sheet's amounts for an offer and a chosen count.
struct SeatAmounts {
    int added = 0;    // seats the confirm button adds
    int cost = 0;     // their total price
    int perSeat = 0;  // shown only above 1; 0 when the seats do not all cost the same

    static SeatAmounts of(const SeatOffer& offer, int count);
};

class ChatSeatsTile : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kRecheckMs = 1000;

    ChatSeatsTile(Chat chat, int taken, std::function<void(const Chat&)> onChatUpdated,
                  ChatSeatsServices services, QWidget* parent = nullptr);

    // Another chat loads again; a seat limit other than the expected one loads again.
    void setChat(const Chat& chat, int taken);
    const std::optional<SeatOffer>& offer() const { return offer_; }
    bool failed() const { return failed_; }
    int loads() const { return generation_; }
    QPushButton* addButton() const { return add_; }
    QString takenText() const;
    QString actionText() const;

    QCoro::Task<> load(std::optional<int> forCap = std::nullopt);
    QCoro::Task<> addSeats();

private:
    void refresh();

    Chat chat_;
    int taken_;
    std::function<void(const Chat&)> onChatUpdated_;
    ChatSeatsServices services_;
    std::optional<SeatOffer> offer_;
    bool failed_ = false;
    int generation_ = 0;
    int expected_ = 0;

    QLabel* taken_label_ = nullptr;
    QLabel* count_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* retry_ = nullptr;
    QWidget* action_ = nullptr;
};

class AddSeatsSheet : public QWidget {
    Q_OBJECT

public:
    AddSeatsSheet(Chat chat, SeatOffer offer, std::function<void(const SeatOffer&)> onOffer,
                  ChatSeatsServices services, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<SeatPurchaseResult>> show(QWidget* context, Chat chat, SeatOffer offer,
                                                               std::function<void(const SeatOffer&)> onOffer,
                                                               ChatSeatsServices services);

    const SeatOffer& offer() const { return offer_; }
    int count() const { return count_; }
    SeatAmounts amounts() const { return SeatAmounts::of(offer_, count_); }
    bool busy() const { return busy_; }
    bool showsStepper() const;
    QString confirmText() const;
    QString perSeatText() const;  // empty when hidden
    void fewer();
    void more();
    QCoro::Task<> buy(bool isRetry = false);

private:
    void rebuild();
    void finish(std::optional<SeatPurchaseResult> result);
    QCoro::Task<> priceChanged();
    QCoro::Task<> refreshBalance();

    Chat chat_;
    SeatOffer offer_;
    std::function<void(const SeatOffer&)> onOffer_;
    ChatSeatsServices services_;
    std::shared_ptr<std::optional<SeatPurchaseResult>> outcome_;
    std::optional<qint64> balance_;
    int count_ = 1;
    bool busy_ = false;
    bool closed_ = false;

    QLabel* body_ = nullptr;
    QLabel* now_ = nullptr;
    QLabel* after_ = nullptr;
    QWidget* stepper_ = nullptr;
    QLabel* added_ = nullptr;
    RepeatStepperButton* fewer_ = nullptr;
    RepeatStepperButton* more_ = nullptr;
    QWidget* perSeat_ = nullptr;
    QLabel* perSeatLabel_ = nullptr;
    QWidget* balanceRow_ = nullptr;
    QLabel* balanceLabel_ = nullptr;
    QPushButton* confirm_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace zt

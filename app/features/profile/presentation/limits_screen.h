#pragma once
// Slots & limits: how many of the paid-for creation slots the user uses (chats, characters, stickers
// and emojis), each with the way to buy more. The three reports are read together and shown only
// when all three arrived ("Couldn't load your limits." with "Retry" otherwise); F5 reads them again.
// A purchase shows its new limit at once; the report read after it replaces that only when it has
// caught up (a limit at least the purchase's).

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <memory>
#include <optional>

#include "core/purchases/slot_gate.h"

class QVBoxLayout;

namespace zt {

class RefreshableColumn;
class SlotCard;

struct LimitsServices {
    SlotQuery readChats, readCharacters, readEmojis;
    SlotPurchase buyChats, buyCharacters, buyEmojis;
    // The commerce offer (the sheet, or the maximum notice); empty: offerSlotPurchase.
    std::function<QCoro::Task<std::optional<SlotPurchaseResult>>(
        QWidget* context, SlotCopy copy, SlotInfo info, SlotQuery read, SlotPurchase buy)>
        offer;

    // ChatRepository, CharacterRepository and EmojiService of the locator.
    static LimitsServices fromLocator();
};

class LimitsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxWidth = 720;
    enum class Row { chats, characters, emojis };

    explicit LimitsScreen(LimitsServices services, QWidget* parent = nullptr);
    ~LimitsScreen() override;
    static QCoro::Task<void> open(QWidget* context);

    // Reads the three reports again (the spinner while it runs).
    QCoro::Task<void> load();
    QCoro::Task<void> add(Row row);

    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    const std::optional<SlotInfo>& info(Row row) const;
    // The card of a row while the list shows.
    SlotCard* card(Row row) const;

private:
    void rebuild();
    std::optional<SlotInfo>& slot(Row row);

    LimitsServices services_;
    std::optional<SlotInfo> chats_, characters_, emojis_;
    bool loading_ = true;
    bool failed_ = false;
    QWidget* host_ = nullptr;
    QWidget* content_ = nullptr;
    SlotCard* cards_[3] = {nullptr, nullptr, nullptr};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt

// The channels panel's paid creation of a channel: the cap, the new-channel dialog, the balance
// against the price, one idempotent request per channel (the same request id on every retry), and
// the way back from each refusal with what the user typed kept.

#include "core/analytics/analytics.h"
#include "core/services/chat_service.h"
#include "core/services/credits_service.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channels_sheet.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Leaves one row out of the count, so 5 rows give 4 channels. Rows not loaded yet count as 0.
int channelCount(const std::optional<QList<ChannelSummary>>& rows) {
    return rows ? int(rows->size()) - 1 : 0;
}

}  // namespace

// With no rows loaded the limit check is skipped, and a full list shows up later as the conflict
// refusal in create(). The panel may be destroyed or closed while the dialog is up, so both are
// checked before the draft is used.
QCoro::Task<void> ChannelsPanel::newChannel() {
    const QPointer<ChannelsPanel> self(this);
    if (rows_ && channelCount(rows_) >= maxChannels_) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).channelLimitReached(maxChannels_));
        co_return;
    }
    QCoro::Task<std::optional<ChannelDraft>> asking = askNewChannel(this, price_, mainMature());
    const std::optional<ChannelDraft> draft = co_await std::move(asking);
    if (!draft || !self || !isOpen()) {
        co_return;
    }
    QCoro::Task<void> creating = create(*draft);
    co_await std::move(creating);
}

// `isRetry` only keeps a second insufficientCredits refusal from opening the paywall again after
// the request; the balance check before the request runs on a retry too.
QCoro::Task<void> ChannelsPanel::create(ChannelDraft draft, bool isRetry) {
    const QPointer<ChannelsPanel> self(this);
    if (creating_) {
        co_return;
    }
    // A local copy, because the success path uses it after the request, when the panel may be
    // gone.
    CreditsService* credits = services_.credits;
    // Without a balance to read the service decides (a 402 leads to the paywall).
    std::optional<qint64> balance;
    if (draft.cost >= 1 && credits) {
        balance = co_await credits->getBalance();
    } else if (draft.cost < 1) {
        // Makes the comparison below pass without reading a balance: for cost 0, 0 < 0 is false
        // and no paywall opens.
        balance = 0;
    }
    if (!self || !isOpen()) {
        co_return;
    }
    // A balance of 20 against a cost of 30 asks for payment; 30 against 30 goes straight on, and
    // so does an unknown balance.
    if (balance && *balance < draft.cost) {
        const bool enough = co_await pay(draft.cost);
        if (!enough || !self || !isOpen()) {
            co_return;
        }
    }
    // Each branch below that opens another dialog or calls create() again must clear this first,
    // since create() returns at once while it is set. The other branches leave it to the block at
    // the end.
    creating_ = true;
    rebuild();
    // C++ allows no co_await inside a catch handler, so the outcome is noted here and dealt with
    // after the try block.
    std::optional<ChannelException> refused;
    bool failed = false;
    try {
        if (!services_.host.chatService) {
            throw std::runtime_error("No chat service");
        }
        QCoro::Task<QJsonObject> sending = services_.host.chatService->createChannel(
            mainId(), draft.name, draft.access, draft.cost, draft.mature, draft.requestId);
        co_await std::move(sending);
    } catch (const ChannelException& e) {
        refused = e;
    } catch (...) {
        failed = true;
    }
    if (!refused && !failed) {
        if (credits) {
            // Forgotten and read again, not waited for.
            credits->setBalance(std::nullopt);
            // The pointer is passed as an argument, not captured: the lambda object dies with this
            // statement, while the coroutine keeps its own copy of the parameter.
            async::detach([](CreditsService* c) -> QCoro::Task<void> { co_await c->getBalance(); }(credits),
                          u"ChannelCreditsRefresh"_s);
        }
        Analytics::channelCreated();
        if (self && isOpen()) {
            co_await load();
            if (self && isOpen()) {
                refreshList();
            }
        }
    } else if (!self || !isOpen()) {
        // The success branch above still refreshes the credits without a panel, but a refusal has
        // nowhere to be shown. From here on the branches may use `this` until their next wait.
        co_return;
    } else if (failed) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).somethingWentWrong());
    } else if (refused->kind() == ChannelErrorKind::insufficientCredits && !isRetry) {
        creating_ = false;
        rebuild();
        const bool enough = co_await pay(draft.cost);
        if (enough && self && isOpen()) {
            QCoro::Task<void> retry = create(draft, true);
            co_await std::move(retry);
        }
    } else if (refused->kind() == ChannelErrorKind::priceChanged && refused->newPrice()) {
        // Cleared before asking, or the create() at the end of askAgain() would do nothing.
        creating_ = false;
        rebuild();
        const int newPrice = *refused->newPrice();
        if (newPrice != 0) {
            QCoro::Task<void> again = askAgain(draft, newPrice);
            co_await std::move(again);
        } else {
            // Free now: created at once, without asking.
            price_ = 0;
            QCoro::Task<void> again = create(draft.at(0));
            co_await std::move(again);
        }
    } else if (refused->kind() == ChannelErrorKind::conflict) {
        // The reload tells the two meanings of a conflict apart: if the fresh rows reach the
        // limit, the limit is named, otherwise the general error is shown.
        co_await load();
        if (self && isOpen()) {
            const AppLocalizations& texts = AppLocalizations::of(this);
            showTopErrorSnackBar(this, channelCount(rows_) >= maxChannels_
                                           ? texts.channelLimitReached(maxChannels_)
                                           : texts.somethingWentWrong());
        }
    } else if (refused->refusal()) {
        creating_ = false;
        rebuild();
        const ContentRefusal refusal = *refused->refusal();
        QCoro::Task<bool> explained = showListingRefusalDialog(this, refusal, false, true, true, false);
        co_await std::move(explained);
        if (self && isOpen()) {
            QCoro::Task<void> again = askAfterRefusal(draft);
            co_await std::move(again);
        }
    } else {
        showChannelError(this, *refused);
    }
    if (self && isOpen() && creating_) {
        creating_ = false;
        rebuild();
    }
}

// Passes on the paywall's answer, or false when there is none. It touches no member after the
// wait, so the callers do the check that the panel still exists.
QCoro::Task<bool> ChannelsPanel::pay(qint64 cost) {
    if (!services_.paywall) {
        co_return false;
    }
    QCoro::Task<bool> asking = services_.paywall(this, cost);
    const bool enough = co_await std::move(asking);
    co_return enough;
}

// Keeps the new price for later dialogs too. The draft's old cost is not reused: the dialog writes
// the price it was given into the new draft, so a draft of 10 reopened at 15 is sent with 15.
QCoro::Task<void> ChannelsPanel::askAgain(ChannelDraft draft, int newPrice) {
    const QPointer<ChannelsPanel> self(this);
    price_ = newPrice;
    QCoro::Task<std::optional<ChannelDraft>> asking =
        askNewChannel(this, newPrice, mainMature(), draft, true);
    const std::optional<ChannelDraft> again = co_await std::move(asking);
    if (again && self && isOpen()) {
        QCoro::Task<void> creating = create(*again);
        co_await std::move(creating);
    }
}

// Reopens the dialog with the refused draft filled in and the panel's current price, without the
// price-changed note.
QCoro::Task<void> ChannelsPanel::askAfterRefusal(ChannelDraft draft) {
    const QPointer<ChannelsPanel> self(this);
    QCoro::Task<std::optional<ChannelDraft>> asking = askNewChannel(this, price_, mainMature(), draft, false);
    const std::optional<ChannelDraft> again = co_await std::move(asking);
    if (again && self && isOpen()) {
        QCoro::Task<void> creating = create(*again);
        co_await std::move(creating);
    }
}

}  // namespace zt

/*
 * Turns a store's age answer into one of three signals (none, under 18, adult), stores it in the
 * preferences and passes it to the content filter. The service gets signals from its source in two
 * ways: a silent read that is spaced out in time, and a question to the user at a suitable moment.
 * Both end in the same recording step, which ignores an answer of none, so an earlier result stays
 * in force. Work that resumes after a wait first checks a shared alive flag, because the service
 * may have been destroyed meanwhile.
 */
#include "core/age_signals/age_signals_service.h"

#include "core/content_filter/content_filter_service.h"
#include "engine/method_channel.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// An integer bound: none for an absent or null entry; false when present but not an integer.
bool readBound(const engine::EncodableMap& map, const char* key, std::optional<qint64>& bound) {
    const engine::EncodableValue* value = engine::findValue(map, QString::fromLatin1(key));
    if (!value || value->isNull()) {
        bound.reset();
        return true;
    }
    // The channel's integers come in two widths, so both are accepted and widened to 64 bits; text
    // or a floating-point number falls through to false.
    if (const auto* small = value->getIf<int32_t>()) {
        bound = *small;
        return true;
    }
    if (const auto* large = value->getIf<int64_t>()) {
        bound = *large;
        return true;
    }
    return false;
}

}  // namespace

AgeSignalsPlatform::~AgeSignalsPlatform() = default;

// The default for a source that has no silent read.
QCoro::Task<StoreAgeSignal> AgeSignalsPlatform::read() {
    co_return StoreAgeSignal::none;
}

std::unique_ptr<AgeSignalsPlatform> AgeSignalsPlatform::forThisDevice() {
    return std::make_unique<NoAgeSignals>();
}

QCoro::Task<bool> NoAgeSignals::applies() {
    co_return false;
}

QCoro::Task<StoreAgeSignal> NoAgeSignals::ask() {
    co_return StoreAgeSignal::none;
}

ChannelAgeSignals::ChannelAgeSignals(engine::BinaryMessenger* messenger, bool asksUser)
    : messenger_(messenger), asksUser_(asksUser) {}

// Anything malformed gives none: an answer that is no map, a bound that is no integer, or a shared
// entry that is missing, false or not a bool. The range is then judged by one of two rule sets,
// chosen by asksUser. A range of 13 to 17 is under 18 in both, while 16 to 18 is under 18 only
// when asksUser is set.
StoreAgeSignal ChannelAgeSignals::signalFrom(const engine::EncodableValue& answer, bool asksUser) {
    const auto* map = answer.getIf<engine::EncodableMap>();
    if (!map) {
        return StoreAgeSignal::none;
    }
    const engine::EncodableValue* sharedValue = engine::findValue(*map, QStringLiteral("shared"));
    const bool* sharedFlag = sharedValue ? sharedValue->getIf<bool>() : nullptr;
    const bool shared = sharedFlag && *sharedFlag;
    std::optional<qint64> lower;
    std::optional<qint64> upper;
    if (!readBound(*map, "lower", lower) || !readBound(*map, "upper", upper)) {
        return StoreAgeSignal::none;
    }
    if (!shared) {
        return StoreAgeSignal::none;
    }
    if (asksUser) {
        // Here a shared answer without a lower bound already counts as under 18, whatever the
        // upper bound says; the other rule set gives none for it.
        if (!lower) {
            return StoreAgeSignal::under18;
        }
        if (*lower >= 18) {
            return StoreAgeSignal::adult;
        }
        // A lower bound under 18 with an open end, such as 16 and up, could be a minor or an
        // adult, so it decides nothing.
        if (!upper) {
            return StoreAgeSignal::none;
        }
        return *upper <= 18 ? StoreAgeSignal::under18 : StoreAgeSignal::none;
    }
    if (!lower) {
        return StoreAgeSignal::none;
    }
    if (*lower >= 18) {
        return StoreAgeSignal::adult;
    }
    if (!upper) {
        return StoreAgeSignal::none;
    }
    return *upper <= 17 ? StoreAgeSignal::under18 : StoreAgeSignal::none;
}

// The method name is taken by value because the coroutine suspends and a reference could outlive
// its string. An error reply or an unimplemented method gives none, just like an absent messenger.
QCoro::Task<StoreAgeSignal> ChannelAgeSignals::call(QString method) {
    if (!messenger_) {
        co_return StoreAgeSignal::none;
    }
    const engine::MethodChannel channel(messenger_, kChannel);
    const engine::MethodResponse response = co_await channel.invoke(method);
    if (response.kind != engine::MethodResponse::Kind::Success) {
        co_return StoreAgeSignal::none;
    }
    co_return signalFrom(response.value, asksUser_);
}

QCoro::Task<bool> ChannelAgeSignals::applies() {
    // A build that wires this source has the store behind it; a store without a signal answers none.
    co_return messenger_ != nullptr;
}

QCoro::Task<StoreAgeSignal> ChannelAgeSignals::ask() {
    return call(QStringLiteral("ask"));
}

QCoro::Task<StoreAgeSignal> ChannelAgeSignals::read() {
    return call(QStringLiteral("read"));
}

// ---- AgeSignalsService ----

AgeSignalsService::AgeSignalsService(prefs::Preferences& preferences, ContentFilterService& filter,
                                     std::unique_ptr<AgeSignalsPlatform> source, async::Clock& clock,
                                     Test canAsk)
    : preferences_(preferences),
      filter_(filter),
      source_(source ? std::move(source) : std::make_unique<NoAgeSignals>()),
      clock_(clock),
      canAsk_(std::move(canAsk)) {}

// Coroutines still waiting hold their own share of the flag, so they can read it after the service
// is gone and leave its members alone.
AgeSignalsService::~AgeSignalsService() {
    *alive_ = false;
}

// Brings a stored under-18 result back into the filter without contacting the store; a missing or
// adult entry leaves the filter untouched.
void AgeSignalsService::init() {
    if (preferences_.getBool(kUnder18Key).value_or(false)) {
        filter_.restoreStoreUnder18();
    }
}

QCoro::Task<void> AgeSignalsService::record(StoreAgeSignal signal) {
    if (signal == StoreAgeSignal::none) {
        co_return;
    }
    const bool under18 = signal == StoreAgeSignal::under18;
    // The answer is stored before the filter is awaited, so if the filter throws, the next init
    // still finds the result.
    preferences_.setInt(kAnsweredAtKey, clock_.nowMs());
    preferences_.setBool(kUnder18Key, under18);
    co_await filter_.setStoreUnder18(under18);
}

// The silent path. It needs a source that both reaches the store and reads without asking, and it
// gives up quietly on a failure or a timeout.
QCoro::Task<void> AgeSignalsService::refresh() {
    if (!source_->reachesStore() || !source_->readsSilently()) {
        co_return;
    }
    const qint64 now = clock_.nowMs();
    // A read never tried counts as tried at time 0, so the whole clock value is compared with the
    // interval.
    if (now - preferences_.getInt(kReadTriedAtKey).value_or(0) < kReadEveryMs) {
        co_return;
    }
    // Noted before the read starts, so a read that fails or times out also uses up the interval
    // instead of being repeated at the next call.
    preferences_.setInt(kReadTriedAtKey, now);
    const std::shared_ptr<bool> alive = alive_;
    // The read, or `none` after 15 s.
    auto settled = std::make_shared<async::Completer<StoreAgeSignal>>();
    std::unique_ptr<async::Timer> limit = clock_.createTimer([settled] {
        if (!settled->isCompleted()) {
            settled->complete(StoreAgeSignal::none);
        }
    });
    limit->startSingleShot(kReadLimitMs);
    // The read runs detached so that the timeout can end the wait while the store is still silent.
    // Source and completer are passed as parameters, not captured, because parameters are kept in
    // the coroutine's frame while the temporary lambda is gone after this statement.
    async::detach(
        [](AgeSignalsPlatform* source,
           std::shared_ptr<async::Completer<StoreAgeSignal>> done) -> QCoro::Task<void> {
            StoreAgeSignal signal = StoreAgeSignal::none;
            try {
                signal = co_await source->read();
            } catch (const std::exception&) {
                signal = StoreAgeSignal::none;
            }
            if (!done->isCompleted()) {
                done->complete(signal);
            }
        }(source_.get(), settled),
        QStringLiteral("AgeSignals"));
    const async::SharedResult<StoreAgeSignal> answer = settled->result();
    const StoreAgeSignal signal = co_await answer;
    if (!*alive) {
        co_return;
    }
    try {
        co_await record(signal);
    } catch (const std::exception&) {
        // Swallowed: the signal is kept on the device and told at the next change.
    }
}

// The path that may show a question. The busy flag turns away a second call while one is waiting,
// so two questions cannot overlap.
QCoro::Task<void> AgeSignalsService::moment() {
    if (!source_->reachesStore() || busy_ || !canAsk()) {
        co_return;
    }
    busy_ = true;
    const std::shared_ptr<bool> alive = alive_;
    try {
        co_await momentSteps();
    } catch (...) {
        // Swallowed: a store that fails gives no signal.
    }
    // Reached after a failure too, so one failing store call does not block later moments.
    if (*alive) {
        busy_ = false;
    }
}

QCoro::Task<void> AgeSignalsService::momentSteps() {
    // A stored time means the first question was already put, and only the repeat rules apply from
    // then on.
    if (preferences_.getInt(kAskedAtKey).has_value()) {
        co_await askAgainIfDue();
        co_return;
    }
    if (notApplicable_) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const bool applies = co_await source_->applies();
    if (!*alive) {
        co_return;
    }
    if (!applies) {
        // Kept in memory only, so the source is asked about this again after a restart.
        notApplicable_ = true;
        co_return;
    }
    // Checked a second time because the wait above may have lasted long enough for the moment to
    // pass; nothing is stored yet, so a later moment can still ask.
    if (!canAsk()) {
        co_return;
    }
    // Written before the question, so a question that fails or is cut off still counts as asked
    // and does not come up again as the first one.
    preferences_.setInt(kAskedAtKey, clock_.nowMs());
    const StoreAgeSignal signal = co_await source_->ask();
    if (*alive) {
        co_await record(signal);
    }
}

// Repeats the question only for a stored under-18 result whose answer is at least kAskAgainMs old,
// since that user may have turned 18. An adult result is never asked again, and a source that
// reads silently leaves updates to refresh.
QCoro::Task<void> AgeSignalsService::askAgainIfDue() {
    if (source_->readsSilently()) {
        co_return;
    }
    if (!preferences_.getBool(kUnder18Key).value_or(false)) {
        co_return;
    }
    if (clock_.nowMs() - preferences_.getInt(kAnsweredAtKey).value_or(0) < kAskAgainMs) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const StoreAgeSignal signal = co_await source_->ask();
    if (*alive) {
        co_await record(signal);
    }
}

}  // namespace zt

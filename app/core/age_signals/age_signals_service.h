#pragma once
// The app store's age signal about the person using the device (adult, under 18, or nothing), handed
// to the content filter: an under-18 signal forces the filter on.
//
//     auto ages = std::make_shared<AgeSignalsService>(prefs, filter, AgeSignalsPlatform::forThisDevice(),
//                                                     clock, [] { return false; });
//     ages->init();                                   // restores a stored under-18 signal
//     ages->setMomentHook([] { return calm(); });     // when the store's question may be asked
//     co_await ages->refresh();                       // after sign-in and on every return to the front
//     co_await ages->moment();                        // the rating prompt's other moment
//
// Where the store gives its signal silently (read mode) it is read at most once a day; where it must
// ask the person (ask mode) it is asked once at a calm moment, and again 30 days after an under-18
// answer. This system has no store signal: `forThisDevice` gives `NoAgeSignals`, so `refresh` and
// `moment` do nothing and `init` only restores an under-18 flag already on the device. Failures and
// time-outs are `none`, which records nothing; nothing is ever shown. The stored keys are
// device-wide and survive sign-out. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}
namespace zt::engine {
class BinaryMessenger;
class EncodableValue;
}  // namespace zt::engine

namespace zt {

class ContentFilterService;

enum class StoreAgeSignal { none, under18, adult };

// The source of the store's signal.
class AgeSignalsPlatform {
public:
    virtual ~AgeSignalsPlatform();
    // Whether the store offers a signal here.
    virtual QCoro::Task<bool> applies() = 0;
    // The person's answer (ask mode) or the store's signal.
    virtual QCoro::Task<StoreAgeSignal> ask() = 0;
    // Whether there is a store behind the source at all.
    virtual bool reachesStore() const { return true; }
    // The silent read; only a read-mode source has one.
    virtual bool readsSilently() const { return false; }
    virtual QCoro::Task<StoreAgeSignal> read();
    // This device's source: none here.
    static std::unique_ptr<AgeSignalsPlatform> forThisDevice();
};

class NoAgeSignals final : public AgeSignalsPlatform {
public:
    QCoro::Task<bool> applies() override;
    QCoro::Task<StoreAgeSignal> ask() override;
    bool reachesStore() const override { return false; }
};

// The mobile builds' store over "com.zantu.zantu_app/age_signals" ("read" and "ask", each answering
// {"shared", "lower", "upper"}). `asksUser`: the store's signal needs the person's answer (ask mode).
class ChannelAgeSignals final : public AgeSignalsPlatform {
public:
    static inline const QString kChannel = QStringLiteral("com.zantu.zantu_app/age_signals");

    ChannelAgeSignals(engine::BinaryMessenger* messenger, bool asksUser);

    // The signal an answer stands for in either mode; anything unreadable is `none`.
    static StoreAgeSignal signalFrom(const engine::EncodableValue& answer, bool asksUser);

    // Whether the channel can be reached at all.
    QCoro::Task<bool> applies() override;
    QCoro::Task<StoreAgeSignal> ask() override;
    bool readsSilently() const override { return !asksUser_; }
    QCoro::Task<StoreAgeSignal> read() override;
    bool asksUser() const { return asksUser_; }

private:
    QCoro::Task<StoreAgeSignal> call(QString method);

    engine::BinaryMessenger* messenger_;
    bool asksUser_;
};

class AgeSignalsService {
public:
    using Test = std::function<bool()>;

    static inline const QString kUnder18Key = QStringLiteral("age_signals.under18");
    static inline const QString kReadTriedAtKey = QStringLiteral("age_signals.read_tried_at");
    static inline const QString kAskedAtKey = QStringLiteral("age_signals.asked_at");
    static inline const QString kAnsweredAtKey = QStringLiteral("age_signals.answered_at");
    static constexpr qint64 kReadEveryMs = 86'400'000;
    static constexpr qint64 kAskAgainMs = 2'592'000'000;
    static constexpr qint64 kReadLimitMs = 15'000;

    // `canAsk`: whether the store's question may be asked now (none: never).
    AgeSignalsService(prefs::Preferences& preferences, ContentFilterService& filter,
                      std::unique_ptr<AgeSignalsPlatform> source, async::Clock& clock, Test canAsk = {});
    ~AgeSignalsService();

    void init();
    QCoro::Task<void> refresh();
    QCoro::Task<void> moment();
    void setMomentHook(Test canAsk) { canAsk_ = std::move(canAsk); }

    bool busy() const { return busy_; }
    bool notApplicable() const { return notApplicable_; }

private:
    QCoro::Task<void> momentSteps();
    QCoro::Task<void> askAgainIfDue();
    QCoro::Task<void> record(StoreAgeSignal signal);
    bool canAsk() const { return canAsk_ && canAsk_(); }

    prefs::Preferences& preferences_;
    ContentFilterService& filter_;
    std::unique_ptr<AgeSignalsPlatform> source_;
    async::Clock& clock_;
    Test canAsk_;
    bool busy_ = false;
    bool notApplicable_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt

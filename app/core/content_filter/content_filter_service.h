#pragma once
// The content filter of the signed-in account: the filter switch (strong language in chats is masked
// while it is on), the date of birth and the app store's under-18 signal, kept per account on the
// device ("content_filter." + id) and in step with the account's preferences document.
//
//     ContentFilterService& filter = locator.get<ContentFilterService>();
//     row->setText(filter.filterText(message.content));
//     const bool turnedOff = co_await filter.setEnabled(false);   // false: refused or not allowed
//
// Age rules, on the local calendar date of today: the filter can be turned off only at 18 or more
// and never while a store says the user is under 18; a date of birth is sent only at 13 or more;
// whenever the user becomes known as under 18 the filter is forced on.
//
// Sync, push and birthdate changes form one queue (SerialQueue); after every network wait the account
// is compared and results for another account are dropped. An unreachable service keeps choices and
// dates on the device, flagged unsaved; a refusal (403, 409) lets the service's values win. UI thread.

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "core/errors/app_exception.h"
#include "core/utils/string_memo.h"
#include "libs/async/serial_queue.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class HttpService;

// The content-filter part of the preferences document.
struct ContentFilterPreference {
    std::optional<bool> contentFilter;  // "content_filter" (the key itself must be present)
    qint64 contentFilterUpdatedAt = 0;  // "content_filter_updated_at", epoch ms
    std::optional<QDate> birthdate;     // "birthdate", YYYY-MM-DD only
    bool storeUnder18 = false;          // "store_under_18" is the JSON value true

    // Throws ContentFilterUnavailable("no content_filter in the answer") without the member, and
    // ContentFilterUnavailable for a member of another type, an updated time that is not whole 64-bit
    // milliseconds or a birthdate text that is no date (null stands for none in each).
    static ContentFilterPreference fromJson(const QJsonObject& object);
};

// The service refused the request (403 or 409).
class ContentFilterRefused : public Exception {
public:
    explicit ContentFilterRefused(int status);
    QString typeName() const override { return QStringLiteral("ContentFilterRefused"); }
    int status() const { return status_; }
    // "ContentFilterRefused(<status>)".
    QString text() const;

private:
    int status_;
};

// The document was not read or written.
class ContentFilterUnavailable : public Exception {
public:
    explicit ContentFilterUnavailable(QString message);
    QString typeName() const override { return QStringLiteral("ContentFilterUnavailable"); }
    // "ContentFilterUnavailable(<message>)".
    QString text() const;
};

enum class BirthdateChange { saved, under13, refused, unavailable };

// YYYY-MM-DD, year padded to four digits.
QString formatDate(const QDate& date);
// Only texts matching ^(\d{4})-(\d{2})-(\d{2})$ that name a real date.
std::optional<QDate> parseDate(const QString& text);
// Whole years from `birth` to `on`; 29 February counts from 1 March in common years.
int ageOn(const QDate& birth, const QDate& on);

class HttpContentFilterApi {
public:
    HttpContentFilterApi(HttpService& http, QString profileBase);
    virtual ~HttpContentFilterApi() = default;

    struct Save {
        std::optional<bool> enabled;
        std::optional<QDate> birthdate;
        bool change = false;
        bool storeUnder18 = false;
    };

    // GET {PROFILE_API_URL}/profile/preferences, shared with the other readers (PreferencesRead).
    virtual QCoro::Task<ContentFilterPreference> fetch();
    // PUT of the members given; the answer is the whole document.
    virtual QCoro::Task<ContentFilterPreference> save(Save save);

    QString address() const;

private:
    HttpService& http_;
    QString base_;
};

class ContentFilterService : public QObject {
    Q_OBJECT
public:
    static constexpr int kCensorMemo = 1024;
    static constexpr qint64 kStoreTellEveryMs = 86'400'000;

    ContentFilterService(std::unique_ptr<HttpContentFilterApi> api, prefs::Preferences& preferences,
                         async::Clock& clock, QObject* parent = nullptr);
    ~ContentFilterService() override;

    // Restores the last signed-in account ("cached_user_id"), else reads the legacy keys; once.
    QCoro::Task<void> init();
    // Holds `userId` (restoring its cache when it is another account), then syncs.
    QCoro::Task<void> useAccount(QString userId);
    // Brings the device and the service into line (queued).
    QCoro::Task<void> sync();
    // No account, defaults, legacy keys removed. The store signal stays.
    QCoro::Task<void> reset();

    // False at once when turning off is not allowed; else the result of the push.
    QCoro::Task<bool> setEnabled(bool on);
    // Records a first date of birth and answers the age of the birthdate now held.
    QCoro::Task<int> setBirthdate(QDate date);
    QCoro::Task<BirthdateChange> changeBirthdate(QDate date);
    QCoro::Task<void> markAsked();
    QCoro::Task<void> setStoreUnder18(bool value);
    // The stored store answer at start: no notification, no write.
    void restoreStoreUnder18();

    std::optional<int> age() const;
    bool knownUnder18() const;
    bool canDisableFilter() const;

    QString filterText(const QString& text);
    QString censorAlways(const QString& text);
    QString filterForWorld(const QString& text, bool mature);

    const std::optional<QString>& userId() const { return userId_; }
    bool enabled() const { return enabled_; }
    const std::optional<QDate>& birthdate() const { return birthdate_; }
    bool asked() const { return asked_; }
    bool unsaved() const { return unsaved_; }
    bool birthdateUnsaved() const { return birthdateUnsaved_; }
    bool synced() const { return synced_; }
    bool storeUnder18() const { return storeUnder18_; }
    bool serverStoreUnder18() const { return serverStoreUnder18_; }
    qint64 chosenAt() const { return chosenAt_; }

    // A word list as read: its words (lower case) and, when it was missing, unreadable, cut short or
    // empty, what went wrong. The words read before a failure still count: masking never stops
    // because part of the list could not be read.
    struct WordList {
        QSet<QString> words;
        std::optional<QString> error;
    };
    static WordList readWordList(const QString& path);

    // The shipped list, read once; a failure to read it is logged as an error and sent to the crash
    // reporter at that read.
    static const WordList& wordList();
    static const QSet<QString>& words() { return wordList().words; }
    // The masking itself, without the memo, with the shipped list or with `list`.
    static QString mask(const QString& text);
    static QString maskWith(const QString& text, const QSet<QString>& list);

Q_SIGNALS:
    void changed();

private:
    QDate today() const;
    void restore(const QString& userId, bool migrate);
    void forceOnWhenUnder18();
    void saveCache();
    void apply(const ContentFilterPreference& document);
    void markChoice();
    QCoro::Task<void> syncStep();
    QCoro::Task<void> tellStore();
    QCoro::Task<bool> pushStep();
    QCoro::Task<BirthdateChange> changeStep(QDate date);
    QCoro::Task<bool> refetchAfterRefusal(QString account);
    bool sameAccount(const QString& account) const { return userId_ && *userId_ == account; }

    std::unique_ptr<HttpContentFilterApi> api_;
    prefs::Preferences& preferences_;
    async::Clock& clock_;
    std::unique_ptr<StringMemo<QString>> censor_;
    async::SerialQueue queue_;

    std::optional<QString> userId_;
    bool enabled_ = true;
    std::optional<QDate> birthdate_;
    bool asked_ = false;
    bool unsaved_ = false;
    qint64 chosenAt_ = 0;
    bool birthdateUnsaved_ = false;
    bool synced_ = false;
    bool initialised_ = false;
    bool storeUnder18_ = false;
    bool serverStoreUnder18_ = false;
    qint64 storeToldAt_ = 0;
};

}  // namespace zt

/*
 * Keeps an account's filter switch and birthdate in memory, mirrors them to preferences as one
 * JSON entry per account, and reconciles them with a remote document over HTTP. User actions
 * change the fields and the cache first, then queue a network step that reads or writes the
 * document and folds the answer back in through apply. Each such step copies the account id before
 * it waits and compares it afterwards, so an answer that arrives after an account switch is not
 * applied. The unsaved flags and the time of the last choice decide which side wins. Text masking
 * is separate from all this except for the switch that filterText consults.
 */
#include "core/content_filter/content_filter_service.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>

#include "core/services/http_service.h"
#include "core/services/preferences_read.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/crash_reporting/crash_reporter.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

Q_LOGGING_CATEGORY(lcContentFilter, "zt.content_filter")

namespace zt {

namespace {

using namespace Qt::Literals::StringLiterals;

// These two keys belong to the device, not to an account. They are read when an account has no
// usable cache entry, and removed once their values have moved into one or on reset.
const QString kLegacyEnabled = u"content_filter_enabled"_s;
const QString kLegacyBirthdate = u"content_filter_birthdate"_s;

QString cacheKey(const QString& userId) {
    return prefs::key(u"content_filter.", userId);
}

// Cached and legacy dates are ISO-8601 local date-times (or plain dates).
std::optional<QDate> parseLenient(const QString& text) {
    // Three attempts, from strict to loose. When the whole text is no date-time, its first ten
    // characters may still name a day: "2008-05-17junk" gives 17 May 2008. Nothing is returned if
    // that fails too.
    const QString trimmed = text.trimmed();
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(trimmed, Qt::ISODate);
    }
    if (time.isValid()) {
        return time.date();
    }
    const QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Writes local midnight, so 17 May 2008 becomes "2008-05-17T00:00:00.000"; parseLenient drops the
// time again when the cache is read.
QString isoLocal(const QDate& date) {
    return QDateTime(date, QTime(0, 0)).toString(Qt::ISODateWithMs);
}

// A cached time in epoch milliseconds; a value no run of ours wrote reads as not recorded.
qint64 cachedMs(const QJsonValue& value) {
    return wire::wholeNumber(value).value_or(0);
}

// Sorts answers into the two failures that callers treat differently: 403 and 409 are a refusal,
// while any other status but 200, or a body that is not a JSON object, counts as unavailable. A
// 204 is therefore unavailable as well.
ContentFilterPreference readDocument(const QString& method, const HttpResponse& response) {
    if (response.statusCode == 403 || response.statusCode == 409) {
        throw ContentFilterRefused(response.statusCode);
    }
    if (response.statusCode != 200) {
        throw ContentFilterUnavailable(method + u" "_s + QString::number(response.statusCode));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw ContentFilterUnavailable(method + u": unreadable answer: "_s + error.errorString());
    }
    if (!document.isObject()) {
        throw ContentFilterUnavailable(method + u": unreadable answer: not an object"_s);
    }
    return ContentFilterPreference::fromJson(document.object());
}

}  // namespace

ContentFilterPreference ContentFilterPreference::fromJson(const QJsonObject& object) {
    // A missing key is an error while a null value is not: null says that no choice was made, and
    // contentFilter then stays empty.
    if (!object.contains("content_filter"_L1)) {
        throw ContentFilterUnavailable(u"no content_filter in the answer"_s);
    }
    // Null is the one stand-in for "not chosen" or "not given"; a value of another type, a time that is
    // not whole 64-bit milliseconds or a birthdate that is no date makes the answer unreadable, so
    // that a broken answer never passes for a choice.
    const auto unreadable = [](const char* key) {
        return ContentFilterUnavailable(u"unreadable answer: \"%1\""_s.arg(QLatin1String(key)));
    };
    ContentFilterPreference preference;
    const QJsonValue filter = object.value("content_filter"_L1);
    if (filter.isBool()) {
        preference.contentFilter = filter.toBool();
    } else if (!filter.isNull()) {
        throw unreadable("content_filter");
    }
    const QJsonValue updatedAt = object.value("content_filter_updated_at"_L1);
    if (!wire::isAbsent(updatedAt)) {
        const std::optional<qint64> ms = wire::wholeNumber(updatedAt);
        if (!ms) {
            throw unreadable("content_filter_updated_at");
        }
        preference.contentFilterUpdatedAt = *ms;
    }
    const QJsonValue birthdate = object.value("birthdate"_L1);
    if (!wire::isAbsent(birthdate)) {
        preference.birthdate = birthdate.isString() ? parseDate(birthdate.toString()) : std::nullopt;
        if (!preference.birthdate) {
            throw unreadable("birthdate");
        }
    }
    // Unlike the members above, this one never makes the answer unreadable: anything but the JSON
    // value true, such as 1 or "true", reads as false.
    preference.storeUnder18 = object.value("store_under_18"_L1) == QJsonValue(true);
    return preference;
}

ContentFilterRefused::ContentFilterRefused(int status)
    : Exception(QString::number(status), FailureKind::http, status), status_(status) {}

QString ContentFilterRefused::text() const {
    return u"ContentFilterRefused("_s + QString::number(status_) + u")"_s;
}

ContentFilterUnavailable::ContentFilterUnavailable(QString message)
    : Exception(std::move(message), FailureKind::service) {}

QString ContentFilterUnavailable::text() const {
    return u"ContentFilterUnavailable("_s + message() + u")"_s;
}

QString formatDate(const QDate& date) {
    // Zero padding keeps the text in the shape parseDate accepts: year 987, month 3, day 5 gives
    // "0987-03-05".
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseDate(const QString& text) {
    // Anchored at the very end: "$" alone would also take a text with a trailing newline.
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(u"(\\d{4})-(\\d{2})-(\\d{2})"_s));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // The pattern checks only the shape. "2023-02-29" matches it and is turned away here, because
    // that day does not exist.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

int ageOn(const QDate& birth, const QDate& on) {
    int years = on.year() - birth.year();
    // The year difference is one too many until the birthday has come round. Born 29 February
    // 2008, on 28 February 2026: 18 by years, but day 28 is before 29, so 17; on 1 March it is 18.
    if (on.month() < birth.month() || (on.month() == birth.month() && on.day() < birth.day())) {
        --years;
    }
    return years;
}

HttpContentFilterApi::HttpContentFilterApi(HttpService& http, QString profileBase)
    : http_(http), base_(std::move(profileBase)) {}

// The base is joined as it stands, so it must not end in a slash if the path is to have single
// slashes. The result also serves as the key given to PreferencesRead for both reads and writes.
QString HttpContentFilterApi::address() const {
    return base_ + u"/profile/preferences"_s;
}

QCoro::Task<ContentFilterPreference> HttpContentFilterApi::fetch() {
    const QString url = address();
    // The lambda takes a pointer and a copy of the address rather than this, so the request itself
    // does not depend on the api object.
    HttpService* http = &http_;
    HttpResponse response;
    try {
        // Named first: GCC 12 destroys a temporary of a co_await expression twice.
        QCoro::Task<HttpResponse> reading = PreferencesRead::get(url, [http, url] { return http->get(url); });
        response = co_await std::move(reading);
    } catch (const std::exception& error) {
        throw ContentFilterUnavailable(u"GET: "_s + failureText(error));
    }
    // Called outside the try block, so that a ContentFilterRefused thrown for the status reaches
    // the caller as it is and is not turned into an unavailable service by the handler above.
    co_return readDocument(u"GET"_s, response);
}

QCoro::Task<ContentFilterPreference> HttpContentFilterApi::save(Save save) {
    // Members that are not given stay out of the body, so the request says nothing about them. A
    // birthdate change sends, for example, {"birthdate": "2008-05-17", "change_birthdate": true}.
    QJsonObject body;
    if (save.enabled) {
        body.insert("content_filter"_L1, *save.enabled);
    }
    if (save.birthdate) {
        body.insert("birthdate"_L1, formatDate(*save.birthdate));
        // The change flag has meaning only beside a date, so without a birthdate it is not sent.
        if (save.change) {
            body.insert("change_birthdate"_L1, true);
        }
    }
    // Only true is ever sent; a false signal leaves no trace in the request.
    if (save.storeUnder18) {
        body.insert("store_under_18"_L1, true);
    }
    const QString url = address();
    HttpService* http = &http_;
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> writing =
            PreferencesRead::write(url, [http, url, body] { return http->put(url, body); });
        response = co_await std::move(writing);
    } catch (const std::exception& error) {
        throw ContentFilterUnavailable(u"PUT: "_s + failureText(error));
    }
    co_return readDocument(u"PUT"_s, response);
}

ContentFilterService::ContentFilterService(std::unique_ptr<HttpContentFilterApi> api,
                                           prefs::Preferences& preferences, async::Clock& clock,
                                           QObject* parent)
    : QObject(parent), api_(std::move(api)), preferences_(preferences), clock_(clock) {}

ContentFilterService::~ContentFilterService() = default;

ContentFilterService::WordList ContentFilterService::readWordList(const QString& path) {
    WordList list;
    QFile file(path);
    if (!file.exists()) {
        list.error = u"the word list is missing"_s;
        return list;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        list.error = u"the word list cannot be read: "_s + file.errorString();
        return list;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        // No return here: the lines that were read are still taken into the list, and the error
        // travels along with them.
        list.error = u"the word list was read only in part: "_s + file.errorString();
    }
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Trimming also removes the carriage return of a file with Windows line ends, and lower
        // case is what maskWith looks up. "# list", "Foo" and an empty line give the single word
        // "foo".
        const QString word = line.trimmed().toLower();
        if (!word.isEmpty() && !word.startsWith(QLatin1Char('#'))) {
            list.words.insert(word);
        }
    }
    // An earlier read error is kept, since it explains the empty list better than this message
    // would.
    if (list.words.isEmpty() && !list.error) {
        list.error = u"the word list has no words"_s;
    }
    return list;
}

const ContentFilterService::WordList& ContentFilterService::wordList() {
    // A function-local static is initialised once, on first use, so a bad list is logged and
    // reported a single time however often text is masked.
    static const WordList list = [] {
        WordList read = readWordList(u":/content_filter/profanity_words.txt"_s);
        if (read.error) {
            // Nothing the user can do about it, but a filter that masks less than it should must
            // not go unnoticed.
            qCCritical(lcContentFilter).noquote()
                << u"[ContentFilter] %1; masking goes on with %2 words"_s.arg(*read.error)
                       .arg(read.words.size());
            crash_reporting::CrashReporter::instance().captureMessage(
                u"The content filter's word list: "_s + *read.error, crash_reporting::Level::error,
                {{u"service"_s, u"content_filter"_s}});
        }
        return read;
    }();
    return list;
}

QString ContentFilterService::mask(const QString& text) {
    return maskWith(text, words());
}

QString ContentFilterService::maskWith(const QString& text, const QSet<QString>& list) {
    // Splitting and joining on the single space keeps the spacing: two spaces in a row give an
    // empty piece, which passes through untouched. A piece must match a list entry as a whole;
    // with "foo" in the list, "Foo bar" becomes "*** bar" and "food" stays.
    QStringList pieces = text.split(QLatin1Char(' '));
    for (QString& piece : pieces) {
        if (!piece.isEmpty() && list.contains(piece.toLower())) {
            // As many asterisks as the piece has characters, so the text keeps its length.
            piece = QString(piece.size(), QLatin1Char('*'));
        }
    }
    return pieces.join(QLatin1Char(' '));
}

QString ContentFilterService::censorAlways(const QString& text) {
    if (!censor_) {
        // Results may be remembered because mask depends on nothing but the text and a list that
        // does not change after its first read. The switch is deliberately not part of it: callers
        // test it before they come here.
        censor_ = std::make_unique<StringMemo<QString>>(&ContentFilterService::mask, kCensorMemo);
    }
    return censor_->call(text);
}

QString ContentFilterService::filterText(const QString& text) {
    return enabled_ ? censorAlways(text) : text;
}

// The user's switch plays no part here: in a world that is not mature the text is masked even with
// the filter turned off.
QString ContentFilterService::filterForWorld(const QString& text, bool mature) {
    return mature ? text : censorAlways(text);
}

QDate ContentFilterService::today() const {
    return clock_.now().date();
}

std::optional<int> ContentFilterService::age() const {
    if (!birthdate_) {
        return std::nullopt;
    }
    return ageOn(*birthdate_, today());
}

// Not the opposite of canDisableFilter. With no birthdate and no store signal both are false: the
// user is not known to be a minor, yet may not turn the filter off until an age is known.
bool ContentFilterService::knownUnder18() const {
    const std::optional<int> years = age();
    return storeUnder18_ || serverStoreUnder18_ || (years && *years < 18);
}

bool ContentFilterService::canDisableFilter() const {
    const std::optional<int> years = age();
    return years && !storeUnder18_ && !serverStoreUnder18_ && *years >= 18;
}

// Turns the switch on and never off. It does not mark a choice, write the cache or emit changed,
// so callers that need those must do them afterwards.
void ContentFilterService::forceOnWhenUnder18() {
    if (!enabled_ && knownUnder18()) {
        enabled_ = true;
    }
}

QCoro::Task<void> ContentFilterService::init() {
    if (initialised_) {
        co_return;
    }
    // Set before any state is read, so a second call does nothing and cannot overwrite what has
    // changed since.
    initialised_ = true;
    const QString cached = preferences_.getString(u"cached_user_id"_s).value_or(QString());
    if (!cached.isEmpty()) {
        // Only the cache is read here, without any network traffic; useAccount is what starts a
        // sync.
        restore(cached, true);
        co_return;
    }
    // No account: the older client's keys say what the device had.
    enabled_ = preferences_.getBool(kLegacyEnabled).value_or(true);
    // The legacy keys stay in place on this path because there is no account to store them under.
    // The first restore for an account without an entry of its own moves them over.
    const std::optional<QString> legacyDate = preferences_.getString(kLegacyBirthdate);
    birthdate_ = legacyDate ? parseLenient(*legacyDate) : std::nullopt;
    forceOnWhenUnder18();
}

void ContentFilterService::restore(const QString& userId, bool migrate) {
    // Every field that belongs to an account goes back to its default first, so nothing of the
    // previous account shows through where the entry is missing or incomplete. storeUnder18_ is
    // left alone, as it describes the device's store and not the account.
    userId_ = userId;
    unsaved_ = false;
    chosenAt_ = 0;
    birthdateUnsaved_ = false;
    synced_ = false;
    serverStoreUnder18_ = false;
    storeToldAt_ = 0;
    enabled_ = true;
    birthdate_.reset();
    asked_ = false;

    std::optional<QJsonObject> entry;
    if (const std::optional<QString> text = preferences_.getString(cacheKey(userId))) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            entry = document.object();
        }
    }
    // Reached both when the account has no entry and when its text is not a JSON object; a damaged
    // entry is treated as none.
    if (!entry) {
        const bool legacy = preferences_.contains(kLegacyEnabled) || preferences_.contains(kLegacyBirthdate);
        enabled_ = preferences_.getBool(kLegacyEnabled).value_or(true);
        const std::optional<QString> legacyDate = preferences_.getString(kLegacyBirthdate);
        birthdate_ = legacyDate ? parseLenient(*legacyDate) : std::nullopt;
        forceOnWhenUnder18();
        if (legacy && migrate) {
            // The cache is written before the old keys are removed, so the values are held in at
            // least one place throughout. It relies on userId_ having been set at the top.
            saveCache();
            preferences_.remove(kLegacyEnabled);
            preferences_.remove(kLegacyBirthdate);
        }
        return;
    }
    const QJsonObject& e = *entry;
    // A missing or mistyped switch reads as on, the stricter setting.
    enabled_ = e.value("enabled"_L1).toBool(true);
    if (e.value("birthdate"_L1).isString()) {
        birthdate_ = parseLenient(e.value("birthdate"_L1).toString());
    }
    asked_ = e.value("asked"_L1).toBool(false);
    unsaved_ = e.value("unsaved"_L1) == QJsonValue(true);
    chosenAt_ = cachedMs(e.value("chosen_at"_L1));
    // The flag counts only together with a readable date, since without one there is nothing to
    // send.
    birthdateUnsaved_ = e.value("birthdate_unsaved"_L1) == QJsonValue(true) && birthdate_.has_value();
    serverStoreUnder18_ = e.value("server_store_under_18"_L1) == QJsonValue(true);
    storeToldAt_ = cachedMs(e.value("store_told_at"_L1));
    // Has to come after the birthdate and the server's store flag are loaded, because both decide
    // whether the user is known to be under 18.
    forceOnWhenUnder18();
}

void ContentFilterService::saveCache() {
    // Without an account there is no key to write under, so changes made while signed out live in
    // memory only.
    if (!userId_) {
        return;
    }
    const QJsonObject entry{
        {"enabled"_L1, enabled_},
        {"birthdate"_L1, birthdate_ ? QJsonValue(isoLocal(*birthdate_)) : QJsonValue(QJsonValue::Null)},
        {"asked"_L1, asked_},
        {"unsaved"_L1, unsaved_},
        {"chosen_at"_L1, chosenAt_},
        {"birthdate_unsaved"_L1, birthdateUnsaved_},
        {"server_store_under_18"_L1, serverStoreUnder18_},
        {"store_told_at"_L1, storeToldAt_},
    };
    preferences_.setString(cacheKey(*userId_),
                           QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
}

// Null members leave the device's values as they are, but the store flag is always taken over. The
// age check comes last so that it sees the new values: a document with the filter off and a
// birthdate that makes the user 16 ends with the filter on. Callers save and notify.
void ContentFilterService::apply(const ContentFilterPreference& document) {
    if (document.birthdate) {
        birthdate_ = document.birthdate;
    }
    serverStoreUnder18_ = document.storeUnder18;
    if (document.contentFilter) {
        enabled_ = *document.contentFilter;
        asked_ = true;
    }
    forceOnWhenUnder18();
}

void ContentFilterService::markChoice() {
    unsaved_ = true;
    // This time is used twice: syncStep compares it with the document's update time, and pushStep
    // uses it to notice a choice made during its own request.
    chosenAt_ = clock_.nowMs();
}

QCoro::Task<void> ContentFilterService::useAccount(QString userId) {
    // An account already held is not restored again, as its state in memory may be ahead of the
    // cache. For a new one, changed is emitted before the network wait, so the cached values show
    // at once.
    if (!userId_ || *userId_ != userId) {
        restore(userId, true);
        Q_EMIT changed();
    }
    co_await sync();
}

QCoro::Task<void> ContentFilterService::sync() {
    QCoro::Task<void> step = queue_.run([this] { return syncStep(); });
    co_await std::move(step);
}

QCoro::Task<void> ContentFilterService::syncStep() {
    if (!userId_) {
        co_return;
    }
    // A copy, because userId_ can change during any of the waits below.
    const QString account = *userId_;
    bool accountChanged = false;
    try {
        ContentFilterPreference document = co_await api_->fetch();
        if (!sameAccount(account)) {
            accountChanged = true;
        } else {
            // A date goes out only to fill a gap; one the service already holds is never replaced
            // here. Replacing it is the work of changeStep.
            const bool sendBirthdate = !document.birthdate && birthdate_ && ageOn(*birthdate_, today()) >= 13;
            // An unsaved choice is sent when the service has none or an older or equally old one:
            // chosen at 2000 against an update at 1500 it is sent, against 2500 the document wins.
            // The second case covers a user who was asked earlier while the service holds no
            // answer.
            const bool sendSwitch =
                (unsaved_ && (!document.contentFilter || chosenAt_ >= document.contentFilterUpdatedAt)) ||
                (!unsaved_ && asked_ && !document.contentFilter);
            bool stop = false;
            if (sendBirthdate || sendSwitch) {
                HttpContentFilterApi::Save save;
                if (sendSwitch) {
                    save.enabled = enabled_;
                }
                if (sendBirthdate) {
                    save.birthdate = birthdate_;
                }
                try {
                    ContentFilterPreference answer = co_await api_->save(save);
                    if (!sameAccount(account)) {
                        accountChanged = true;
                        stop = true;
                    } else {
                        // The answer to the write takes the place of the document read before, so
                        // what is applied below already includes what was sent.
                        document = answer;
                    }
                } catch (const ContentFilterRefused& refused) {
                    qCDebug(lcContentFilter).noquote()
                        << u"[ContentFilter] sync push refused: "_s + refused.text();
                    if (!sameAccount(account)) {
                        accountChanged = true;
                        stop = true;
                    }
                }
            }
            if (!stop) {
                unsaved_ = false;
                birthdateUnsaved_ = false;
                apply(document);
                synced_ = true;
                saveCache();
                Q_EMIT changed();
            }
        }
    } catch (const ContentFilterUnavailable& unavailable) {
        qCDebug(lcContentFilter).noquote() << u"[ContentFilter] sync: "_s + unavailable.text();
    } catch (const ContentFilterRefused& refused) {
        qCDebug(lcContentFilter).noquote() << u"[ContentFilter] sync: "_s + refused.text();
    }
    // Also runs after a failed sync, since the store signal has its own timing. It is awaited
    // inside the same queue step, so no push can come between.
    if (!accountChanged) {
        co_await tellStore();
    }
}

QCoro::Task<void> ContentFilterService::tellStore() {
    // At most one message per 86,400,000 ms, which is a day. A storeToldAt_ of 0 lies so far back
    // that the next call sends at once.
    if (!storeUnder18_ || !userId_ || clock_.nowMs() - storeToldAt_ < kStoreTellEveryMs) {
        co_return;
    }
    const QString account = *userId_;
    // Noted and saved before the request, so a failed attempt also uses up the interval, even
    // across a restart.
    storeToldAt_ = clock_.nowMs();
    saveCache();
    try {
        HttpContentFilterApi::Save save;
        save.storeUnder18 = true;
        const ContentFilterPreference answer = co_await api_->save(save);
        if (sameAccount(account)) {
            serverStoreUnder18_ = answer.storeUnder18;
            forceOnWhenUnder18();
            saveCache();
            Q_EMIT changed();
        }
    } catch (const ContentFilterUnavailable& unavailable) {
        qCDebug(lcContentFilter).noquote() << u"[ContentFilter] store signal: "_s + unavailable.text();
    } catch (const ContentFilterRefused& refused) {
        qCDebug(lcContentFilter).noquote() << u"[ContentFilter] store signal: "_s + refused.text();
    }
}

// The result says whether the account is still the same, not whether the read worked: an
// unavailable service also gives true, with the fields unchanged. Saving and notifying are left to
// the caller.
QCoro::Task<bool> ContentFilterService::refetchAfterRefusal(QString account) {
    try {
        const ContentFilterPreference document = co_await api_->fetch();
        if (!sameAccount(account)) {
            co_return false;
        }
        apply(document);
        synced_ = true;
    } catch (const ContentFilterUnavailable& unavailable) {
        qCDebug(lcContentFilter).noquote() << u"[ContentFilter] read after refusal: "_s + unavailable.text();
    }
    co_return sameAccount(account);
}

// True means the values were accepted, there was nothing to send, or the service was out of reach
// and they wait on the device. False means a refusal or a change of account.
QCoro::Task<bool> ContentFilterService::pushStep() {
    if (!userId_ || (!unsaved_ && !birthdateUnsaved_)) {
        co_return true;
    }
    const QString account = *userId_;
    HttpContentFilterApi::Save save;
    if (unsaved_) {
        save.enabled = enabled_;
    }
    const bool sendsBirthdate = birthdateUnsaved_ && birthdate_.has_value();
    if (sendsBirthdate) {
        save.birthdate = birthdate_;
    }
    // Remembered to recognise a newer choice afterwards. If off was chosen at 1000 and on at 1400
    // while this request ran, the answer to the first must not undo the second, so it is not
    // applied and unsaved_ stays set.
    const qint64 chosenAt = chosenAt_;
    try {
        const ContentFilterPreference answer = co_await api_->save(save);
        if (!sameAccount(account)) {
            co_return false;
        }
        if (sendsBirthdate) {
            birthdateUnsaved_ = false;
        }
        if (chosenAt_ != chosenAt) {
            co_return true;  // a newer choice is queued and carries its own push
        }
        unsaved_ = false;
        apply(answer);
        synced_ = true;
        saveCache();
        Q_EMIT changed();
        co_return true;
    } catch (const ContentFilterRefused& refused) {
        qCDebug(lcContentFilter).noquote() << u"[ContentFilter] push refused: "_s + refused.text();
    } catch (const ContentFilterUnavailable& unavailable) {
        qCDebug(lcContentFilter).noquote()
            << u"[ContentFilter] push kept on the device: "_s + unavailable.text();
        co_return true;
    }
    // Refused: the service's values win.
    if (!sameAccount(account)) {
        co_return false;
    }
    // Cleared before the reread, so that values the service has refused are not offered again by
    // the next push.
    unsaved_ = false;
    birthdateUnsaved_ = false;
    QCoro::Task<bool> refetch = refetchAfterRefusal(account);
    const bool same = co_await std::move(refetch);
    if (!same) {
        co_return false;
    }
    // Needed although apply does the same, because apply does not run when the reread finds the
    // service unavailable.
    forceOnWhenUnder18();
    saveCache();
    Q_EMIT changed();
    co_return false;
}

QCoro::Task<bool> ContentFilterService::setEnabled(bool on) {
    // Turning the filter on is allowed at any age; only turning it off needs a known age of 18 or
    // more and no store signal.
    if (!on && !canDisableFilter()) {
        co_return false;
    }
    enabled_ = on;
    // Marked before the cache is written, so the entry already carries the unsaved flag. If the
    // app ends before the push completes, the next sync still finds the choice.
    markChoice();
    Q_EMIT changed();
    saveCache();
    QCoro::Task<bool> push = queue_.run([this] { return pushStep(); });
    const bool pushed = co_await std::move(push);
    co_return pushed;
}

QCoro::Task<int> ContentFilterService::setBirthdate(QDate date) {
    birthdate_ = date;
    const int years = ageOn(date, today());
    if (years < 18) {
        enabled_ = true;
    }
    // Below 13 the date stays on the device: the flag is false, no push is queued, and a cached
    // entry does not mark it for sending later.
    birthdateUnsaved_ = years >= 13;
    Q_EMIT changed();
    saveCache();
    if (birthdateUnsaved_) {
        QCoro::Task<bool> push = queue_.run([this] { return pushStep(); });
        co_await std::move(push);
    }
    // Computed anew because the push may have brought back another date. If the one entered makes
    // 20 but the service holds one that makes 16, the answer is 16.
    const std::optional<int> held = age();
    co_return held.value_or(years);
}

QCoro::Task<void> ContentFilterService::markAsked() {
    asked_ = true;
    // Having been asked makes the present switch value a choice in its own right, so it is sent
    // even if the user left it as it was.
    markChoice();
    saveCache();
    QCoro::Task<bool> push = queue_.run([this] { return pushStep(); });
    co_await std::move(push);
}

QCoro::Task<BirthdateChange> ContentFilterService::changeBirthdate(QDate date) {
    if (ageOn(date, today()) < 13) {
        co_return BirthdateChange::under13;
    }
    if (!userId_) {
        co_return BirthdateChange::unavailable;
    }
    QCoro::Task<BirthdateChange> change = queue_.run([this, date] { return changeStep(date); });
    const BirthdateChange result = co_await std::move(change);
    co_return result;
}

QCoro::Task<BirthdateChange> ContentFilterService::changeStep(QDate date) {
    // Checked again although changeBirthdate did so, because a reset can happen while this step
    // waits its turn in the queue.
    if (!userId_) {
        co_return BirthdateChange::unavailable;
    }
    const QString account = *userId_;
    try {
        HttpContentFilterApi::Save save;
        save.birthdate = date;
        save.change = true;
        const ContentFilterPreference answer = co_await api_->save(save);
        if (!sameAccount(account)) {
            co_return BirthdateChange::unavailable;
        }
        birthdateUnsaved_ = false;
        // Set before apply, which keeps the held date when the answer has none and then judges the
        // age by it. The requested date stands in if the answer leaves it out.
        birthdate_ = answer.birthdate ? answer.birthdate : std::optional<QDate>(date);
        apply(answer);
        synced_ = true;
        saveCache();
        Q_EMIT changed();
        co_return BirthdateChange::saved;
    } catch (const ContentFilterRefused& refused) {
        qCDebug(lcContentFilter).noquote()
            << u"[ContentFilter] birthdate change refused: "_s + refused.text();
    } catch (const ContentFilterUnavailable& unavailable) {
        qCDebug(lcContentFilter).noquote() << u"[ContentFilter] birthdate change: "_s + unavailable.text();
        // Nothing on the device has changed at this point: unlike a first birthdate, a change is
        // not kept for later.
        co_return BirthdateChange::unavailable;
    }
    QCoro::Task<bool> refetch = refetchAfterRefusal(account);
    const bool same = co_await std::move(refetch);
    if (same) {
        saveCache();
        Q_EMIT changed();
    }
    co_return BirthdateChange::refused;
}

QCoro::Task<void> ContentFilterService::setStoreUnder18(bool value) {
    if (value == storeUnder18_) {
        co_return;
    }
    storeUnder18_ = value;
    if (value) {
        // Forgets the last time the service was told, so the sync below passes on the signal
        // without waiting out the day.
        storeToldAt_ = 0;
    }
    forceOnWhenUnder18();
    Q_EMIT changed();
    saveCache();
    // Withdrawing the signal needs no sync, since a false value is never sent.
    if (value) {
        co_await sync();
    }
}

// Afterwards setStoreUnder18(true) finds no difference and returns at once, so telling the service
// is left to the next sync.
void ContentFilterService::restoreStoreUnder18() {
    storeUnder18_ = true;
    forceOnWhenUnder18();
}

QCoro::Task<void> ContentFilterService::reset() {
    // Clearing the id makes sameAccount fail for steps still waiting on the network, so their
    // answers are dropped. The account's own cache entry is not touched: signing in again restores
    // it, with any choice still unsaved.
    userId_.reset();
    enabled_ = true;
    birthdate_.reset();
    asked_ = false;
    unsaved_ = false;
    birthdateUnsaved_ = false;
    synced_ = false;
    serverStoreUnder18_ = false;
    chosenAt_ = 0;
    storeToldAt_ = 0;
    Q_EMIT changed();
    preferences_.remove(kLegacyEnabled);
    preferences_.remove(kLegacyBirthdate);
    co_return;
}

}  // namespace zt

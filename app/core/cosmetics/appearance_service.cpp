/*
 * Fetches, caches and stores what users wear, and changes the signed-in user's appearance over
 * HTTP. A look asked for goes from request into pending_, through flush to sendBatch, and back
 * through set, which tells listeners and plans a save. Events, loaded profiles and makeMine reach
 * the same set, but first stamp fetchedAt_ and count in changes_, which tells a batch answer under
 * way that it is outdated. The signed-in user's calls end in makeMine, which needs the user id
 * that loadMine records to update that user's look as well as mine_.
 */
#include "core/cosmetics/appearance_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <cmath>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/errors/format_exception.h"
#include "core/errors/picture_exceptions.h"
#include "core/models/websocket_response.h"
#include "core/services/http_service.h"
#include "core/utils/file_utils.h"
#include "core/utils/picked_file.h"
#include "features/chat/domain/content_refusal.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcAppearance, "zt.cosmetics.appearance")

namespace {

// Throws rather than giving back an empty object, so an array, a bare value, an empty body or
// broken JSON lands in the caller's failure path and is not read as an appearance with nothing
// set.
QJsonObject objectOf(const HttpResponse& response) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(response.body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
        throw FormatException(QStringLiteral("the answer is not a JSON object"));
    }
    return json.object();
}

}  // namespace

// The new look is stored before the signal goes out, so a listener that reads value() in its slot
// sees it. The answer tells AppearanceService::set whether there is anything to save.
bool LookNotifier::setValue(const AvatarLook& look) {
    if (look == look_) {
        return false;
    }
    look_ = look;
    Q_EMIT changed();
    return true;
}

// An unset value writes no key, while a set but empty text is written, because that is how a value
// is cleared.
QJsonObject AppearanceUpdate::toJson() const {
    QJsonObject body;
    const auto text = [&](const char* key, const std::optional<QString>& value) {
        if (value) {
            body.insert(QLatin1String(key), *value);
        }
    };
    text("bio", bio);
    text("border", border);
    text("avatar_effect", avatarEffect);
    text("profile_effect", profileEffect);
    text("bubble", bubble);
    if (bannerFraming) {
        body.insert(QStringLiteral("banner_framing"), bannerFraming->toJson());
    }
    // Tests whether a value was given, not whether it is true: false must be sent too, or a hidden
    // banner could not be shown again. An update with only bannerHidden = false gives
    // {"banner_hidden":false}. The same goes for bubble_on_characters below.
    if (bannerHidden) {
        body.insert(QStringLiteral("banner_hidden"), *bannerHidden);
    }
    text("card_frame", cardFrame);
    if (bubbleOnCharacters) {
        body.insert(QStringLiteral("bubble_on_characters"), *bubbleOnCharacters);
    }
    text("nameplate", nameplate);
    return body;
}

// Members are initialised in the order the class declares them, so clock_ has to stay declared
// ahead of the two timers created from it. restore runs in the body, when looks_, order_ and
// preferences_ are ready.
AppearanceService::AppearanceService(BalanceRefresher refreshBalance, QString profileBase, HttpService& http,
                                     prefs::Preferences& preferences, async::Clock* clock)
    : refreshBalance_(std::move(refreshBalance)),
      baseUrl_(std::move(profileBase)),
      http_(http),
      preferences_(preferences),
      clock_(clock ? *clock : async::defaultClock()),
      flushTimer_(clock_.createTimer([this] { flush(); })),
      saveTimer_(clock_.createTimer([this] { save(); })) {
    restore();
}

// Defined here and not in the header, where async::Timer is only forward declared: the unique_ptr
// members need the complete type to delete it.
AppearanceService::~AppearanceService() = default;

// Attempts count from 0: the waits are 1000, 1500, 2250 and 3375 ms. Attempt 4 would give 5063 ms
// and is cut to 4000, as is every later one.
qint64 AppearanceService::bannerWaitMs(int attempt) {
    return std::min<qint64>(std::llround(1000 * std::pow(1.5, attempt)), 4000);
}

// Restored looks get no fetchedAt_ stamp, so they can be shown at once and are still asked for the
// first time somebody looks them up.
void AppearanceService::restore() {
    const std::optional<QString> stored = preferences_.getString(kLooksKey);
    if (!stored) {
        return;
    }
    try {
        QJsonParseError error{};
        const QJsonDocument json = QJsonDocument::fromJson(stored->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !json.isObject()) {
            throw FormatException(QStringLiteral("not a JSON object"));
        }
        const QJsonObject looks = json.object();
        // In the order written: the oldest first-seen users first.
        for (const QString& userId : appearance_wire::keysInOrder(stored->toUtf8())) {
            const QJsonValue look = looks.value(userId);
            // One bad entry ends the whole restore and removes the stored text. Looks taken in
            // before it stay in memory.
            if (!look.isObject()) {
                throw FormatException(QStringLiteral("the look of %1 is not an object").arg(userId));
            }
            notifierOf(userId, AvatarLook::fromJson(look.toObject()));
        }
    } catch (const std::exception& e) {
        qCDebug(lcAppearance).noquote() << "Appearance: dropping unreadable stored looks:" << failureText(e);
        preferences_.remove(kLooksKey);
    }
}

// The one place that adds to looks_, and it appends to order_ in the same step: save relies on
// every id in order_ being in looks_. The notifier is held by pointer and keeps its address as the
// map grows, so references handed out by lookOf and their connections stay valid. `initial` is
// ignored for a user already known.
LookNotifier& AppearanceService::notifierOf(const QString& userId, const AvatarLook& initial) {
    auto found = looks_.find(userId);
    if (found == looks_.end()) {
        found = looks_.emplace(userId, std::make_unique<LookNotifier>(initial)).first;
        order_.append(userId);
    }
    return *found->second;
}

const LookNotifier& AppearanceService::lookOf(const QString& userId) {
    // The notifier is made before the request, so the caller has something to connect to and the
    // later answer arrives as a change on that same object.
    LookNotifier& look = notifierOf(userId, AvatarLook{});
    request(userId);
    return look;
}

// A user not seen before gets the look straight from notifierOf, with no signal, since nobody can
// be listening to a notifier just made. For a known user an equal look causes neither a signal nor
// a save.
void AppearanceService::set(const QString& userId, const AvatarLook& look) {
    const bool isNew = looks_.find(userId) == looks_.end();
    LookNotifier& notifier = notifierOf(userId, look);
    if (!isNew && notifier.setValue(look)) {
        scheduleSave();
    }
}

// Call this for a look that comes from anywhere but a batch, so that sendBatch leaves the user
// alone when an older answer comes in.
void AppearanceService::changedBySource(const QString& userId) {
    ++changes_[userId];
}

void AppearanceService::scheduleSave() {
    saveTimer_->startSingleShot(kSaveDelayMs);
}

void AppearanceService::save() {
    QList<QPair<QString, QJsonObject>> kept;
    for (const QString& userId : order_) {
        const AvatarLook& look = looks_.at(userId)->value();
        // Empty looks are left out before the limit is applied, so they take no places from looks
        // worth keeping.
        if (!look.isEmpty()) {
            kept.append({userId, look.toJson()});
        }
    }
    // Drops from the front, where the users seen first are: with 450 looks, mid(50) keeps the last
    // 400.
    if (kept.size() > kStoredLooks) {
        kept = kept.mid(kept.size() - kStoredLooks);
    }
    QJsonObject stored;
    QStringList order;
    for (const auto& [userId, look] : kept) {
        stored.insert(userId, look);
        order.append(userId);
    }
    // The order is passed along because QJsonObject sorts its keys. Without it, a restart would
    // lose the first-seen order that decides which looks are dropped.
    preferences_.setString(kLooksKey, QString::fromUtf8(appearance_wire::orderedText(stored, order)));
}

// Does nothing without a base URL or a user id. A user stamped at 0 ms is skipped up to 599,999 ms
// and asked for again from 600,000 ms on.
void AppearanceService::request(const QString& userId) {
    if (baseUrl_.isEmpty() || userId.isEmpty()) {
        return;
    }
    const auto fetched = fetchedAt_.constFind(userId);
    if (fetched != fetchedAt_.constEnd() && clock_.nowMs() - *fetched < kFreshMs) {
        return;
    }
    if (pending_.contains(userId)) {
        return;
    }
    pending_.append(userId);
    // A timer already running is left as it is, so a steady stream of new ids cannot keep pushing
    // the batch back.
    if (!flushTimer_->isActive()) {
        flushTimer_->startSingleShot(kBatchDelayMs);
    }
}

void AppearanceService::flush() {
    // Takes the ids and leaves pending_ empty in one step, so ids requested while this batch is
    // under way gather for the next one.
    QStringList ids = std::exchange(pending_, {});
    const qint64 now = clock_.nowMs();
    for (const QString& id : ids) {
        fetchedAt_.insert(id, now);
    }
    async::detach(sendBatch(std::move(ids)), QStringLiteral("Appearance"));
}

// Takes the ids by value, because the coroutine outlives the call in flush. 250 ids go out as runs
// of 100, 100 and 50, and a failed run does not stop the ones after it.
QCoro::Task<void> AppearanceService::sendBatch(QStringList ids) {
    QPointer<AppearanceService> self(this);
    for (qsizetype start = 0; start < ids.size(); start += kIdsPerBatch) {
        const QStringList run = ids.mid(start, kIdsPerBatch);
        // What each user's look had been through when the request left.
        QHash<QString, qint64> sentAt;
        // A user without a count reads as 0. If the count is 3 here and an event makes it 4 before
        // the answer arrives, the comparison below fails and the event's look stays.
        for (const QString& id : run) {
            sentAt.insert(id, changes_.value(id));
        }
        try {
            const QJsonObject body{{QStringLiteral("user_ids"), QJsonArray::fromStringList(run)}};
            HttpResponse response =
                co_await http_.post(url(QStringLiteral("/profile/users/appearance")), body);
            if (!self) {
                co_return;
            }
            if (response.statusCode != 200) {
                qCDebug(lcAppearance).noquote() << "Appearance: batch →" << response.statusCode;
                continue;
            }
            const QJsonValue list = objectOf(response).value(QStringLiteral("appearances"));
            if (!list.isUndefined() && !list.isNull() && !list.isArray()) {
                throw FormatException(QStringLiteral("\"appearances\" is not a list"));
            }
            // The whole list is read before any look is set, so one malformed entry drops the run
            // as a whole instead of applying half of it.
            QHash<QString, AvatarLook> answered;
            for (const QJsonValue& entry : list.toArray()) {
                if (!entry.isObject() || !entry.toObject().value(QStringLiteral("user_id")).isString()) {
                    throw FormatException(QStringLiteral("an appearance without a user id"));
                }
                const QJsonObject object = entry.toObject();
                answered.insert(object.value(QStringLiteral("user_id")).toString(),
                                AvatarLook::fromJson(object));
            }
            // Goes through the ids asked for, not the entries answered: a user missing from the
            // answer gets an empty look, and an entry nobody asked for is ignored.
            for (const QString& id : run) {
                if (changes_.value(id) != sentAt.value(id)) {
                    continue;  // an event or an own change is newer than this answer
                }
                set(id, answered.value(id));
            }
        } catch (const std::exception& e) {
            if (!self) {
                co_return;
            }
            qCDebug(lcAppearance).noquote() << "Appearance: batch failed:" << failureText(e);
        }
    }
}

// The event counts as a fresh fetch, so the user is not asked for again until the stamp runs out.
void AppearanceService::apply(const AppearanceUpdatedResponse& event) {
    fetchedAt_.insert(event.userId, clock_.nowMs());
    changedBySource(event.userId);
    const auto found = looks_.find(event.userId);
    const AvatarLook current = found == looks_.end() ? AvatarLook{} : found->second->value();
    AvatarLook next;
    // Border and avatar effect are taken as they come, so an absent one clears the look's value.
    // The bubble, its switch and the nameplate keep the current value unless the event carries
    // them: with bubble "a" worn and hasBubble false, "a" stays.
    next.border = event.border;
    next.avatarEffect = event.avatarEffect;
    next.bubble = event.hasBubble ? event.bubble : current.bubble;
    next.bubbleOnCharacters = event.bubbleOnCharacters.value_or(current.bubbleOnCharacters);
    next.nameplate = event.hasNameplate ? event.nameplate : current.nameplate;
    set(event.userId, next);
    // The cached profile still holds the old appearance, so it goes and the next profile call asks
    // anew.
    profiles_.remove(event.userId);
}

std::optional<PublicProfile> AppearanceService::cachedProfile(const QString& userId) const {
    const auto found = profiles_.constFind(userId);
    return found == profiles_.constEnd() ? std::nullopt : std::optional(*found);
}

// A cached profile has no age limit: it serves until an event, a change of one's own or reset
// removes it. When asking fails, even with `refresh`, the answer falls back to the cached one.
QCoro::Task<std::optional<PublicProfile>> AppearanceService::profile(QString userId, bool refresh) {
    if (!refresh) {
        if (std::optional<PublicProfile> cached = cachedProfile(userId)) {
            co_return cached;
        }
    }
    QPointer<AppearanceService> self(this);
    try {
        const QString path = QStringLiteral("/profile/users/") + HttpService::pathSegment(userId);
        HttpResponse response = co_await http_.get(url(path));
        if (!self) {
            co_return std::nullopt;
        }
        if (response.statusCode != 200) {
            qCDebug(lcAppearance).noquote() << "Appearance: profile" << userId << "→" << response.statusCode;
            co_return cachedProfile(userId);
        }
        PublicProfile read = PublicProfile::fromJson(objectOf(response));
        profiles_.insert(userId, read);
        // The profile carries the full look too, so it is stamped and counted like an event. That
        // spares a batch request and outdates one already sent.
        fetchedAt_.insert(userId, clock_.nowMs());
        changedBySource(userId);
        set(userId, read.appearance.look());
        co_return read;
    } catch (const std::exception& e) {
        if (!self) {
            co_return std::nullopt;
        }
        qCDebug(lcAppearance).noquote() << "Appearance: profile" << userId << "failed:" << failureText(e);
        co_return cachedProfile(userId);
    }
}

// mine_ is set before any signal goes out, so listeners to the look or to mineChanged read the new
// appearance. Until loadMine has given a user id, only mine_ changes.
void AppearanceService::makeMine(const ProfileAppearance& appearance) {
    mine_ = appearance;
    if (myUserId_) {
        fetchedAt_.insert(*myUserId_, clock_.nowMs());
        changedBySource(*myUserId_);
        set(*myUserId_, appearance.look());
        profiles_.remove(*myUserId_);
    }
    Q_EMIT mineChanged();
}

QCoro::Task<std::optional<ProfileAppearance>> AppearanceService::loadMine(QString userId) {
    // Recorded before the request, because makeMine needs it when the answer arrives, and kept if
    // loading fails so that a later updateMine still reaches the user's look.
    myUserId_ = userId;
    QPointer<AppearanceService> self(this);
    try {
        HttpResponse response = co_await http_.get(url(QStringLiteral("/profile/appearance")));
        if (!self) {
            co_return std::nullopt;
        }
        if (response.statusCode == 200) {
            makeMine(ProfileAppearance::fromJson(objectOf(response)));
        }
    } catch (const std::exception& e) {
        if (!self) {
            co_return std::nullopt;
        }
        qCDebug(lcAppearance).noquote() << "Appearance: could not load mine:" << failureText(e);
    }
    const std::optional<ProfileAppearance> now = mine_;
    co_return now;
}

// Turns every outcome but a 200 into an AppearanceException, so callers only have to read a good
// answer. After the request it touches nothing but its own locals.
QCoro::Task<HttpResponse> AppearanceService::guarded(Method method, QString path, QJsonValue body) {
    HttpResponse response;
    try {
        if (method == Method::put) {
            response = co_await http_.put(url(path), body);
        } else if (method == Method::post) {
            response = co_await http_.post(url(path), body);
        } else {
            response = co_await http_.del(url(path), body);
        }
    } catch (const std::exception& e) {
        throw AppearanceException(
            ErrorMessages::isNetworkError(e) ? AppearanceFailure::offline : AppearanceFailure::generic,
            failureText(e));
    }
    if (response.statusCode == 200) {
        co_return response;
    }
    if (response.statusCode == 403) {
        throw AppearanceException(AppearanceFailure::notOwned);
    }
    // Comes ahead of the refusal test, so a 400 whose body contains "bio" ends here.
    if (response.statusCode == 400 && response.body.contains(QStringLiteral("bio"))) {
        throw AppearanceException(AppearanceFailure::bioTooLong);
    }
    const std::optional<ContentRefusal> refusal =
        ContentRefusal::fromResponse(response.statusCode, response.body.toUtf8());
    if (refusal && refusal->field == RefusalField::bio) {
        throw AppearanceException(AppearanceFailure::bioNotAllowed);
    }
    throw AppearanceException(AppearanceFailure::generic, QStringLiteral("HTTP %1").arg(response.statusCode));
}

QCoro::Task<ProfileAppearance> AppearanceService::updateMine(AppearanceUpdate update) {
    QPointer<AppearanceService> self(this);
    const HttpResponse response =
        co_await guarded(Method::put, QStringLiteral("/profile/appearance"), update.toJson());
    const ProfileAppearance appearance = ProfileAppearance::fromJson(objectOf(response));
    // If the service went away meanwhile, there is nothing left to update, but the caller still
    // gets the appearance the server answered with.
    if (self) {
        makeMine(appearance);
    }
    co_return appearance;
}

QCoro::Task<ProfileAppearance> AppearanceService::clearBanner() {
    QPointer<AppearanceService> self(this);
    const HttpResponse response =
        co_await guarded(Method::del, QStringLiteral("/profile/banner"), QJsonValue());
    const ProfileAppearance appearance = ProfileAppearance::fromJson(objectOf(response));
    if (self) {
        makeMine(appearance);
    }
    co_return appearance;
}

// Three steps in a fixed order: ask for an upload address, send the picture there, then attach it
// by its image id. The type named in the first step is also the one the upload uses.
QCoro::Task<ProfileAppearance> AppearanceService::uploadBanner(PickedFile file,
                                                               std::optional<BannerFraming> framing) {
    QPointer<AppearanceService> self(this);
    // The type the screen read from the picture's bytes; a file without one goes as JPEG.
    const QString contentType =
        file.mimeType().value_or(QString()).isEmpty() ? QStringLiteral("image/jpeg") : *file.mimeType();
    const QJsonObject askBody{{QStringLiteral("file_type"), contentType}};
    const HttpResponse ask =
        co_await guarded(Method::post, QStringLiteral("/profile/banner/upload-url"), askBody);
    const QJsonObject target = objectOf(ask);
    const QJsonValue uploadUrl = target.value(QStringLiteral("upload_url"));
    const QJsonValue imageId = target.value(QStringLiteral("image_id"));
    // Checked before the upload, so no picture is sent that could not be attached afterwards for
    // want of an id.
    if (!uploadUrl.isString() || !imageId.isString()) {
        throw FormatException(
            QStringLiteral("the upload address answer lacks \"upload_url\" or \"image_id\""));
    }
    // The pre-signed address carries its own permission: FileUtils sends no identity token there.
    co_await FileUtils::uploadToUrl(uploadUrl.toString(), file, contentType);
    QJsonObject body{{QStringLiteral("image_id"), imageId.toString()}};
    if (framing) {
        body.insert(QStringLiteral("framing"), framing->toJson());
    }
    // The time limit runs from the first try at attaching, so a slow upload does not use it up.
    const qint64 started = clock_.monotonicMs();
    for (int attempt = 0;; ++attempt) {
        // Calls http_ directly because guarded would turn a 400 into an exception, and here a 400
        // means try again.
        const HttpResponse response = co_await http_.put(url(QStringLiteral("/profile/banner")), body);
        if (!self) {
            throw AppearanceException(AppearanceFailure::generic, QStringLiteral("gone"));
        }
        if (response.statusCode == 200) {
            // The refresher may be an empty function, and calling that would throw. It runs before
            // the answer is read, so the balance is refreshed even if the answer turns out
            // unreadable.
            if (refreshBalance_) {
                refreshBalance_();
            }
            const ProfileAppearance appearance = ProfileAppearance::fromJson(objectOf(response));
            makeMine(appearance);
            co_return appearance;
        }
        if (response.statusCode == 402) {
            throw AnimatedPictureCreditsException();
        }
        if (PictureNotAllowedException::isIn(response.statusCode, response.body.toUtf8())) {
            throw PictureNotAllowedException();
        }
        // Only a 400 is tried again. The limit is checked before the wait: a 400 after 44,900 ms
        // still waits up to 4000 ms and gets one more try.
        if (response.statusCode != 400 || clock_.monotonicMs() - started > kBannerRetryMs) {
            throw AppearanceException(AppearanceFailure::generic,
                                      QStringLiteral("HTTP %1").arg(response.statusCode));
        }
        co_await async::sleep(clock_, bannerWaitMs(attempt));
    }
}

void AppearanceService::reset() {
    // Cancelled together with clearing pending_, so ids gathered for the old account are not sent.
    flushTimer_->cancel();
    pending_.clear();
    // Without the stamps, the next lookOf asks for each user again instead of treating the emptied
    // look as fresh.
    fetchedAt_.clear();
    profiles_.clear();
    myUserId_.reset();
    const bool hadMine = mine_.has_value();
    mine_.reset();
    // The notifiers are emptied in place because views hold references to them. Only those that
    // had a look send a signal.
    for (auto& [userId, look] : looks_) {
        look->setValue(AvatarLook{});
    }
    preferences_.remove(kLooksKey);
    // Sent last and only if there was an appearance, so listeners find mine() already empty.
    if (hadMine) {
        Q_EMIT mineChanged();
    }
}

}  // namespace zt

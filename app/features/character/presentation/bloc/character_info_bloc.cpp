/*
 * Answers character lookups for one screen from memory and brings each copy up to date through the
 * repository. A lookup returns what memory_ or the persistent cache holds and queues an event; the
 * load, refresh and replace handlers then write memory_ and emit states. pending_ holds the work
 * in flight per id so that later work on the id can wait for it, fetched_ the ids already read,
 * and queued_ the ids whose refresh has not started yet. Ids are never removed from memory_ or
 * fetched_. After a wait the coroutines check emit.isDone() before they touch these members again.
 */
#include "features/character/presentation/bloc/character_info_bloc.h"

#include "core/connection/app_returns.h"
#include "core/errors/error_messages.h"
#include "core/models/websocket_response.h"
#include "core/services/auth/auth_reports.h"
#include "core/services/connectivity_service.h"
#include "core/services/websocket_service.h"
#include "features/character/data/character_log.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/character/data/models/character_model.h"
#include "features/character/data/services/character_repository.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// Each optional has two levels: an empty outer one keeps the current value, while a set outer one
// with an empty inner one clears it. A plain std::nullopt therefore means keep, so the failure
// state of fetch() still carries the character of an earlier step.
CharacterInfoState CharacterInfoState::copyWith(CharacterInfoStatus nextStatus,
                                                std::optional<std::optional<Character>> nextCharacter,
                                                std::optional<std::optional<QString>> nextError) const {
    CharacterInfoState next = *this;
    next.status = nextStatus;
    if (nextCharacter) {
        next.character = std::move(*nextCharacter);
    }
    if (nextError) {
        next.error = std::move(*nextError);
    }
    return next;
}

CharacterInfoBloc::CharacterInfoBloc(CharacterRepository& repository, WebSocketService* responses,
                                     OnlineTest online, QObject* parent)
    : Bloc(CharacterInfoState{}, parent), repository_(repository), online_(std::move(online)) {
    setObjectName(u"CharacterInfoBloc"_s);
    on<CharacterInfoLoadRequested>(
        [this](const CharacterInfoLoadRequested& e, Emitter& emit) { return load(e.characterId, emit); });
    on<CharacterInfoRefreshRequested>([this](const CharacterInfoRefreshRequested& e, Emitter& emit) {
        return refresh(e.characterIds, emit);
    });
    subscriptions_.append(QObject::connect(&repository_.changes(), &CharacterChanges::changed, this,
                                           [this](const Character& character) {
                                               // An edit cannot bring a new id into memory_; it
                                               // only replaces a copy already held.
                                               if (!isClosed() && memory_.contains(character.id)) {
                                                   add(CharacterInfoReplaced{character});
                                               }
                                           }));
    if (responses) {
        subscriptions_.append(QObject::connect(
            responses, &WebSocketService::responses, this, [this](const WebSocketResponsePtr& response) {
                // The cast yields null for other response types and for an empty pointer, so both
                // are skipped.
                const auto* changed = dynamic_cast<const ChatCharacterChangedResponse*>(response.get());
                if (changed && changed->changeType == "edited"_L1) {
                    triggerRefresh(changed->characterIds);
                }
            }));
    }
    // The list is a snapshot of fetched_ at the moment of the return, so an id whose first read is
    // still running is not in it.
    subscriptions_.append(
        QObject::connect(&AppReturns::returns(), &ReturnsNotifier::valueChanged, this,
                         [this](int) { triggerRefresh(QStringList(fetched_.begin(), fetched_.end())); }));
    on<CharacterInfoReplaced>([this](const CharacterInfoReplaced& e, Emitter& emit) {
        memory_.insert(e.character.id, e.character);
        // An edited copy counts as read, so the next getCachedOrLoad() for it queues no load.
        fetched_.insert(e.character.id);
        emit(state().copyWith(CharacterInfoStatus::success, e.character));
    });
    preload();
}

CharacterInfoBloc::~CharacterInfoBloc() = default;

std::unique_ptr<CharacterInfoBloc> CharacterInfoBloc::create(CharacterRepository& repository,
                                                             locator::Locator& registry) {
    WebSocketService* socket =
        registry.isRegistered<WebSocketService>() ? &registry.get<WebSocketService>() : nullptr;
    // Stays empty without a connectivity service, which fetch() and fetchAgain() take as online.
    // The lambda below keeps a plain pointer, so the service must outlive the bloc.
    OnlineTest online;
    if (registry.isRegistered<ConnectivityService>()) {
        const ConnectivityService* connectivity = &registry.get<ConnectivityService>();
        online = [connectivity] { return connectivity->online(); };
    }
    return std::make_unique<CharacterInfoBloc>(repository, socket, std::move(online));
}

// The signals are disconnected before the base class closes, so none of them can add an event to a
// closed bloc.
void CharacterInfoBloc::close() {
    for (const QMetaObject::Connection& connection : subscriptions_) {
        QObject::disconnect(connection);
    }
    subscriptions_.clear();
    Bloc::close();
}

// Fills memory_ without emitting and without marking anything in fetched_, so the first lookup of
// a preloaded id still queues a load that confirms it. If the whole cache cannot be read, memory_
// starts empty; an entry that cannot be parsed is skipped and the others are kept.
void CharacterInfoBloc::preload() {
    QMap<QString, QJsonObject> all;
    try {
        all = repository_.cache().getAllCachedCharacters();
    } catch (const std::exception& e) {
        characterLog(u"Error preloading character cache: "_s + QString::fromUtf8(e.what()));
    }
    int taken = 0;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        try {
            memory_.insert(it.key(), characterFromJson(it.value()));
            ++taken;
        } catch (const std::exception& e) {
            characterLog(u"Error preloading character "_s + it.key() + u": "_s + QString::fromUtf8(e.what()));
        }
    }
    if (taken > 0) {
        characterLog(u"📦 Preloaded %1 characters into memory"_s.arg(taken));
    }
}

std::optional<Character> CharacterInfoBloc::getCachedOrLoad(const QString& characterId) {
    if (characterId.isEmpty()) {
        return std::nullopt;
    }
    if (const auto it = memory_.constFind(characterId); it != memory_.constEnd()) {
        // Taken by value because an insert into memory_ may rehash it and invalidate the iterator.
        const Character character = *it;
        if (!pending_.contains(characterId) && !fetched_.contains(characterId)) {
            add(CharacterInfoLoadRequested{characterId});
        }
        return character;
    }
    std::optional<Character> cached;
    try {
        if (const std::optional<QJsonObject> entry = repository_.cache().getCachedCharacter(characterId)) {
            cached = characterFromJson(*entry);
            memory_.insert(characterId, *cached);
        }
    } catch (const std::exception& e) {
        characterLog(u"Error loading from persistent cache: "_s + QString::fromUtf8(e.what()));
        cached.reset();
    }
    // fetched_ is not consulted on this path: an id that was read but has no character is queued
    // again at each lookup, unless work on it is in flight.
    if (!pending_.contains(characterId)) {
        add(CharacterInfoLoadRequested{characterId});
    }
    return cached;
}

// Removes the entry only if it still belongs to the caller. If a refresh with token 3 ends and a
// waiting one has already stored token 4 for the same id, release(id, 3) leaves the newer entry in
// place.
void CharacterInfoBloc::release(const QString& id, int token) {
    const auto it = pending_.constFind(id);
    if (it != pending_.constEnd() && it->token == token) {
        pending_.erase(it);
    }
}

// The id is a value, not a reference, so it lives in the coroutine frame across the waits even
// when the event that carried it is gone.
QCoro::Task<> CharacterInfoBloc::load(QString id, Emitter emit) {
    const bool wasCached = memory_.contains(id);
    if (const auto it = pending_.constFind(id); it != pending_.constEnd()) {
        characterLog(u"⏳ Request already in progress for character: "_s + id);
        // Copied out of the entry, since the running load erases that entry before it completes
        // the result.
        const async::SharedResult<void> running = it->done;
        try {
            co_await running;
        } catch (...) {
            // the first load reports its own failure
        }
        co_return;
    }
    // The id is taken before the first emit: a listener that asks for it again joins this load.
    const int token = ++nextToken_;
    async::Completer<void> done;
    pending_.insert(id, Pending{token, done.result()});
    if (wasCached) {
        emit(state().copyWith(CharacterInfoStatus::success, memory_.value(id)));
    } else {
        emit(state().copyWith(CharacterInfoStatus::loading));
    }
    std::exception_ptr failure;
    try {
        co_await fetch(id, wasCached, emit);
    } catch (...) {
        failure = std::current_exception();
    }
    // The id is released before the result is completed, so a waiter that resumes finds it free.
    // The completer lives in this frame, so waiters are woken even when the emitter is done and
    // the release is skipped.
    if (!emit.isDone()) {
        release(id, token);
    }
    if (failure) {
        done.fail(failure);
        std::rethrow_exception(failure);
    }
    done.complete();
}

// Reads one character and turns a failed read into a log line or a failure state instead of
// throwing it on to load(). Only a cached id that is offline is marked as read without a request;
// an uncached one is still asked for.
QCoro::Task<void> CharacterInfoBloc::fetch(QString id, bool wasCached, Emitter emit) {
    if (wasCached && online_ && !online_()) {
        fetched_.insert(id);
        co_return;
    }
    std::optional<Character> character;
    std::exception_ptr failure;
    try {
        // True for the first read of this instance; false when an id read before without a result
        // is asked for again.
        const bool force = !fetched_.contains(id);
        character = co_await repository_.getCharacterCached(id, force);
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) {
        co_return;
    }
    // A failed read leaves the id out of fetched_, so the next lookup queues another load.
    if (failure) {
        if (ErrorMessages::shouldReportToSentry(failure)) {
            auth_reports::exception(failure, {{u"bloc"_s, u"CharacterInfoBloc"_s}},
                                    QJsonObject{{"character"_L1, QJsonObject{{"characterId"_L1, id}}}});
        }
        if (wasCached || ErrorMessages::isNetworkError(failure)) {
            characterLog(u"Failed to load character "_s + id + u": "_s + failureText(failure));
        } else {
            emit(state().copyWith(CharacterInfoStatus::failure, std::nullopt,
                                  ErrorMessages::getErrorMessage(failureText(failure))));
        }
        co_return;
    }
    fetched_.insert(id);
    // No character came back: the id counts as read, a copy in memory stays as it is and nothing
    // is emitted.
    if (!character) {
        co_return;
    }
    const std::optional<QString> before = wasCached ? memory_.value(id).avatarImageId : std::nullopt;
    memory_.insert(id, *character);
    if (wasCached && before != character->avatarImageId) {
        characterLog(u"🖼️ Avatar changed for character "_s + id);
    }
    emit(state().copyWith(CharacterInfoStatus::success, *character));
}

// Drops ids this instance neither read nor is reading, and ids already waiting in queued_. For {a,
// a, s} with only a read, the event carries just a.
void CharacterInfoBloc::triggerRefresh(const QStringList& ids) {
    if (isClosed()) {
        return;
    }
    QStringList fresh;
    for (const QString& id : ids) {
        if ((fetched_.contains(id) || pending_.contains(id)) && !queued_.contains(id)) {
            queued_.insert(id);
            fresh.append(id);
        }
    }
    if (!fresh.isEmpty()) {
        add(CharacterInfoRefreshRequested{fresh});
    }
}

QCoro::Task<> CharacterInfoBloc::refresh(QStringList ids, Emitter emit) {
    // The results are collected before the first wait, because pending_ can change while this
    // coroutine is suspended.
    QList<async::SharedResult<void>> running;
    for (const QString& id : ids) {
        if (const auto it = pending_.constFind(id); it != pending_.constEnd()) {
            running.append(it->done);
        }
    }
    for (const async::SharedResult<void>& wait : running) {
        try {
            co_await wait;
        } catch (...) {
            // a failed load or refresh leaves the id to this refresh
        }
        if (emit.isDone()) {
            co_return;
        }
    }
    // Until here a further edit of these ids is covered by this refresh, which has not read yet.
    // From here on it queues a new refresh, which waits for this one through pending_.
    for (const QString& id : ids) {
        queued_.remove(id);
    }
    async::Completer<void> completer;
    const int token = ++nextToken_;
    // All ids share one token and one result, so a load of any of them waits for the whole
    // refresh.
    for (const QString& id : ids) {
        pending_.insert(id, Pending{token, completer.result()});
    }
    std::exception_ptr failure;
    try {
        co_await fetchAgain(ids, emit);
    } catch (...) {
        failure = std::current_exception();
    }
    // Completed after a failure too, and before the early return, so waiters are woken on every
    // path; the failure itself is rethrown only here, once the ids are released.
    completer.complete();
    if (emit.isDone()) {
        co_return;
    }
    for (const QString& id : ids) {
        release(id, token);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> CharacterInfoBloc::fetchAgain(QStringList ids, Emitter emit) {
    const bool online = !online_ || online_();
    QStringList reading;
    for (const QString& id : ids) {
        if (!online && memory_.contains(id)) {
            fetched_.insert(id);
        } else {
            reading.append(id);
        }
    }
    if (reading.isEmpty()) {
        co_return;
    }
    const QMap<QString, std::optional<Character>> fresh = co_await repository_.refreshCharacters(reading);
    if (emit.isDone()) {
        co_return;
    }
    for (const QString& id : reading) {
        fetched_.insert(id);
        // An id missing from the map gives an empty optional, just like a character that is gone,
        // so both keep the old copy and emit nothing.
        const std::optional<Character> character = fresh.value(id);
        if (!character) {
            continue;
        }
        memory_.insert(id, *character);
        emit(state().copyWith(CharacterInfoStatus::success, *character));
    }
}

}  // namespace zt

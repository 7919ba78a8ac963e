#pragma once
// A by-id cache of characters of any owner for one screen (the chat screen, the chat settings, a
// channel's settings): speaker names and avatars, reply previews, mentions, typing rows.
//
//     auto info = CharacterInfoBloc::create(repository, registry);   // preloads the persistent cache
//     std::optional<Character> c = info->getCachedOrLoad(id);         // never waits; may queue a load
//     info->listen(this, [this](const CharacterInfoState& s) { if (s.character) redraw(s.character->id); });
//     info->close();
//
// Contract:
// - `getCachedOrLoad` only reads memory and the persistent cache; a load is queued only for an id not
//   read yet by this instance and not in flight. Each id is read from the service once per instance
//   (forced the first time, so a preloaded copy is confirmed).
// - Work on one id is serialised: a second load waits for the first and emits nothing; a refresh
//   waits for the loads and refreshes in flight of its ids and then holds them.
// - One state for the whole cache: each emitted state concerns the character of the latest step;
//   screens compare its id with the one they wait for. Equal states are not emitted again.
// - Refreshes: a "chatCharacterChanged" event of change type "edited" and every return of the app
//   (AppReturns::returns) re-read the ids this instance read or is reading, in batches of 50; an id
//   already queued for a refresh is not queued twice. The user's own edits (the repository's
//   `changes`) replace known characters at once; unknown ones are ignored.
// - Offline, a cached copy is shown and counted as read, without a request.
// - A gone character never makes a failure state; a failure state comes only for an uncached id whose
//   read failed for another reason than the network.
// - After `close()` nothing is triggered any more. UI thread only.

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "features/character/domain/character.h"
#include "libs/async/shared_result.h"
#include "libs/bloc/bloc.h"

namespace zt::locator {
class Locator;
}

namespace zt {

class CharacterRepository;
class WebSocketService;

enum class CharacterInfoStatus { initial, loading, success, failure };

struct CharacterInfoState {
    CharacterInfoStatus status = CharacterInfoStatus::initial;
    std::optional<Character> character;
    std::optional<QString> error;

    // An omitted character or error keeps its current value.
    CharacterInfoState copyWith(CharacterInfoStatus nextStatus,
                                std::optional<std::optional<Character>> nextCharacter = std::nullopt,
                                std::optional<std::optional<QString>> nextError = std::nullopt) const;

    bool operator==(const CharacterInfoState&) const = default;
};

struct CharacterInfoLoadRequested {
    QString characterId;
};
struct CharacterInfoRefreshRequested {
    QStringList characterIds;
};
struct CharacterInfoReplaced {
    Character character;
};

using CharacterInfoEvent =
    std::variant<CharacterInfoLoadRequested, CharacterInfoRefreshRequested, CharacterInfoReplaced>;

class CharacterInfoBloc : public bloc::Bloc<CharacterInfoEvent, CharacterInfoState> {
public:
    using OnlineTest = std::function<bool()>;

    // `responses`: the realtime socket, when there is one. `online` defaults to always online. The
    // repository and the socket must outlive the holder.
    CharacterInfoBloc(CharacterRepository& repository, WebSocketService* responses = nullptr,
                      OnlineTest online = {}, QObject* parent = nullptr);
    ~CharacterInfoBloc() override;

    // With the socket and the connectivity service of the registry, when they are registered.
    static std::unique_ptr<CharacterInfoBloc> create(CharacterRepository& repository,
                                                     locator::Locator& registry);

    std::optional<Character> getCachedOrLoad(const QString& characterId);

    // Stops listening to edits, the socket and app returns, then closes.
    void close() override;

    // What this instance holds and has read (tests and diagnostics).
    int knownCount() const { return int(memory_.size()); }
    bool isFetched(const QString& id) const { return fetched_.contains(id); }
    bool isPending(const QString& id) const { return pending_.contains(id); }

private:
    struct Pending {
        int token = 0;
        async::SharedResult<void> done;
    };

    void preload();
    QCoro::Task<> load(QString id, Emitter emit);
    QCoro::Task<void> fetch(QString id, bool wasCached, Emitter emit);
    QCoro::Task<> refresh(QStringList ids, Emitter emit);
    QCoro::Task<void> fetchAgain(QStringList ids, Emitter emit);
    void triggerRefresh(const QStringList& ids);
    void release(const QString& id, int token);

    CharacterRepository& repository_;
    OnlineTest online_;
    QHash<QString, Character> memory_;
    QHash<QString, Pending> pending_;
    QSet<QString> fetched_;
    QSet<QString> queued_;
    int nextToken_ = 0;
    QList<QMetaObject::Connection> subscriptions_;
};

}  // namespace zt

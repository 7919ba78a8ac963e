#pragma once
// The state holder of one World feed tab: the first page for its order and filter, refreshes, further
// pages without repeats, and local edits (a chat or a blocked owner's chats removed, a chat replaced).
//
//     WorldFeedBloc feed(DiscoverSort::hot, world);
//     feed.add(LoadFeed{filter});         // list cleared, then the first page
//     feed.add(RefreshFeed{filter});      // the list stays on screen meanwhile
//     feed.add(LoadMoreFeed{});           // only with more to come and a cursor
//
// Handlers run as soon as their event arrives (a new load does not wait for a running one); a
// generation counter decides who may still write: only the newest load, and a page appended by
// load-more only when no load began after it. A failed refresh keeps its items under the error
// status; a failed load-more only reports. UI thread only.

#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "features/world/domain/discover_chat.h"
#include "features/world/presentation/discovery_filter.h"
#include "features/world/world_services.h"
#include "libs/bloc/bloc.h"

namespace zt {

enum class WorldFeedStatus { initial, loading, loaded, loadingMore, error };

struct WorldFeedState {
    WorldFeedStatus status = WorldFeedStatus::initial;
    QList<DiscoverChat> items;
    bool hasMore = false;
    std::optional<QString> nextCursor;
    std::optional<QString> errorMessage;
    std::optional<WorldErrorKind> errorKind;
    DiscoveryFilter filter;

    struct Changes {
        std::optional<WorldFeedStatus> status{};
        std::optional<QList<DiscoverChat>> items{};
        std::optional<bool> hasMore{};
        std::optional<QString> nextCursor{};
        std::optional<DiscoveryFilter> filter{};
        std::optional<QString> errorMessage{};  // always taken: none unless given
        std::optional<WorldErrorKind> errorKind{};
        bool clearCursor = false;
    };
    WorldFeedState copyWith(const Changes& changes) const;

    bool operator==(const WorldFeedState&) const = default;
};

struct LoadFeed {
    DiscoveryFilter filter;
};
struct RefreshFeed {
    DiscoveryFilter filter;
};
struct LoadMoreFeed {};
struct RemoveFromFeed {
    QString chatId;
};
struct RemoveOwnerFromFeed {
    QString userId;
};
struct ReplaceInFeed {
    DiscoverChat chat;
};
using WorldFeedEvent =
    std::variant<LoadFeed, RefreshFeed, LoadMoreFeed, RemoveFromFeed, RemoveOwnerFromFeed, ReplaceInFeed>;

class WorldFeedBloc : public bloc::Bloc<WorldFeedEvent, WorldFeedState> {
public:
    WorldFeedBloc(DiscoverSort sort, WorldService& world, QObject* parent = nullptr);

    DiscoverSort sort() const { return sort_; }

private:
    QCoro::Task<> load(DiscoveryFilter filter, bool clear, bloc::Emitter<WorldFeedState>& emit);
    QCoro::Task<> loadMore(bloc::Emitter<WorldFeedState>& emit);
    DiscoverQuery queryFor(const DiscoveryFilter& filter, std::optional<QString> cursor) const;

    DiscoverSort sort_;
    WorldService& world_;
    int generation_ = 0;
};

}  // namespace zt

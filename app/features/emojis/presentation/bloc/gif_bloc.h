#pragma once
// The state holder of the picker's GIFs tab: trending GIFs when nothing is searched, a search's
// results otherwise, with loading and error states. The composer makes one for each opening of the
// picker panel and closes it with the panel.
//
//     GifBloc gifs(repository);
//     gifs.add(LoadTrendingGifs{});
//     gifs.add(SearchGifs{u"cat"_s});      // every keystroke, no debounce
//     gifs.listen(this, [](const GifState& s) { … s.status … s.gifs … });
//
// Events run as they arrive (a new keystroke's search does not wait for the previous one). Only the
// answer of the latest load or search is shown: an answer whose request was superseded meanwhile
// emits nothing, so a slow "ca" arriving after "cat" cannot replace the results of "cat". Failures
// become the user text of ErrorMessages. UI thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "core/services/gif_service.h"
#include "libs/bloc/bloc.h"

namespace zt {

class GifRepository;

enum class GifStatus { initial, loading, loadingMore, loaded, error };

struct GifState {
    GifStatus status = GifStatus::initial;
    QList<GifResult> gifs;
    QList<GifResult> favoriteGifs;
    QStringList recentSearches;
    std::optional<QString> currentQuery;
    std::optional<QString> errorMessage;
    bool hasMore = true;
    int nextPage = 2;

    bool operator==(const GifState&) const = default;

    struct Changes {
        std::optional<GifStatus> status = {};
        std::optional<QList<GifResult>> gifs = {};
        std::optional<QList<GifResult>> favoriteGifs = {};
        std::optional<QStringList> recentSearches = {};
        std::optional<QString> currentQuery = {};
        bool clearCurrentQuery = false;
        std::optional<QString> errorMessage = {};
        std::optional<bool> hasMore = {};
        std::optional<int> nextPage = {};
    };
    // A copy with the named changes; the error text is dropped unless a new one is given, the query
    // kept unless a new one is given or `clearCurrentQuery` is set.
    GifState copyWith(Changes changes) const;
};

struct LoadTrendingGifs {
    bool forceRefresh = false;
};
struct SearchGifs {
    QString query;
};
struct ClearSearch {};

using GifEvent = std::variant<LoadTrendingGifs, SearchGifs, ClearSearch>;

// What the GIFs tab's retry sends: the same search when a query is set, else trending past the cache.
GifEvent gifRetryEvent(const GifState& state);

class GifBloc : public bloc::Bloc<GifEvent, GifState> {
public:
    explicit GifBloc(GifRepository& repository, QObject* parent = nullptr);

private:
    QCoro::Task<void> loadTrending(bool forceRefresh, Emitter emit);
    QCoro::Task<void> search(QString query, Emitter emit);

    GifRepository& repository_;
    quint64 latest_ = 0;  // the ticket of the newest load or search
};

}  // namespace zt

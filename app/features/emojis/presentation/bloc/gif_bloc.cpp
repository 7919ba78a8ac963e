/*
 * Loads trending GIFs or a search's results in coroutines that emit a loading state first and then
 * a loaded or an error state. Both kinds of load share one counter, latest_: each takes the next
 * number as its ticket and compares it after every wait, so an older load ends without emitting.
 * Clearing a search and searching for blank text both end in a trending load, sent as a new event.
 * The repository is held by reference and must outlive the holder.
 */
#include "features/emojis/presentation/bloc/gif_bloc.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "features/emojis/data/gif_repository.h"

namespace zt {

GifState GifState::copyWith(Changes changes) const {
    GifState next = *this;
    if (changes.status)
        next.status = *changes.status;
    if (changes.gifs)
        next.gifs = std::move(*changes.gifs);
    if (changes.favoriteGifs)
        next.favoriteGifs = std::move(*changes.favoriteGifs);
    if (changes.recentSearches)
        next.recentSearches = std::move(*changes.recentSearches);
    // The reset comes before the assignment, so a new query wins when both are given.
    if (changes.clearCurrentQuery)
        next.currentQuery.reset();
    if (changes.currentQuery)
        next.currentQuery = std::move(changes.currentQuery);
    // Assigned without a check, unlike the others: this is what drops an old error on each change.
    next.errorMessage = std::move(changes.errorMessage);
    if (changes.hasMore)
        next.hasMore = *changes.hasMore;
    if (changes.nextPage)
        next.nextPage = *changes.nextPage;
    return next;
}

// A trending load resets the query when it starts, so a query still set means that a search came
// last.
GifEvent gifRetryEvent(const GifState& state) {
    if (state.currentQuery && !state.currentQuery->isEmpty())
        return SearchGifs{*state.currentQuery};
    return LoadTrendingGifs{true};
}

GifBloc::GifBloc(GifRepository& repository, QObject* parent)
    : Bloc(GifState{}, parent), repository_(repository) {
    on<LoadTrendingGifs>(
        [this](const LoadTrendingGifs& e, Emitter& emit) { return loadTrending(e.forceRefresh, emit); });
    on<SearchGifs>([this](const SearchGifs& e, Emitter& emit) { return search(e.query, emit); });
    on<ClearSearch>([this](const ClearSearch&, Emitter&) { add(LoadTrendingGifs{false}); });
}

// The emitter is taken by value because the coroutine lives on after the handler that started it
// has returned.
QCoro::Task<void> GifBloc::loadTrending(bool forceRefresh, Emitter emit) {
    const quint64 ticket = ++latest_;
    emit(state().copyWith({.status = GifStatus::loading, .clearCurrentQuery = true}));
    try {
        QCoro::Task<GifPage> asking = repository_.getTrendingGifs(forceRefresh, 1);
        const GifPage page = co_await std::move(asking);
        // With "ca" on ticket 1 and "cat" on ticket 2, latest_ is 2 when "ca" answers, so it stops
        // here.
        if (emit.isDone() || ticket != latest_)
            co_return;
        emit(state().copyWith({.status = GifStatus::loaded,
                               .gifs = page.results,
                               .favoriteGifs = repository_.favoriteGifs(),
                               .recentSearches = repository_.recentSearches(),
                               .hasMore = page.hasNext,
                               .nextPage = page.page + 1}));
    } catch (...) {
        const std::exception& failure = caughtException();
        if (emit.isDone() || ticket != latest_)
            co_return;
        // The GIFs are not named, so those on show stay under the error.
        emit(state().copyWith(
            {.status = GifStatus::error, .errorMessage = ErrorMessages::getErrorMessage(failure)}));
    }
}

QCoro::Task<void> GifBloc::search(QString query, Emitter emit) {
    // Leaves before taking a ticket; the trending load that follows takes one and so supersedes a
    // running search.
    if (query.trimmed().isEmpty()) {
        add(ClearSearch{});
        co_return;
    }
    const quint64 ticket = ++latest_;
    emit(state().copyWith({.status = GifStatus::loading, .currentQuery = query}));
    try {
        // Recorded before the request, so a search superseded at this point is still remembered
        // but never sent.
        QCoro::Task<void> recording = repository_.addToRecentSearches(query);
        co_await std::move(recording);
        if (emit.isDone() || ticket != latest_)
            co_return;
        QCoro::Task<GifPage> asking = repository_.searchGifs(query, 1);
        const GifPage page = co_await std::move(asking);
        if (emit.isDone() || ticket != latest_)
            co_return;
        emit(state().copyWith({.status = GifStatus::loaded,
                               .gifs = page.results,
                               .recentSearches = repository_.recentSearches(),
                               .hasMore = page.hasNext,
                               .nextPage = page.page + 1}));
    } catch (...) {
        const std::exception& failure = caughtException();
        if (emit.isDone() || ticket != latest_)
            co_return;
        emit(state().copyWith(
            {.status = GifStatus::error, .errorMessage = ErrorMessages::getErrorMessage(failure)}));
    }
}

}  // namespace zt

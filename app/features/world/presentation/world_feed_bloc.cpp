/*
 * Answers feed events by emitting changed copies of one WorldFeedState. Loads and refreshes share
 * a coroutine that asks for the first page; load-more asks for the page at the stored cursor and
 * merges it; local edits rewrite the list without a request. Emissions go through copyWith, so a
 * state given no error carries none. Both coroutines note generation_ before they wait and compare
 * it afterwards, and what they catch passes through failureOf to become a message and a kind.
 */
#include "features/world/presentation/world_feed_bloc.h"

#include <QSet>

#include "core/errors/error_messages.h"

namespace zt {

namespace {

struct FailureState {
    std::optional<QString> message;
    WorldErrorKind kind = WorldErrorKind::generic;
};

// Rethrows the stored exception so that its type can pick the handler. A WorldException keeps its
// own message and kind, and anything that is not a std::exception ends at the general message
// below.
FailureState failureOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const WorldException& e) {
        return {e.message(), e.kind()};
    } catch (const std::exception& e) {
        if (ErrorMessages::isNetworkError(e)) {
            // No message here: the offline kind alone tells the view which text to show.
            return {std::nullopt, WorldErrorKind::offline};
        }
        return {ErrorMessages::getErrorMessage(QString::fromUtf8(e.what())), WorldErrorKind::generic};
    } catch (...) {
    }
    return {ErrorMessages::getErrorMessage(QString()), WorldErrorKind::generic};
}

}  // namespace

// An absent field in the changes means "leave as it is", which is why dropping the cursor needs
// its own flag: an empty nextCursor could not say it. clearCursor wins when both are given.
WorldFeedState WorldFeedState::copyWith(const Changes& c) const {
    WorldFeedState next = *this;
    next.status = c.status.value_or(status);
    if (c.items) {
        next.items = *c.items;
    }
    next.hasMore = c.hasMore.value_or(hasMore);
    if (c.clearCursor) {
        next.nextCursor.reset();
    } else if (c.nextCursor) {
        next.nextCursor = c.nextCursor;
    }
    if (c.filter) {
        next.filter = *c.filter;
    }
    next.errorMessage = c.errorMessage;
    next.errorKind = c.errorKind;
    return next;
}

WorldFeedBloc::WorldFeedBloc(DiscoverSort sort, WorldService& world, QObject* parent)
    : Bloc(WorldFeedState{}, parent), sort_(sort), world_(world) {
    using Emit = bloc::Emitter<WorldFeedState>;
    on<LoadFeed>(
        [this](const LoadFeed& e, Emit& emit) -> QCoro::Task<> { return load(e.filter, true, emit); });
    on<RefreshFeed>(
        [this](const RefreshFeed& e, Emit& emit) -> QCoro::Task<> { return load(e.filter, false, emit); });
    on<LoadMoreFeed>([this](const LoadMoreFeed&, Emit& emit) -> QCoro::Task<> { return loadMore(emit); });
    // The local edits leave status, cursor and generation_ alone, so a running request still
    // counts and its answer is applied to the edited list. An edit that matches nothing still
    // emits, which clears the error fields.
    on<RemoveFromFeed>([this](const RemoveFromFeed& e, Emit& emit) {
        QList<DiscoverChat> kept;
        for (const DiscoverChat& chat : state().items) {
            if (chat.chatId != e.chatId) {
                kept.append(chat);
            }
        }
        emit(state().copyWith({.items = kept}));
    });
    on<RemoveOwnerFromFeed>([this](const RemoveOwnerFromFeed& e, Emit& emit) {
        QList<DiscoverChat> kept;
        for (const DiscoverChat& chat : state().items) {
            if (chat.ownerUserId != e.userId) {
                kept.append(chat);
            }
        }
        emit(state().copyWith({.items = kept}));
    });
    on<ReplaceInFeed>([this](const ReplaceInFeed& e, Emit& emit) {
        QList<DiscoverChat> items = state().items;
        for (DiscoverChat& chat : items) {
            if (chat.chatId == e.chat.chatId) {
                chat = e.chat;
            }
        }
        emit(state().copyWith({.items = items}));
    });
}

DiscoverQuery WorldFeedBloc::queryFor(const DiscoveryFilter& filter, std::optional<QString> cursor) const {
    DiscoverQuery query;
    query.sort = sort_;
    query.genre = filter.genre;
    query.language = filter.language;
    query.query = filter.query;
    query.includeMature = filter.includeMature;
    query.includeOwn = filter.includeOwn;
    query.onlyMine = filter.onlyMine;
    query.cursor = std::move(cursor);
    return query;
}

// The filter is taken by value because the coroutine goes on after the event that carried it.
QCoro::Task<> WorldFeedBloc::load(DiscoveryFilter filter, bool clear, bloc::Emitter<WorldFeedState>& emit) {
    // Raised before the first emission, so requests already waiting lose their right to write from
    // here on.
    const int generation = ++generation_;
    WorldFeedState::Changes loading{.status = WorldFeedStatus::loading, .filter = filter};
    // With hasMore false and no cursor, loadMore refuses to run until the first page has arrived.
    // A refresh keeps the old list and its cursor instead.
    if (clear) {
        loading.items = QList<DiscoverChat>();
        loading.hasMore = false;
        loading.clearCursor = true;
    }
    emit(state().copyWith(loading));
    std::optional<DiscoverFeedPage> page;
    std::exception_ptr failure;
    try {
        QCoro::Task<DiscoverFeedPage> request = world_.discoverChats(queryFor(filter, std::nullopt));
        page = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the failure is looked at, so an outdated error is dropped just like an
    // outdated page.
    if (emit.isDone() || generation != generation_) {
        co_return;
    }
    if (failure) {
        const FailureState f = failureOf(failure);
        emit(state().copyWith(
            {.status = WorldFeedStatus::error, .errorMessage = f.message, .errorKind = f.kind}));
        co_return;
    }
    // An absent cursor must be cleared explicitly, or the one from the previous list would
    // survive.
    emit(state().copyWith({.status = WorldFeedStatus::loaded,
                           .items = page->items,
                           .hasMore = page->hasMore,
                           .nextCursor = page->nextCursor,
                           .clearCursor = !page->nextCursor}));
}

QCoro::Task<> WorldFeedBloc::loadMore(bloc::Emitter<WorldFeedState>& emit) {
    const WorldFeedState current = state();
    if (!current.hasMore || current.status == WorldFeedStatus::loadingMore || !current.nextCursor) {
        co_return;
    }
    // Read but not raised: a further page gives way to a later load and does not cancel one.
    const int generation = generation_;
    emit(current.copyWith({.status = WorldFeedStatus::loadingMore}));
    std::optional<DiscoverFeedPage> page;
    std::exception_ptr failure;
    try {
        QCoro::Task<DiscoverFeedPage> request =
            world_.discoverChats(queryFor(current.filter, current.nextCursor));
        page = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone() || generation != generation_) {
        co_return;
    }
    if (failure) {
        const FailureState f = failureOf(failure);
        // The status returns to loaded and the cursor stays, so the same page can be asked for
        // again.
        emit(state().copyWith(
            {.status = WorldFeedStatus::loaded, .errorMessage = f.message, .errorKind = f.kind}));
        co_return;
    }
    // Built from the present state, not from the copy taken before the wait, so edits made
    // meanwhile hold. The set is not extended while appending: a, b followed by a page of b, c, c
    // gives a, b, c, c.
    QSet<QString> shown;
    for (const DiscoverChat& chat : state().items) {
        shown.insert(chat.chatId);
    }
    QList<DiscoverChat> items = state().items;
    for (const DiscoverChat& chat : page->items) {
        if (!shown.contains(chat.chatId)) {
            items.append(chat);
        }
    }
    emit(state().copyWith({.status = WorldFeedStatus::loaded,
                           .items = items,
                           .hasMore = page->hasMore,
                           .nextCursor = page->nextCursor,
                           .clearCursor = !page->nextCursor}));
}

}  // namespace zt

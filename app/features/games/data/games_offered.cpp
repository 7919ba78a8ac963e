/*
 * Asks the loader for the switch and publishes its answer through the notifier, unless the object
 * has gone meanwhile.
 */
#include "features/games/data/games_offered.h"

#include "libs/async/detach.h"

namespace zt {

GamesOffered::GamesOffered(bool start, Loader loader) : BoolNotifier(start), loader_(std::move(loader)) {}

GamesOffered::~GamesOffered() {
    *alive_ = false;
}

void GamesOffered::refresh() {
    async::detach(refreshed(), QStringLiteral("GamesOffered"));
}

QCoro::Task<> GamesOffered::refreshed() {
    if (!loader_) {
        co_return;
    }
    // The frame keeps its own share of the flag, because `this` may be destroyed during the await.
    const std::shared_ptr<bool> alive = alive_;
    try {
        QCoro::Task<bool> load = loader_();
        const bool games = co_await std::move(load);
        if (*alive) {
            setValue(games);
        }
    } catch (...) {
        // A failed read keeps what was known.
    }
}

}  // namespace zt

#pragma once
// The GIF state holder's view of the GIF service: trending and search pages, favourites and recent
// searches. `GifRepositoryImpl` forwards each call to `GifService` unchanged. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include "core/services/gif_service.h"

namespace zt {

class GifRepository {
public:
    virtual ~GifRepository() = default;

    virtual QCoro::Task<GifPage> getTrendingGifs(bool forceRefresh = false, int page = 1) = 0;
    virtual QCoro::Task<GifPage> searchGifs(QString query, int page = 1) = 0;
    virtual QList<GifResult> favoriteGifs() const = 0;
    virtual QStringList recentSearches() const = 0;
    virtual QCoro::Task<void> addToRecentSearches(QString query) = 0;
};

class GifRepositoryImpl : public GifRepository {
public:
    explicit GifRepositoryImpl(GifService& service) : service_(service) {}

    QCoro::Task<GifPage> getTrendingGifs(bool forceRefresh = false, int page = 1) override {
        return service_.getTrendingGifs(forceRefresh, page);
    }
    QCoro::Task<GifPage> searchGifs(QString query, int page = 1) override {
        return service_.searchGifs(std::move(query), page);
    }
    QList<GifResult> favoriteGifs() const override { return service_.favoriteGifs(); }
    QStringList recentSearches() const override { return service_.recentSearches(); }
    QCoro::Task<void> addToRecentSearches(QString query) override {
        return service_.addToRecentSearches(std::move(query));
    }

private:
    GifService& service_;
};

}  // namespace zt

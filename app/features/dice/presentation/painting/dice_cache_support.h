#pragma once
// What the dice image caches share: their log category, keyed builds that every caller of one key
// joins, and the resampling of raw map bytes (normal and height maps must never be premultiplied:
// their alpha is a height, not a coverage).

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QString>
#include <functional>
#include <utility>

#include "libs/async/shared_result.h"

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcDice)

namespace dice_cache {

// One build per key: callers of a key that is being built wait for that build. `store` runs once,
// when the build succeeds and its key was not dropped meanwhile; the entry goes when the build ends,
// with or without success, so a failed build leaves nothing and the next request builds again.
template <typename T>
class KeyedFlights {
public:
    QCoro::Task<T> join(const QString& key, std::function<QCoro::Task<T>()> start,
                        std::function<void(const T&)> store) {
        async::SharedResult<T> result;
        if (const auto it = running_.constFind(key); it != running_.constEnd() && it->second.isValid()) {
            result = it->second;
        } else {
            // The build is made before its entry, so a start that throws leaves no entry behind; a
            // build that ends (or fails) before it first waits has freed its entry when it is shared.
            QCoro::Task<T> build = start();
            const quint64 id = ++next_;
            running_.insert(key, {id, {}});
            result = async::shared(settle(this, key, id, std::move(build), std::move(store)));
            if (const auto mine = running_.find(key); mine != running_.end() && mine->first == id) {
                mine->second = result;  // still running
            }
        }
        T value = co_await result;
        co_return value;
    }

    bool isRunning(const QString& key) const { return running_.contains(key); }
    // Forgets the builds of the keys that match; their callers still get their results, which are
    // then stored nowhere.
    void dropIf(const std::function<bool(const QString&)>& matches) {
        for (auto it = running_.begin(); it != running_.end();) {
            it = matches(it.key()) ? running_.erase(it) : std::next(it);
        }
    }
    void clear() { running_.clear(); }

private:
    static QCoro::Task<T> settle(KeyedFlights* self, QString key, quint64 id, QCoro::Task<T> build,
                                 std::function<void(const T&)> store) {
        try {
            T value = co_await build;
            if (self->finish(key, id) && store) {
                store(value);
            }
            co_return value;
        } catch (...) {
            self->finish(key, id);
            throw;
        }
    }
    bool finish(const QString& key, quint64 id) {
        const auto it = running_.find(key);
        if (it == running_.end() || it->first != id) {
            return false;
        }
        running_.erase(it);
        return true;
    }

    QHash<QString, std::pair<quint64, async::SharedResult<T>>> running_;
    quint64 next_ = 0;
};

// The image as unpremultiplied RGBA8888 bytes of its own (a map's channels are taken as they are).
QImage asRawRgba(const QImage& image);
// Bilinear resampling of every channel on its own, premultiplied or not as the image is.
QImage resampleRaw(const QImage& image, int width, int height);
// The image, then its halvings into squares, down to the first one 64 pixels wide or less.
std::vector<QImage> buildMips(const QImage& image);

}  // namespace dice_cache

}  // namespace zt

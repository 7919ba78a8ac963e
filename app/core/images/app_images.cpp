#include "core/images/app_images.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtConcurrent>
#include <cmath>

#include "core/errors/app_exception.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

struct Memory {
    QCache<QString, QImage> images{AppImages::kMemoryEntries};
    AppImages::Fetcher fetcher;
    int fetches = 0;
    int evictions = 0;
};

Memory& memory() {
    static Memory m;
    return m;
}

QCoro::Task<QByteArray> fetchFromNetwork(QUrl url) {
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    co_await reply;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        throw NetworkException(u"Failed to load picture: "_s +
                               (status ? QString::number(status) : reply->errorString()));
    }
    co_return reply->readAll();
}

QImage decode(const QByteArray& bytes, int pixels) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (pixels > 0) {
        const QSize full = reader.size();
        if (full.isValid() && (full.width() > pixels || full.height() > pixels)) {
            reader.setScaledSize(full.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding));
        }
    }
    return reader.read();
}

}  // namespace

QString ImageRequest::baseKey() const {
    return cacheKey && !cacheKey->isEmpty() ? u"key:"_s + *cacheKey : u"url:"_s + url.toString();
}

QString ImageRequest::memoryKey() const {
    return baseKey() + u'@' + QString::number(pixels);
}

int AppImages::avatarBucket(double size, double pixelRatio) {
    const double wanted = size * pixelRatio * 1.25;
    if (!(wanted > 0) || !std::isfinite(wanted)) {
        return 0;
    }
    for (const int bucket : kBuckets) {
        if (bucket >= wanted) {
            return bucket;
        }
    }
    return 0;
}

ImageRequest AppImages::avatar(double pixelRatio, const QString& url, double size,
                               std::optional<QString> cacheKey) {
    return {QUrl(url), std::move(cacheKey), avatarBucket(size, pixelRatio)};
}

bool AppImages::isFetchable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http"_L1 || scheme == "https"_L1) && !url.host().isEmpty();
}

std::optional<QImage> AppImages::fromMemory(const ImageRequest& request) {
    if (const QImage* hit = memory().images.object(request.memoryKey())) {
        return *hit;
    }
    return std::nullopt;
}

QCoro::Task<QImage> AppImages::load(ImageRequest request) {
    if (const std::optional<QImage> hit = fromMemory(request)) {
        co_return *hit;
    }
    if (!isFetchable(request.url)) {
        throw Exception(u"Pictures are fetched from web addresses only"_s);
    }
    ++memory().fetches;
    QByteArray bytes;
    if (memory().fetcher) {
        bytes = co_await memory().fetcher(request.url);
    } else {
        bytes = co_await fetchFromNetwork(request.url);
    }
    const int pixels = request.pixels;
    QFuture<QImage> decoding = QtConcurrent::run([bytes, pixels] { return decode(bytes, pixels); });
    const QImage picture = co_await decoding;
    if (picture.isNull()) {
        throw Exception(u"The picture could not be decoded"_s);
    }
    memory().images.insert(request.memoryKey(), new QImage(picture));
    co_return picture;
}

QCoro::Task<void> AppImages::evict(QString url, std::optional<QString> cacheKey) {
    ++memory().evictions;
    const QString base = ImageRequest{QUrl(url), std::move(cacheKey), 0}.baseKey() + u'@';
    for (const QString& key : memory().images.keys()) {
        if (key.startsWith(base)) {
            memory().images.remove(key);
        }
    }
    co_return;
}

void AppImages::clearMemory() {
    memory().images.clear();
}

void AppImages::setFetcherForTests(Fetcher fetcher) {
    memory().fetcher = std::move(fetcher);
    memory().fetches = 0;
    memory().evictions = 0;
}

int AppImages::fetchCount() {
    return memory().fetches;
}

int AppImages::evictCount() {
    return memory().evictions;
}

}  // namespace zt

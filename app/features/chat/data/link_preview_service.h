#pragma once
// Preview cards (title, site, description, picture) of web addresses in messages, from the chat
// interface, held in a bounded memory cache.
//
//     std::optional<LinkPreview> card = co_await previews.preview(url);
//     if (previews.knows(url)) show(previews.known(url));   // without waiting
//
// - Lookups never fail towards callers: any failure counts as "no preview" and is forgotten after
//   300 s (on the injectable clock), so the address is looked up again on its next use. A 400 answer
//   or a 200 without a usable preview is remembered as "no preview" until the entry is evicted.
// - At most 400 addresses are held; the oldest inserted goes first, and remembering an address again
//   makes it the newest.
// - Callers asking for an address whose lookup is under way share that lookup.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "libs/async/shared_result.h"

namespace zt::async {
class Clock;
}

namespace zt {

class HttpService;

struct LinkPreview {
    QString url;
    QString domain;  // may be empty
    std::optional<QString> siteName;
    QString title;  // never blank
    std::optional<QString> description;
    std::optional<QString> imageUrl;

    // None unless the value is an object with a text "url" and a non-blank text "title". Texts are
    // trimmed; the domain falls back to the host of "url".
    static std::optional<LinkPreview> fromJson(const QJsonValue& json);
    bool operator==(const LinkPreview&) const = default;
};

class LinkPreviewService {
public:
    static constexpr int kMaxHeld = 400;
    static constexpr qint64 kForgetFailureMs = 300'000;

    // `baseUrl`: CHAT_API_URL, "" when absent (every lookup then gives no preview). The clock defaults
    // to the composition root's.
    LinkPreviewService(HttpService& http, QString baseUrl, async::Clock* clock = nullptr);

    QCoro::Task<std::optional<LinkPreview>> preview(QString url);
    // Whether an answer is held (a failure older than 300 s is forgotten first).
    bool knows(const QString& url);
    std::optional<LinkPreview> known(const QString& url) const;

    int heldCount() const { return static_cast<int>(order_.size()); }

private:
    struct Looked {
        std::optional<LinkPreview> preview;
        bool failed = false;
    };
    QCoro::Task<std::optional<LinkPreview>> lookUp(QString url);
    QCoro::Task<Looked> fetch(QString url);
    void remember(const QString& url, const std::optional<LinkPreview>& preview, bool failed);

    HttpService& http_;
    QString baseUrl_;
    async::Clock& clock_;
    QHash<QString, std::optional<LinkPreview>> previews_;
    QList<QString> order_;  // insertion order, oldest first
    QHash<QString, qint64> failedAtMs_;
    QHash<QString, async::SharedResult<std::optional<LinkPreview>>> inFlight_;
};

}  // namespace zt

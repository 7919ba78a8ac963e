/*
 * Looks up link cards over HTTP and holds the answers, "no preview" included. preview() answers
 * from memory when knows() says so, and otherwise joins the lookup in flight or starts one;
 * lookUp() then runs fetch(), stores the outcome with remember() and clears the in-flight entry.
 * previews_ and order_ hold the same addresses and failedAtMs_ a subset of them, so code that
 * drops an address has to drop it from all three.
 */
#include "features/chat/data/link_preview_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "core/errors/app_exception.h"
#include "core/services/chat_services_log.h"
#include "core/services/http_service.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

std::optional<LinkPreview> LinkPreview::fromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    const QJsonValue url = object.value("url"_L1);
    const std::optional<QString> title = wire::trimmedText(object.value("title"_L1));
    if (!url.isString() || !title) {
        return std::nullopt;
    }
    LinkPreview preview;
    // Kept exactly as sent, without trimming; only the title has to be non-blank.
    preview.url = url.toString();
    preview.title = *title;
    preview.domain = wire::trimmedText(object.value("domain"_L1)).value_or(QUrl(preview.url).host());
    preview.siteName = wire::trimmedText(object.value("site_name"_L1));
    preview.description = wire::trimmedText(object.value("description"_L1));
    preview.imageUrl = wire::trimmedText(object.value("image_url"_L1));
    return preview;
}

LinkPreviewService::LinkPreviewService(HttpService& http, QString baseUrl, async::Clock* clock)
    : http_(http), baseUrl_(std::move(baseUrl)), clock_(clock ? *clock : async::defaultClock()) {}

// Not const, because asking is what expires a failure: at 299,999 ms it is still held, at 300,000
// ms it is dropped and the answer is false.
bool LinkPreviewService::knows(const QString& url) {
    if (const auto it = failedAtMs_.constFind(url);
        it != failedAtMs_.constEnd() && clock_.nowMs() - it.value() >= kForgetFailureMs) {
        failedAtMs_.remove(url);
        previews_.remove(url);
        order_.removeOne(url);
    }
    return previews_.contains(url);
}

// None means either "held as no preview" or "not held"; only knows() tells them apart. Nothing
// expires here.
std::optional<LinkPreview> LinkPreviewService::known(const QString& url) const {
    return previews_.value(url, std::nullopt);
}

QCoro::Task<std::optional<LinkPreview>> LinkPreviewService::preview(QString url) {
    if (knows(url)) {
        const std::optional<LinkPreview> held = known(url);
        co_return held;
    }
    async::SharedResult<std::optional<LinkPreview>> pending = inFlight_.value(url);
    if (!pending.isValid()) {
        pending = async::shared(lookUp(url));
        // A finished lookUp() has already run its inFlight_.remove(), so an entry inserted now
        // would stay and keep serving this old answer after the cache forgot it. An empty baseUrl_
        // takes this path, as fetch() then returns without waiting.
        if (!pending.isReady()) {  // a lookup that ended at once has nothing to share
            inFlight_.insert(url, pending);
        }
    }
    co_return co_await pending;
}

QCoro::Task<std::optional<LinkPreview>> LinkPreviewService::lookUp(QString url) {
    const Looked looked = co_await fetch(url);
    remember(url, looked.preview, looked.failed);
    // Nothing suspends between remember() and this removal, so another caller finds either the
    // running lookup or the held answer, not a gap that would start a second request.
    inFlight_.remove(url);
    co_return looked.preview;
}

QCoro::Task<LinkPreviewService::Looked> LinkPreviewService::fetch(QString url) {
    Looked looked;
    // Failure is the starting assumption: an empty base address, an unexpected status or an
    // exception leaves it set, and only a 200 or a 400 clears it.
    looked.failed = true;
    if (baseUrl_.isEmpty()) {
        co_return looked;
    }
    try {
        const QJsonObject body{{"url"_L1, url}};
        const HttpResponse response = co_await http_.post(baseUrl_ + u"/links/preview"_s, body);
        if (response.statusCode == 200) {
            const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8());
            looked.preview =
                doc.isObject() ? LinkPreview::fromJson(doc.object().value("preview"_L1)) : std::nullopt;
            looked.failed = false;
        } else if (response.statusCode == 400) {
            looked.failed = false;
        }
    } catch (const std::exception& e) {
        qCWarning(lcChatServices).noquote()
            << u"LinkPreviewService: "_s + url + u" failed: "_s + failureText(e);
    }
    co_return looked;
}

void LinkPreviewService::remember(const QString& url, const std::optional<LinkPreview>& preview,
                                  bool failed) {
    // Keeps the address in order_ once; with a second, older copy, eviction would throw out the
    // fresh answer too early.
    order_.removeOne(url);
    order_.append(url);
    previews_.insert(url, preview);
    if (failed) {
        failedAtMs_.insert(url, clock_.nowMs());
    } else {
        // A failure time left over from before would make knows() expire this lasting answer.
        failedAtMs_.remove(url);
    }
    // The 401st address brings the size to 401, so one pass drops the oldest and leaves 400.
    while (order_.size() > kMaxHeld) {
        const QString oldest = order_.takeFirst();
        previews_.remove(oldest);
        failedAtMs_.remove(oldest);
    }
}

}  // namespace zt

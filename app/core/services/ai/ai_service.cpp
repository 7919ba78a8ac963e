/*
 * Turns an HTTP request answered with server-sent events into pieces that the caller pulls one at
 * a time. The first next() sends the request through open; pull then reads body bytes, decodes
 * them into a text buffer, cuts events off at blank lines and queues the parsed pieces in ready.
 * The stream object and a running next() share one State, so a cancel during a wait is noticed
 * through its ended flag on resuming.
 */
#include "core/services/ai/ai_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <deque>

#include "core/services/ai_exceptions.h"
#include "core/services/http_service.h"
#include "libs/async/clock.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

Q_LOGGING_CATEGORY(lcAiService, "zt.ai_service")

namespace zt {

using namespace Qt::Literals::StringLiterals;

// Several spellings map to one provider, and the match is case-sensitive: "gemini" gives venice,
// "Gemini" gives unknown.
AiProvider aiProviderFromString(const QString& name) {
    if (name == u"apple"_s) {
        return AiProvider::apple;
    }
    if (name == u"android"_s || name == u"gemini_nano"_s) {
        return AiProvider::geminiNano;
    }
    if (name == u"venice"_s || name == u"venice_ai"_s || name == u"gemini"_s || name == u"gemini_cloud"_s) {
        return AiProvider::venice;
    }
    return AiProvider::unknown;
}

QString aiProviderName(AiProvider provider) {
    switch (provider) {
        case AiProvider::apple:
            return u"apple"_s;
        case AiProvider::geminiNano:
            return u"gemini_nano"_s;
        case AiProvider::venice:
            return u"venice"_s;
        case AiProvider::unknown:
            break;
    }
    return u"unknown"_s;
}

QString AiSummaryStrings::errorMessage(const QString& detail) {
    return u"Failed to generate summary: "_s + detail;
}

// Gives nothing for an error event or for an event without a data line, even a "done" one. Both
// prefixes include the space, hence the offsets 7 and 6.
std::optional<AiStreamChunk> parseSummaryEvent(const QString& event) {
    QString type;
    std::optional<QString> data;
    const QStringList lines = event.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith("event: "_L1)) {
            type = line.mid(7);
        } else if (line.startsWith("data: "_L1)) {
            data = line.mid(6);  // the last data line counts
        }
    }
    if (!data) {
        return std::nullopt;
    }
    if (type == u"done"_s) {
        return AiStreamChunk{QString(), true, std::nullopt};
    }
    if (type == u"error"_s) {
        qCDebug(lcAiService).noquote() << u"[AiService] summary error event: "_s + *data;
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(data->toUtf8());
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue text = object.value("text"_L1);
        const QJsonValue provider = object.value("provider"_L1);
        // A missing field is accepted, one of another type is not: {"text":"Hi"} gives "Hi", while
        // {"text":5} and plain words fall through and are passed on as raw text.
        const bool textOk = text.isUndefined() || text.isString();
        const bool providerOk = provider.isUndefined() || provider.isString();
        if (textOk && providerOk) {
            AiStreamChunk chunk;
            chunk.text = text.toString();
            if (provider.isString()) {
                chunk.provider = aiProviderFromString(provider.toString());
            }
            return chunk;
        }
    }
    return AiStreamChunk{*data, false, std::nullopt};
}

// http and clock are borrowed, so both must outlive the stream. ended means that no more is read,
// yet ready may still hold pieces to hand out.
struct AiSummaryStream::State {
    HttpService* http = nullptr;
    async::Clock* clock = nullptr;
    QString base;
    QString chatId;
    bool started = false;
    bool ended = false;
    std::shared_ptr<HttpBodyStream> body;
    QStringDecoder decoder{QStringDecoder::Utf8};
    QString buffer;
    std::deque<AiStreamChunk> ready;

    ~State() { stop(); }

    // Can be called repeatedly, since body is reset after its cancel. It leaves ready alone, so
    // that pieces already parsed, the closing one included, are still delivered.
    void stop() {
        ended = true;
        if (body) {
            body->cancel();
            body.reset();
        }
    }

    // Cuts every complete event off the buffer; nothing after a closing piece is read.
    void takeEvents() {
        qsizetype end = buffer.indexOf("\n\n"_L1);
        while (end >= 0) {
            // With "data: a\n\ndata: b" end is 7: "data: a" is parsed, 9 characters are removed,
            // and "data: b" waits for more bytes.
            const QString event = buffer.left(end);
            buffer.remove(0, end + 2);
            if (std::optional<AiStreamChunk> chunk = parseSummaryEvent(event)) {
                ready.push_back(*chunk);
                if (chunk->isDone) {
                    buffer.clear();
                    stop();
                    return;
                }
            }
            end = buffer.indexOf("\n\n"_L1);
        }
    }
};

namespace {

QString silenceReason() {
    return u"TimeoutException: no data for %1 s"_s.arg(AiSummaryStream::kSilenceLimitMs / 1000);
}

QCoro::Task<void> open(std::shared_ptr<AiSummaryStream::State> state) {
    if (state->base.isEmpty()) {
        throw AiServiceException(u"AI service not configured"_s);
    }
    const QJsonObject body{{"prompt"_L1, u""_s}, {"stream"_L1, true}, {"chat_id"_L1, state->chatId}};
    const async::SharedResult<StreamedHttpResponse> sending =
        async::shared(state->http->postStream(state->base + u"/ai/summarize"_s, body));
    // Tasks are named before they are awaited: GCC 12 destroys temporaries of a co_await twice.
    QCoro::Task<std::optional<StreamedHttpResponse>> waiting =
        async::waitAtMost(*state->clock, AiSummaryStream::kSilenceLimitMs, sending);
    const std::optional<StreamedHttpResponse> response = co_await std::move(waiting);
    if (!response) {
        throw AiServiceException(u"Failed to connect to AI service: "_s + silenceReason());
    }
    if (state->ended) {  // cancelled while the request was on its way
        // The body is not in the State yet, so the earlier stop() could not reach it.
        if (response->stream) {
            response->stream->cancel();
        }
        co_return;
    }
    // Stored before the status is judged, so that stop() in the failing branches cancels the body.
    state->body = response->stream;
    switch (response->statusCode) {
        case 200:
            co_return;
        case 402:
            state->stop();
            throw InsufficientCreditsException(u"Not enough credits for this action."_s);
        case 429:
            state->stop();
            throw AiServiceException(u"Rate limit exceeded. Please try again later."_s);
        default:
            state->stop();
            throw AiServiceException(u"AI service error: "_s + QString::number(response->statusCode));
    }
}

// The next piece of the body, none at its end; a body silent past the limit fails.
QCoro::Task<std::optional<QByteArray>> nextPiece(std::shared_ptr<AiSummaryStream::State> state) {
    // This copy keeps the body alive during the read, as a cancel resets state->body.
    std::shared_ptr<HttpBodyStream> body = state->body;
    const async::SharedResult<std::optional<QByteArray>> reading = async::shared(body->next());
    QCoro::Task<std::optional<std::optional<QByteArray>>> waiting =
        async::waitAtMost(*state->clock, AiSummaryStream::kSilenceLimitMs, reading);
    const std::optional<std::optional<QByteArray>> piece = co_await std::move(waiting);
    // An empty outer value means the limit ran out, an empty inner one that the body has ended.
    // The limit starts anew for each piece, so an answer that keeps talking may last far longer
    // than 90 s.
    if (!piece) {
        state->stop();
        throw AiServiceException(u"Failed to connect to AI service: "_s + silenceReason());
    }
    co_return *piece;
}

QCoro::Task<std::optional<AiStreamChunk>> pull(std::shared_ptr<AiSummaryStream::State> state) {
    if (!state->started) {
        // Set before the request, so a failed opening is not sent again by a later next().
        state->started = true;
        QCoro::Task<void> opening = open(state);
        co_await std::move(opening);
    }
    while (true) {
        // The queue comes before the ended test, because takeEvents sets ended while the closing
        // piece is still queued. A body piece with three events thus serves three calls without
        // another read.
        if (!state->ready.empty()) {
            const AiStreamChunk chunk = state->ready.front();
            state->ready.pop_front();
            co_return chunk;
        }
        if (state->ended || !state->body) {
            co_return std::nullopt;
        }
        QCoro::Task<std::optional<QByteArray>> reading = nextPiece(state);
        const std::optional<QByteArray> piece = co_await std::move(reading);
        if (state->ended && state->ready.empty()) {
            co_return std::nullopt;  // cancelled meanwhile
        }
        if (!piece) {
            // The answer ended: a last event without its blank line still counts.
            const QString rest = state->buffer;
            state->buffer.clear();
            state->stop();
            if (!rest.isEmpty()) {
                if (std::optional<AiStreamChunk> chunk = parseSummaryEvent(rest)) {
                    state->ready.push_back(*chunk);
                }
            }
            continue;
        }
        // The decoder keeps an incomplete character between calls, so "é" split as C3 and A9 over
        // two pieces still decodes.
        state->buffer += state->decoder.decode(*piece);
        if (state->decoder.hasError()) {
            state->stop();
            throw Exception(u"the answer is not valid UTF-8"_s);
        }
        state->takeEvents();
    }
}

}  // namespace

AiSummaryStream::AiSummaryStream(std::shared_ptr<State> state) : state_(std::move(state)) {}
AiSummaryStream::AiSummaryStream(AiSummaryStream&&) noexcept = default;
AiSummaryStream& AiSummaryStream::operator=(AiSummaryStream&& other) noexcept {
    if (this != &other) {
        // The old answer is cancelled explicitly: a running next() may also hold its State, so
        // dropping this pointer need not destroy it. Afterwards other has no State, which cancel
        // and next accept.
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

AiSummaryStream::~AiSummaryStream() {
    cancel();
}

void AiSummaryStream::cancel() {
    if (state_) {
        state_->stop();
        // Goes further than stop(): pieces not yet handed out are dropped, so a pull resumed after
        // its wait finds nothing and ends.
        state_->ready.clear();
    }
}

QCoro::Task<std::optional<AiStreamChunk>> AiSummaryStream::next() {
    // An own reference, so the State survives if the stream object is dropped during the wait.
    std::shared_ptr<State> state = state_;
    if (!state || (state->started && state->ended && state->ready.empty())) {
        co_return std::nullopt;
    }
    try {
        QCoro::Task<std::optional<AiStreamChunk>> pulling = pull(state);
        const std::optional<AiStreamChunk> chunk = co_await std::move(pulling);
        co_return chunk;
    } catch (const AiServiceException&) {
        // Without this handler and the next, the rate limit and credit errors would get the
        // connection prefix below. After stop() a failure is not repeated: later calls give none.
        state->stop();
        throw;
    } catch (const InsufficientCreditsException&) {
        state->stop();
        throw;
    } catch (const std::exception& error) {
        state->stop();
        throw AiServiceException(u"Failed to connect to AI service: "_s + failureText(error));
    }
}

AiService::AiService(HttpService& http, QString chatBase, async::Clock* clock)
    : http_(http), base_(std::move(chatBase)), clock_(clock ? *clock : async::defaultClock()) {}

// The State gets its own copy of the base and points at http and clock directly, so the stream
// does not depend on the AiService object itself.
AiSummaryStream AiService::generateSummaryStream(QString chatId) {
    auto state = std::make_shared<AiSummaryStream::State>();
    state->http = &http_;
    state->clock = &clock_;
    state->base = base_;
    state->chatId = std::move(chatId);
    return AiSummaryStream(std::move(state));
}

}  // namespace zt

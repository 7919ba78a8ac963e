// The stand-in's AI summary stream (ai_summary_state.h).

#include <QJsonDocument>

#include "testing/fake_service/ai_summary_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Makes one server-sent event. Compact JSON keeps the data on a single line, with line breaks in
// the text escaped, and the blank line at the end closes the event.
QByteArray textEvent(const QString& text) {
    const QJsonObject data{{"text"_L1, text}, {"provider"_L1, u"venice_ai"_s}};
    return "data: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

Reply summarize(FakeService& service, const Request& request) {
    AiSummaryState& state = service.state<AiSummaryState>();
    ++state.requests;
    state.lastBody = request.jsonObject().value_or(QJsonObject());
    // A copy, because the stream takes the pieces over by move and the state must keep them for
    // the next request.
    std::vector<QByteArray> pieces = state.pieces;
    // The stock summary steps in only when a test set no pieces and did not ask for an open
    // stream; holdOpen without pieces therefore gives a stream with no events.
    if (pieces.empty() && !state.holdOpen) {
        const QString chat = state.lastBody.value("chat_id"_L1).toString();
        pieces = {textEvent(u"The party met at the inn"_s), textEvent(u" of chat "_s + chat + u"."_s),
                  "event: done\ndata: {}\n\n"};
    }
    return Reply::stream(std::move(pieces), state.intervalMs, state.holdOpen);
}

}  // namespace

void addAiSummaryRoutes(FakeService& service) {
    service.route(u"POST"_s, base::chat + "/ai/summarize"_L1,
                  [&service](const Request& request) { return summarize(service, request); });
}

}  // namespace zt::fake

#pragma once
// The stand-in's AI summary stream: POST base::chat/ai/summarize answered with server-sent events.
// One instance per service (`service.state<AiSummaryState>()`).
//
// The answer is `pieces` as they are written, one every `intervalMs`: tests slice events anywhere
// (inside an event, inside a UTF-8 character). With no pieces set the route streams a short summary
// of the chat in two text events and a "done" event. `holdOpen` keeps the answer open after the
// last piece (a silent stream). 402, 429 and 500 come from the service's `script`.

#include <QByteArray>
#include <QJsonObject>
#include <vector>

namespace zt::fake {

struct AiSummaryState {
    std::vector<QByteArray> pieces;
    int intervalMs = 0;
    bool holdOpen = false;
    int requests = 0;
    QJsonObject lastBody;
};

}  // namespace zt::fake

/*
 * Builds scripted steps and hands them out to requests in order. The Step builders return changed
 * copies, so they can be chained without altering the original. ScriptBook::next is the consuming
 * call: it takes a step from the first fitting script and drops the script once it is used up,
 * while remaining only counts.
 */
#include "testing/fake_service/script.h"

#include <algorithm>

namespace zt::fake {

Step Step::status(int status, const QJsonObject& body) {
    Step step;
    step.kind = Kind::respond;
    // An empty object counts as no body, so status(502, {}) answers {"error":"scripted status
    // 502"}.
    step.reply = body.isEmpty() ? Reply::error(status, QStringLiteral("scripted status %1").arg(status))
                                : Reply::json(body, status);
    return step;
}

Step Step::respond(const Reply& reply) {
    Step step;
    step.kind = Kind::respond;
    step.reply = reply;
    return step;
}

Step Step::drop() {
    Step step;
    step.kind = Kind::drop;
    return step;
}

Step Step::hang(const QString& gate) {
    return pass().heldBy(gate);
}

Step Step::after(int ms) const {
    Step copy = *this;
    // Negative delays become 0.
    copy.delayMs = std::max(0, ms);
    return copy;
}

Step Step::heldBy(const QString& gate) const {
    Step copy = *this;
    copy.gate = gate;
    return copy;
}

bool ScriptBook::Script::matches(const QString& m, const QString& path) const {
    // `m` is compared as it comes, while add and always store upper case, so callers pass
    // upper-case methods.
    return (method == QLatin1String("*") || method == m) && pattern.match(path).has_value();
}

void ScriptBook::add(const QString& method, const QString& pattern, std::vector<Step> steps) {
    scripts_.push_back(
        {method.toUpper(), RoutePattern(pattern), std::deque<Step>(steps.begin(), steps.end()), false});
}

void ScriptBook::always(const QString& method, const QString& pattern, const Step& step) {
    scripts_.push_back({method.toUpper(), RoutePattern(pattern), std::deque<Step>{step}, true});
}

std::optional<Step> ScriptBook::next(const QString& method, const QString& path) {
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
        // A script added without steps stays in the list, so it has to be skipped or front() would
        // read an empty deque.
        if (it->steps.empty() || !it->matches(method, path)) {
            continue;
        }
        // Copied before pop_front and erase destroy the stored step.
        Step step = it->steps.front();
        if (!it->repeat) {
            it->steps.pop_front();
            if (it->steps.empty()) {
                // Erasing invalidates `it`; the return below leaves the loop before it is used
                // again.
                scripts_.erase(it);
            }
        }
        return step;
    }
    return std::nullopt;
}

int ScriptBook::remaining(const QString& method, const QString& path) const {
    int count = 0;
    for (const Script& script : scripts_) {
        if (script.matches(method, path)) {
            count += static_cast<int>(script.steps.size());
        }
    }
    return count;
}

}  // namespace zt::fake

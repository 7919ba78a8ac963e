#pragma once
// Scripted answers: what the stand-in does with the next requests of a route instead of (or
// before) its normal answer. Pure bookkeeping; the service carries the steps out.

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "testing/fake_service/routing.h"

namespace zt::fake {

// One scripted answer. `kind` says what to do; `gate` and `delayMs` say when: a gated step waits
// until the gate is released, then the delay runs, then the step acts.
struct Step {
    enum class Kind {
        pass,     // let the route's handler answer (404 without a route)
        respond,  // answer with `reply`
        drop,     // close the connection without answering
    };
    Kind kind = Kind::pass;
    Reply reply;
    int delayMs = 0;
    QString gate;  // empty: not held

    static Step pass() { return {}; }
    // `status` with the error form as body, or with `body` when one is given.
    static Step status(int status, const QJsonObject& body = {});
    static Step respond(const Reply& reply);
    static Step drop();
    // Held until `release(gate)`, then the route answers. Any other step can be held with `heldBy`.
    static Step hang(const QString& gate = QStringLiteral("hang"));

    Step after(int ms) const;
    Step heldBy(const QString& gate) const;

    bool operator==(const Step&) const = default;
};

// Scripts keyed by method and path pattern. Each request takes the next step of the first script
// (in the order added) that matches it and still has steps; a script made with `always` never runs
// out. Requests that no script matches pass.
class ScriptBook {
public:
    void add(const QString& method, const QString& pattern, std::vector<Step> steps);
    void always(const QString& method, const QString& pattern, const Step& step);
    void clear() { scripts_.clear(); }

    // Takes the step for a request; none when no script applies.
    std::optional<Step> next(const QString& method, const QString& path);
    // Steps still waiting in scripts matching this method and path (a script made with `always`
    // counts as one).
    int remaining(const QString& method, const QString& path) const;

private:
    struct Script {
        QString method;
        RoutePattern pattern;
        std::deque<Step> steps;
        bool repeat = false;

        bool matches(const QString& method, const QString& path) const;
    };
    std::vector<Script> scripts_;
};

}  // namespace zt::fake

#pragma once
// A RootServices that records every step it is asked to run, as "stepName" or
// "stepName(account)", and lets a test fail or hold an awaited step.

#include <QMap>
#include <QSet>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include "libs/async/shared_result.h"
#include "root_services.h"

namespace zt::testing {

class RecordingRootServices : public RootServices {
public:
    QStringList journal;
    bool connected = false;
    bool signedIn = false;
    // Awaited steps that fail, and awaited steps that wait until their completer completes.
    QSet<RootStep> failing;
    QMap<RootStep, std::shared_ptr<async::Completer<void>>> held;
    // Runs after a step is recorded (a test flips the sign-in state from here, say).
    std::function<void(RootStep)> afterStep;

    static QString entry(RootStep step, const StepInput& input) {
        return input.userId ? stepName(step) + QLatin1Char('(') + *input.userId + QLatin1Char(')')
                            : stepName(step);
    }

    void run(RootStep step, const StepInput& input = {}) override {
        journal.append(entry(step, input));
        if (afterStep) {
            afterStep(step);
        }
    }

    QCoro::Task<void> runAwaited(RootStep step, StepInput input = {}) override {
        journal.append(entry(step, input));
        if (auto gate = held.value(step)) {
            const async::SharedResult<void> wait = gate->result();
            co_await wait;
        }
        if (afterStep) {
            afterStep(step);
        }
        if (failing.contains(step)) {
            throw std::runtime_error("disk full");
        }
    }

    bool socketConnected() const override { return connected; }
    bool authenticated() const override { return signedIn; }

    // Takes the journal so far.
    QStringList take() { return std::exchange(journal, {}); }
};

}  // namespace zt::testing

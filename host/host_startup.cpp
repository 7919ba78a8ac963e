#include "host/host_startup.h"

#include <algorithm>
#include <limits>

namespace zt::host {

Handoff parseHandoff(std::optional<std::u16string_view> value, std::uint32_t ownProcessId) {
    if (!value || value->empty() || value->size() >= kHandoffBufferUnits) {
        return {};
    }
    Handoff handoff;
    handoff.removeVariable = true;
    std::size_t i = 0;
    // The white space the C library's number parsing skips.
    while (i < value->size() && (((*value)[i] >= u'\t' && (*value)[i] <= u'\r') || (*value)[i] == u' ')) {
        ++i;
    }
    std::uint64_t number = 0;
    for (; i < value->size() && (*value)[i] >= u'0' && (*value)[i] <= u'9'; ++i) {
        number = number * 10 + static_cast<std::uint64_t>((*value)[i] - u'0');
        if (number > std::numeric_limits<std::uint32_t>::max()) {
            return handoff;
        }
    }
    if (number != ownProcessId) {
        handoff.processId = static_cast<std::uint32_t>(number);
    }
    return handoff;
}

StartDecision decideStart(StartupSystem& system, const Handoff& handoff) {
    const std::int64_t deadline = system.nowMs() + kHandoffDeadlineMs;
    if (handoff.processId != 0) {
        system.waitForReplacedProcess(handoff.processId, kHandoffDeadlineMs);
    }
    for (;;) {
        switch (system.tryAcquireGuard()) {
            case GuardResult::Acquired:
                return StartDecision::RunGuarded;
            case GuardResult::Unavailable:
                return StartDecision::RunUnguarded;
            case GuardResult::HeldElsewhere:
                break;
        }
        const std::int64_t left = deadline - system.nowMs();
        if (handoff.processId == 0 || left <= 0) {
            return StartDecision::AnotherInstance;
        }
        system.sleepMs(static_cast<int>(std::min<std::int64_t>(left, kGuardRetryMs)));
    }
}

}  // namespace zt::host

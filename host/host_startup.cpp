/*
 * Reads what other processes hand to a new start and decides how that start goes on. The Handoff
 * from parseHandoff tells decideStart whether to wait for an old copy and retry, or to settle
 * after one attempt at the guard. For the answer AnotherInstance there is the show request, which
 * encodeShowRequest builds and decodeShowRequest takes apart on the other side. Both apply the
 * same limits and isUtf8, so what one builds the other accepts. The functions keep no state
 * between calls; clock, sleep and guard come through StartupSystem.
 */
#include "host/host_startup.h"

#include <algorithm>
#include <limits>

namespace zt::host {

bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range its second byte must be in (which rules out the
        // overlong forms, the surrogate halves and what lies beyond U+10FFFF).
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // Must come before the loop below, which reads up to bytes[i + length - 1]. Since i is
        // less than the size here, the subtraction cannot wrap.
        if (bytes.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            // The narrowed range applies to the second byte alone: in ED A0 80 the A0 exceeds the
            // high limit 9F, while later bytes may span 80 to BF.
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::string encodeShowRequest(const std::vector<std::string>& arguments) {
    std::string message(kShowRequestMessage);
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument.find('\n') != std::string::npos ||
            argument.find('\0') != std::string::npos || !isUtf8(argument)) {
            continue;
        }
        // The 1 is for the line feed that goes before the argument.
        if (message.size() + 1 + argument.size() > kMaxShowRequestBytes) {
            break;
        }
        message += '\n';
        message += argument;
    }
    return message;
}

std::optional<std::vector<std::string>> decodeShowRequest(std::string_view bytes) {
    const std::string_view head(kShowRequestMessage);
    if (bytes.size() > kMaxShowRequestBytes || !bytes.starts_with(head)) {
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    if (bytes.size() == head.size()) {
        return arguments;
    }
    if (bytes[head.size()] != '\n') {
        return std::nullopt;
    }
    std::string_view rest = bytes.substr(head.size() + 1);
    for (;;) {
        const std::size_t end = rest.find('\n');
        // With no further line feed, end is npos and substr takes all the rest. After a trailing
        // line feed the rest is empty, and the next round refuses the whole request.
        const std::string_view part = rest.substr(0, end);
        if (part.empty() || part.find('\0') != std::string_view::npos || !isUtf8(part)) {
            return std::nullopt;
        }
        arguments.emplace_back(part);
        if (end == std::string_view::npos) {
            return arguments;
        }
        rest.remove_prefix(end + 1);
    }
}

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
        // Checked after each digit, so the number is at most 4294967295 before the next
        // multiplication and 31 digits cannot overflow the 64 bits.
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
    // Taken before the process wait, so that the wait and the retries share one span of 15 s.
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
                // Leaves the switch, not the loop; the time left is checked next.
                break;
        }
        const std::int64_t left = deadline - system.nowMs();
        if (handoff.processId == 0 || left <= 0) {
            return StartDecision::AnotherInstance;
        }
        // Sleeping no longer than the time left puts the last attempt at the deadline: with 40 ms
        // left it sleeps 40, not 100.
        system.sleepMs(static_cast<int>(std::min<std::int64_t>(left, kGuardRetryMs)));
    }
}

}  // namespace zt::host

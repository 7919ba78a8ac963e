// The host's platform-free rules: relaunch hand-off, start decision, the show request's arguments,
// placement record, text cuts and the badge values.

#include <gtest/gtest.h>

#include "host/fake_host_platform.h"
#include "host/host_startup.h"
#include "host/host_text.h"
#include "host/taskbar_badge.h"
#include "host/window_placement.h"

namespace zt::host {
namespace {

// Two answers are checked apart: whether the variable is to be removed, and which process to wait
// for. A value of 1 to 31 units counts as ours even when it names no process, so "abc" gives
// {true, 0}, and decideStart then treats the start like an ordinary one.
TEST(HandoffTest, ReadsOnlyAShortDecimalProcessIdThatIsNotOurOwn) {
    constexpr std::uint32_t own = 4242;
    struct Case {
        const char* name;
        std::optional<std::u16string> value;
        Handoff expected;
    };
    // The lengths sit on both sides of kHandoffBufferUnits: 28 blanks and "123" make 31 units and
    // are parsed, 29 blanks and "123" make 32 and give the default Handoff. Likewise 4294967295 is
    // the largest 32-bit value, and one more names no process.
    const std::vector<Case> cases = {
        {"not set", std::nullopt, {false, 0}},
        {"empty", u"", {false, 0}},
        {"not a number", u"abc", {true, 0}},
        {"zero", u"0", {true, 0}},
        {"leading blanks", u"  123", {true, 123}},
        {"stops at the first non-digit", u"77x9", {true, 77}},
        {"a sign is no digit", u"-5", {true, 0}},
        {"31 characters", std::u16string(28, u' ') + u"123", {true, 123}},
        {"32 characters stay in place", std::u16string(29, u' ') + u"123", {false, 0}},
        {"our own process", u"4242", {true, 0}},
        {"beyond 32 bits", u"4294967296", {true, 0}},
        {"the largest id", u"4294967295", {true, 4294967295u}},
    };
    for (const Case& c : cases) {
        // Both arms need the common type optional<u16string_view>, hence the spelled-out
        // conversion. The view points into c.value, which outlives the call.
        const auto value = c.value ? std::optional<std::u16string_view>(*c.value) : std::nullopt;
        EXPECT_EQ(parseHandoff(value, own), c.expected) << c.name;
    }
}

// A start's system calls on a fake clock: the replaced process ends after `processEndsAtMs` (or
// never), and the guard is free `guardFreeAfterMs` after the process ended.
class FakeStartupSystem : public StartupSystem {
public:
    std::int64_t now = 0;
    // Without a value the process never ends, and the guard held by another copy is never released
    // either.
    std::optional<std::int64_t> processEndsAtMs;
    // Counted from the end of the process, not from the start of the clock.
    std::int64_t guardFreeAfterMs = 0;
    // Stays true after the release; tryAcquireGuard works the release out from the clock.
    bool guardHeldByAnother = true;
    bool guardAvailable = true;
    std::vector<std::uint32_t> waitedFor;
    int attempts = 0;

    // Moves the fake clock to where a real wait would return: to the end of the process when that
    // lies within the timeout, else by the whole timeout. With an end at 2000 and a timeout of
    // 15000 the clock goes from 0 to 2000.
    void waitForReplacedProcess(std::uint32_t processId, int timeoutMs) override {
        waitedFor.push_back(processId);
        if (processEndsAtMs && *processEndsAtMs <= now + timeoutMs) {
            // The max keeps the clock from running backwards when the process had ended before the
            // wait began.
            now = std::max(now, *processEndsAtMs);
        } else {
            now += timeoutMs;
        }
    }
    // An unavailable guard takes precedence over a held one. Otherwise the clock decides: with the
    // process ending at 2000 and the guard freed 3000 later, attempts before 5000 report
    // HeldElsewhere and those from 5000 on succeed.
    GuardResult tryAcquireGuard() override {
        ++attempts;
        if (!guardAvailable) {
            return GuardResult::Unavailable;
        }
        const bool released = processEndsAtMs && now >= *processEndsAtMs + guardFreeAfterMs;
        return guardHeldByAnother && !released ? GuardResult::HeldElsewhere : GuardResult::Acquired;
    }
    std::int64_t nowMs() override { return now; }
    // Advancing the clock here is what lets the retry loop in decideStart reach its deadline
    // without any real waiting.
    void sleepMs(int ms) override { now += ms; }
};

TEST(StartDecisionTest, ASecondStartEndsAtOnceAndAReplacingStartWaitsForTheGuard) {
    struct Case {
        const char* name;
        Handoff handoff;
        std::optional<std::int64_t> processEndsAtMs;
        std::int64_t guardFreeAfterMs;
        bool heldByAnother;
        StartDecision expected;
        std::int64_t endsAtMs;
    };
    // The end times show the path taken. In the 3 s case the process wait returns at 2000 and 30
    // sleeps of 100 ms lead to exactly 5000. In the hanging case the process wait uses up all
    // 15000 ms, so one failed attempt follows and no time is left to retry.
    const std::vector<Case> cases = {
        {"alone", {}, std::nullopt, 0, false, StartDecision::RunGuarded, 0},
        {"second start", {}, std::nullopt, 0, true, StartDecision::AnotherInstance, 0},
        {"old copy ends after 2 s", {true, 77}, 2000, 0, true, StartDecision::RunGuarded, 2000},
        // The old copy is gone from the process wait (or was never waited for) but gives up the
        // guard only later: keep asking until the deadline.
        {"guard freed 3 s after the process", {true, 77}, 2000, 3000, true, StartDecision::RunGuarded, 5000},
        {"old copy hangs past the deadline",
         {true, 77},
         std::nullopt,
         0,
         true,
         StartDecision::AnotherInstance,
         kHandoffDeadlineMs},
    };
    for (const Case& c : cases) {
        // A new system for each case starts the clock at 0, which the expected end times count
        // from.
        FakeStartupSystem system;
        system.processEndsAtMs = c.processEndsAtMs;
        system.guardFreeAfterMs = c.guardFreeAfterMs;
        system.guardHeldByAnother = c.heldByAnother;
        EXPECT_EQ(decideStart(system, c.handoff), c.expected) << c.name;
        EXPECT_EQ(system.now, c.endsAtMs) << c.name;
        // A start without a process id must not call the process wait at all, not even with an id
        // of 0.
        EXPECT_EQ(system.waitedFor.size(), c.handoff.processId != 0 ? 1u : 0u) << c.name;
    }
}

TEST(StartDecisionTest, RunsWithoutTheGuardWhenItCannotBeMade) {
    FakeStartupSystem system;
    system.guardAvailable = false;
    EXPECT_EQ(decideStart(system, Handoff{}), StartDecision::RunUnguarded);
    // One attempt shows that Unavailable is final and not retried, unlike HeldElsewhere.
    EXPECT_EQ(system.attempts, 1);
}

// The show request comes from another process: anything but what encodeShowRequest makes is refused
// whole, and what it makes comes back as it was sent.
TEST(ShowRequestTest, CarriesTheArgumentsItCanAndRefusesEverythingElse) {
    const std::string head(kShowRequestMessage);
    // The link holds a two-byte and a four-byte UTF-8 sequence, so bytes outside ASCII are shown
    // to pass through unchanged.
    const std::string link = "zantu://open.app/chats/chat_lantern/join?via=caf\xC3\xA9 \xF0\x9F\x98\x80";
    EXPECT_EQ(encodeShowRequest({}), head);
    // Four arguments fall out: the empty one, the one with a line feed, the one with a NUL and the
    // cut-short sequence. The explicit length 4 is needed because a string built from the bare
    // literal would end at the NUL. The argument after them is still carried, so a skipped one
    // does not end the list.
    EXPECT_EQ(encodeShowRequest({link, "", "two\nlines", std::string("n\0ul", 4), "\xC3", "--x"}),
              head + "\n" + link + "\n--x");
    EXPECT_EQ(decodeShowRequest(encodeShowRequest({link, "--x"})), (std::vector<std::string>{link, "--x"}));
    EXPECT_EQ(decodeShowRequest(head), std::vector<std::string>{});
    // Arguments past the limit are dropped; the request still goes, and one at the limit is taken.
    const std::string big(kMaxShowRequestBytes, 'b');
    EXPECT_EQ(encodeShowRequest({"a", big}), head + "\na");
    // Fills the request to the last byte: 8192 less the 16 of the fixed message and 1 for the line
    // feed leaves 8175.
    const std::string fits(kMaxShowRequestBytes - head.size() - 1, 'c');
    EXPECT_EQ(decodeShowRequest(encodeShowRequest({fits})), std::vector<std::string>{fits});

    // The refused requests are, in order: empty, cut short, one letter in the wrong case, a line
    // feed with nothing after it, no line feed after the fixed message (twice), an empty argument
    // in the middle, one at the end, bytes that are not UTF-8, a NUL, and a request over the size
    // limit.
    for (const std::string& bad :
         {std::string(), head.substr(0, 5), std::string("ZantuxShowWindoW"), head + "\n", head + head,
          head + "x\nlink", head + "\nlink\n\nmore", head + "\nlink\n", head + "\n\xFF\xFE",
          head + std::string("\n\0", 2), head + "\n" + std::string(kMaxShowRequestBytes, 'a')}) {
        EXPECT_EQ(decodeShowRequest(bad), std::nullopt) << bad.substr(0, 40);
    }
}

TEST(ShowRequestTest, TakesOnlyWellFormedUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The rows lie on the borders of the rules: F4 8F BF BF is the last code point and F4 90 80 80
    // the first beyond it. C0 and F5 are refused as lead bytes, while E0 80, F0 80 and ED A0 have
    // a permitted lead and fail on the second byte.
    const std::vector<Case> cases = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xEF\xBF\xBD", true},      // the replacement character itself
        {"\x80", false},             // a continuation byte alone
        {"\xC3", false},             // cut short
        {"\xE2\x82", false},
        {"\xC0\xAF", false},  // overlong "/"
        {"\xE0\x80\xAF", false},
        {"\xF0\x80\x80\xAF", false},
        {"\xED\xA0\x80", false},      // a surrogate half
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xC3\x28", false},  // a second byte that is no continuation
        {"\xFF", false},
    };
    for (const Case& c : cases) {
        // PrintToString escapes the bytes, so a failure stays readable even for input that is not
        // text.
        EXPECT_EQ(isUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

// A maximised window whose normal rectangle is 1280 by 860 and lies on the first monitor of the
// tests below. The negative positions exercise the encoding of signed values.
WindowPlacementRecord sampleRecord() {
    return WindowPlacementRecord{44, 2, kShowMaximized, -32000, -32000, -1, -1, {100, 50, 1380, 910}};
}

// Gives a vector instead of the fixed-size PlacementBytes, so that cases can hold a byte too many
// or too few.
std::vector<std::uint8_t> bytesOf(const WindowPlacementRecord& r) {
    const PlacementBytes b = encodePlacement(r);
    return {b.begin(), b.end()};
}

TEST(WindowPlacementTest, EncodesTheSystemRecordLittleEndian) {
    const PlacementBytes bytes = encodePlacement(sampleRecord());
    const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 16);
    // Four 32-bit fields, low byte first: the length 44, the flags 2, the show command 3 and the
    // position -32000, which is 0xFFFF8300 in two's complement.
    EXPECT_EQ(head, (std::vector<std::uint8_t>{44, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0x00, 0x83, 0xFF, 0xFF}));
    // Seven fields of 4 bytes come before the normal rectangle, so its left edge is at offset 28
    // and its bottom edge at 40.
    EXPECT_EQ(bytes[28], 100);
    EXPECT_EQ(bytes[40], 0x8E);  // 910 = 0x38E
    EXPECT_EQ(bytes[41], 0x03);
    EXPECT_EQ(decodePlacement(bytes), sampleRecord());
}

TEST(WindowPlacementTest, RestoresOnlyASoundRecordOnAPresentMonitor) {
    const std::vector<PixelRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    const auto touches = [&](const PixelRect& r) {
        for (const auto& m : monitors) {
            if (intersects(r, m)) {
                return true;
            }
        }
        return false;
    };
    // Changes a new copy of the sample and encodes it, so each case differs from a sound record in
    // one respect and passes through the decoding as well.
    const auto with = [](auto change) {
        WindowPlacementRecord r = sampleRecord();
        change(r);
        return bytesOf(r);
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool restored;
    };
    std::vector<std::uint8_t> longer = bytesOf(sampleRecord());
    longer.push_back(0);
    std::vector<std::uint8_t> shorter = bytesOf(sampleRecord());
    shorter.pop_back();
    const std::vector<Case> cases = {
        {"sound", bytesOf(sampleRecord()), true},
        {"on the second monitor", with([](auto& r) {
             r.normal = {2000, 10, 2600, 700};
         }),
         true},
        {"partly off the screens", with([](auto& r) {
             // The part from 0 to 300 across and 0 to 400 down is on the first monitor, and
             // sharing some pixels is enough.
             r.normal = {-500, -100, 300, 400};
         }),
         true},
        {"43 bytes", shorter, false},
        {"45 bytes", longer, false},
        {"nothing", {}, false},
        {"length field 40", with([](auto& r) { r.length = 40; }), false},
        {"off every monitor", with([](auto& r) {
             r.normal = {4000, 0, 5000, 800};
         }),
         false},
        {"just beside the screens", with([](auto& r) {
             // Right edges are exclusive: the second monitor's last column is 3839, so a rectangle
             // that begins at 3840 touches it without sharing a pixel.
             r.normal = {3840, 0, 4400, 800};
         }),
         false},
        {"inverted", with([](auto& r) {
             r.normal = {1380, 910, 100, 50};
         }),
         false},
        {"empty", with([](auto& r) {
             r.normal = {100, 50, 100, 910};
         }),
         false},
        {"wrapping around", with([](auto& r) {
             // The right edge is far left of the left edge, yet their difference taken in 32 bits
             // wraps to 11 and would look like a valid width. The check must therefore not rest on
             // a wrapped subtraction.
             r.normal = {INT32_MAX - 5, 0, INT32_MIN + 5, 800};
         }),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placementToRestore(std::span<const std::uint8_t>(c.bytes), touches).has_value(), c.restored)
            << c.name;
    }
}

TEST(WindowPlacementTest, ARestoredRecordStaysHiddenWithOnlyDocumentedFlags) {
    WindowPlacementRecord r = sampleRecord();
    // With all bits set, the result shows exactly which flags survive the restore.
    r.flags = 0xFFFFFFFF;
    const auto bytes = bytesOf(r);
    const auto restored =
        placementToRestore(std::span<const std::uint8_t>(bytes), [](const PixelRect&) { return true; });
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->flags, kPlacementFlagMask);
    // A maximised window reopens in its normal rectangle, hidden until the first frame.
    EXPECT_EQ(restored->showCommand, kShowHide);
    EXPECT_EQ(restored->normal, sampleRecord().normal);
}

TEST(WindowPlacementTest, SavesMaximisedAsMaximisedAndEverythingElseAsNormal) {
    for (const auto& [current, saved] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kShowMaximized, kShowMaximized},
                                                              {kShowMinimized, kShowNormal},
                                                              {kShowNormal, kShowNormal},
                                                              {kShowHide, kShowNormal},
                                                              {9, kShowNormal}}) {
        WindowPlacementRecord r = sampleRecord();
        // A record from the system may come with its length unset. Saving has to fill in 44, since
        // a stored record with another length is refused at the restore, as the "length field 40"
        // case shows.
        r.length = 0;
        r.showCommand = current;
        const WindowPlacementRecord s = placementToSave(r);
        EXPECT_EQ(s.showCommand, saved) << current;
        EXPECT_EQ(s.length, 44u);
        EXPECT_EQ(s.normal, r.normal);
    }
}

TEST(WindowPlacementTest, SaveAndRestoreGoThroughThePlatform) {
    testing::FakeHostPlatform platform;
    EXPECT_FALSE(restorePlacement(platform));  // nothing stored
    platform.placement = sampleRecord();
    savePlacement(platform);
    ASSERT_TRUE(platform.stored);
    EXPECT_EQ(platform.stored->size(), 44u);
    EXPECT_TRUE(restorePlacement(platform));
    ASSERT_EQ(platform.applied.size(), 1u);
    EXPECT_EQ(platform.applied[0].normal, sampleRecord().normal);

    // A monitor that is gone: the placement is ignored at the next start.
    platform.monitors = {{-1920, 0, 0, 1080}};
    EXPECT_FALSE(restorePlacement(platform));
    // No placement from the system: nothing is written.
    platform.placement.reset();
    // Drops what the first save recorded, so the check below sees this second save alone.
    platform.calls.clear();
    savePlacement(platform);
    EXPECT_FALSE(platform.called("savePlacement"));
}

TEST(HostTextTest, CutsAtTheLimitWithoutSplittingASurrogatePair) {
    const std::u16string pair = u"\U0001F600";
    struct Case {
        std::u16string text;
        std::size_t max;
        std::u16string expected;
    };
    // The pair takes two units. A limit of 3 would fall between its halves after "ab", so the
    // result is one unit shorter than allowed; a limit of 4 takes it whole. In the lone-half rows
    // the literal is split because "b" is a hexadecimal digit and would be read as part of the
    // escape.
    const std::vector<Case> cases = {
        {u"", 5, u""},
        {u"abc", 5, u"abc"},
        {u"abcdef", 3, u"abc"},
        {u"ab" + pair, 3, u"ab"},
        {u"ab" + pair, 4, u"ab" + pair},
        {u"ab" + pair + u"c", 4, u"ab" + pair},
        {pair, 1, u""},
        // A lone low half is cut like any unit; a lone high half at the end stays (it is no pair).
        {u"a\xDC00"
         u"b",
         2, u"a\xDC00"},
        {u"a\xD800"
         u"b",
         2, u"a\xD800"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutUtf16(c.text, c.max), c.expected);
    }
}

TEST(BadgeRulesTest, SizeLabelFontAndDescription) {
    // The side is 16 pixels at 96 DPI and scales with rounding: 100 DPI gives 16.67, so 17. A DPI
    // of 0 or below counts as 96.
    for (const auto& [dpi, side] : std::vector<std::pair<int, int>>{
             {96, 16}, {120, 20}, {144, 24}, {168, 28}, {192, 32}, {0, 16}, {-1, 16}, {100, 17}}) {
        EXPECT_EQ(badgeSide(dpi), side) << dpi;
    }
    EXPECT_EQ(badgeLabel(1), u"1");
    EXPECT_EQ(badgeLabel(9), u"9");
    EXPECT_EQ(badgeLabel(10), u"9+");
    EXPECT_EQ(badgeLabel(999), u"9+");
    // The one-digit label takes 0.66 of the side and "9+" takes half of it, 12 of 24, since it has
    // to fit two characters.
    EXPECT_DOUBLE_EQ(badgeFontPixels(7, 16), 0.66 * 16);
    EXPECT_DOUBLE_EQ(badgeFontPixels(10, 24), 12.0);
    EXPECT_EQ(badgeDescription(0), u"");
    // The description keeps the exact number where the label shows "9+".
    EXPECT_EQ(badgeDescription(10), u"10");
    EXPECT_EQ(badgeDescription(999), u"999");
    EXPECT_EQ(clampBadgeCount(std::nullopt), 0);
    EXPECT_EQ(clampBadgeCount(-5), 0);
    EXPECT_EQ(clampBadgeCount(1000), 999);
    // The low 32 bits of this value are all zero, so narrowing it before the clamp would give 0
    // and lose the badge.
    EXPECT_EQ(clampBadgeCount(std::int64_t(1) << 40), 999);
}

}  // namespace
}  // namespace zt::host

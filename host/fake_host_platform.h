/*
 * Stands in for the desktop: actions append a word to one shared list, several also keeping their
 * arguments, while queries leave no trace and answer from public fields a test sets beforehand. A
 * saved placement feeds later reads, so saving and restoring work as a round trip in memory.
 * Balloon answers come at once or wait in a queue until the test releases them, and a test can
 * push an animation change to the events receiver.
 */
#pragma once
// A recording HostPlatform for the host's tests: every call is kept, every answer can be set.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host_platform.h"

namespace zt::host::testing {

class FakeHostPlatform : public HostPlatform {
public:
    // Screens: one 1920 x 1080 monitor at the origin unless a test sets others.
    std::vector<PixelRect> monitors{{0, 0, 1920, 1080}};
    // Independent of the monitor list: a test that changes one sets the other itself.
    PixelRect workArea{0, 0, 1920, 1040};
    double dpi = 96;

    // Answers.
    bool trayAddAccepted = true;
    bool trayUpdateAccepted = true;
    bool balloonAccepted = true;
    // When set, balloon answers wait until a test calls finishBalloons().
    bool balloonsAnswerLater = false;
    bool relaunchStarts = true;
    bool animationsOff = false;
    bool storeWritable = true;
    // Holds a default record at first; an empty optional makes currentPlacement report none.
    std::optional<WindowPlacementRecord> placement = WindowPlacementRecord{};
    // Raw bytes, so a test can plant malformed content; empty until a save succeeds or a test
    // fills it.
    std::optional<std::vector<std::uint8_t>> stored;

    // What happened, in order, as short words ("show", "hide", "destroy", "trayAdd", ...).
    std::vector<std::string> calls;
    // Additions and updates share this list, in call order.
    std::vector<TrayTexts> trayTexts;
    std::vector<BalloonText> balloons;
    std::vector<WindowPlacementRecord> applied;
    struct Badge {
        int count;
        int dpi;
        std::u16string description;
        friend bool operator==(const Badge&, const Badge&) = default;
    };
    std::vector<Badge> badges;
    int windowDpiValue = 96;

    PixelRect primaryWorkArea() const override { return workArea; }
    double dpiAt(int, int) const override { return dpi; }
    bool touchesAnyMonitor(const PixelRect& rect) const override {
        for (const PixelRect& m : monitors) {
            if (intersects(rect, m)) {
                return true;
            }
        }
        return false;
    }
    void showMainWindow() override { calls.push_back("show"); }
    void hideMainWindow() override { calls.push_back("hide"); }
    void destroyMainWindow() override { calls.push_back("destroy"); }
    int windowDpi() const override { return windowDpiValue; }
    std::optional<WindowPlacementRecord> currentPlacement() const override { return placement; }
    void applyPlacement(const WindowPlacementRecord& record) override {
        calls.push_back("applyPlacement");
        applied.push_back(record);
    }
    std::optional<std::vector<std::uint8_t>> readStoredPlacement() const override { return stored; }
    bool writeStoredPlacement(const PlacementBytes& bytes) override {
        calls.push_back("savePlacement");
        // A refused save still shows in the calls, but the bytes stored before it stay.
        if (!storeWritable) {
            return false;
        }
        stored = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        return true;
    }
    bool addTrayIcon(const TrayTexts& texts) override {
        calls.push_back("trayAdd");
        trayTexts.push_back(texts);
        return trayAddAccepted;
    }
    bool updateTrayIcon(const TrayTexts& texts) override {
        calls.push_back("trayUpdate");
        trayTexts.push_back(texts);
        return trayUpdateAccepted;
    }
    void removeTrayIcon() override { calls.push_back("trayRemove"); }
    void showBalloon(const BalloonText& text, std::function<void(bool)> done) override {
        calls.push_back("balloon");
        balloons.push_back(text);
        // Read when the balloon is shown: a queued answer later takes the value given to
        // finishBalloons, not balloonAccepted.
        if (balloonsAnswerLater) {
            pending_.push_back(std::move(done));
        } else {
            done(balloonAccepted);
        }
    }
    void withdrawBalloon() override { calls.push_back("withdraw"); }
    bool applyBadge(int count, int atDpi, const std::u16string& description) override {
        calls.push_back("badge");
        badges.push_back({count, atDpi, description});
        return true;
    }
    bool relaunch() override {
        calls.push_back("relaunch");
        return relaunchStarts;
    }
    bool animationsDisabled() const override { return animationsOff; }
    // The user switches the system's animation setting while the program runs.
    void switchAnimations(bool off) {
        // Set before the event goes out, so a receiver that asks animationsDisabled already gets
        // the new value.
        animationsOff = off;
        if (events != nullptr) {
            events->animationSettingChanged(off);
        }
    }
    // Not owned; while it is null, switchAnimations changes only the answer.
    HostEvents* events = nullptr;

    void finishBalloons(bool shown) {
        // Taken out of the member first: a callback may show another balloon, which would
        // otherwise grow the vector during the loop. That new one waits for the next call.
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& done : pending) {
            done(shown);
        }
    }
    // Matches the whole word and tells nothing about order or count; look at the list itself for
    // those.
    bool called(const std::string& what) const {
        for (const auto& c : calls) {
            if (c == what) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::function<void(bool)>> pending_;
};

}  // namespace zt::host::testing

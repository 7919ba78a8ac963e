// The system's light or dark setting: read when made, read again on the turn after a theme change
// event (once for several), told only when it differs; and the platform's palette read past the
// application's own palette, which stays as it was.

#include "core/theme/system_brightness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace zt {
namespace {

TEST(SystemBrightnessTest, AThemeChangeEventReadsTheSettingAgain) {
    // As in the app: the watched widget is the root inside the host's window.
    QWidget window;
    auto* root = new QWidget(&window);
    auto* inside = new QWidget(root);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool systemDark = false;
    int reads = 0;
    auto* brightness = new SystemBrightness(root, [&] {
        ++reads;
        return systemDark;
    });
    EXPECT_FALSE(brightness->dark());
    QSignalSpy changed(brightness, &SystemBrightness::changed);

    // The platform tells the window; the window's widgets pass it down.
    systemDark = true;
    QEvent event(QEvent::ThemeChange);
    QCoreApplication::sendEvent(window.windowHandle(), &event);
    QCoreApplication::sendEvent(window.windowHandle(), &event);
    EXPECT_EQ(reads, 1) << "read on the next turn, not inside the event";
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 2) << "two events in one turn make one reading";
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_TRUE(brightness->dark());

    QCoreApplication::sendEvent(inside, &event);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(changed.count(), 1) << "the same setting is not told again";

    delete brightness;
    QCoreApplication::sendEvent(window.windowHandle(), &event);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 3) << "gone, it reads nothing";
}

TEST(SystemBrightnessTest, ThePlatformsPaletteIsReadPastTheApplicationsOwn) {
    const QPalette before = QGuiApplication::palette();
    const bool platformDark = SystemBrightness::platformShowsDark();
    QPalette ours = before;
    ours.setColor(QPalette::Window, platformDark ? Qt::white : Qt::black);
    QGuiApplication::setPalette(ours);
    const QPalette set = QGuiApplication::palette();
    ASSERT_NE(set.color(QPalette::Window).lightness() < 128, platformDark);

    EXPECT_EQ(SystemBrightness::platformShowsDark(), platformDark);
    EXPECT_EQ(QGuiApplication::palette(), set) << "the application's palette is put back";
    EXPECT_EQ(QGuiApplication::palette().resolveMask(), set.resolveMask());
    QGuiApplication::setPalette(before);
}

}  // namespace
}  // namespace zt

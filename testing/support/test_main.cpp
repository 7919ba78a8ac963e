// Runs every GoogleTest under a QApplication, so signals, timers, sockets and coroutines work in tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Keep tests away from the developer's real data, preferences and caches.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("zantu-tests"));
    QApplication::setApplicationName(QStringLiteral("zantu-tests"));
    return RUN_ALL_TESTS();
}

// Runs every GoogleTest under a QApplication, so signals, timers, sockets and coroutines work in tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

int runTests(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Keep tests away from the developer's real data, preferences and caches.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("zantu-tests"));
    // Each test program gets folders of its own: CTest runs them side by side, and one emptying the
    // shared picture cache pulled the files from under another one's test.
    QApplication::setApplicationName(QStringLiteral("zantu-tests-%1").arg(QApplication::applicationPid()));
    const int result = RUN_ALL_TESTS();
    for (const auto location : {QStandardPaths::CacheLocation, QStandardPaths::AppDataLocation,
                                QStandardPaths::AppLocalDataLocation, QStandardPaths::AppConfigLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (folder.contains(QApplication::applicationName())) {
            QDir(folder).removeRecursively();
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int result = runTests(argc, argv);
#ifdef _WIN32
    return result;
#else
    // Ended as the program itself ends (host/main.cpp): without the libraries' exit-time destructors,
    // of which Qt Multimedia's sound engine now and then aborts on a busy sound server.
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // _Exit skips a sanitized build's leak check at exit, so it is run here (it does nothing unless
    // ASAN_OPTIONS asks for leaks).
    __lsan_do_leak_check();
#endif
    std::_Exit(result);
#endif
}

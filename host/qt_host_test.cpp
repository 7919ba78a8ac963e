// The Qt/Linux side of the host: badge pixels, the instance lock, the show-request socket, the
// hand-off wait and the placement in the settings file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>

#include "engine/method_channel.h"
#include "host/badge_painter.h"
#include "host/instance_guard.h"
#include "host/plugin_registrant.h"
#include "host/qt_host_platform.h"
#include "host/taskbar_badge.h"
#include "host/window_placement.h"
#include "testing/support/file_modes.h"
#include "testing/support/test_support.h"

namespace zt::host {
namespace {

bool isDisc(QRgb pixel) {
    return qAlpha(pixel) == 255 && qRed(pixel) == 0xE5 && qGreen(pixel) == 0x39 && qBlue(pixel) == 0x35;
}

TEST(BadgePainterTest, DrawsARedDiscWithAWhiteLabelAtTheSizeOfTheDpi) {
    for (const auto& [dpi, side] :
         std::vector<std::pair<int, int>>{{96, 16}, {120, 20}, {144, 24}, {192, 32}}) {
        for (const int count : {7, 10, 999}) {
            const QImage badge = paintBadge(count, dpi).convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(badge.size(), QSize(side, side)) << dpi;
            // The corners lie outside the disc.
            for (const QPoint corner :
                 {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)}) {
                EXPECT_EQ(qAlpha(badge.pixel(corner)), 0) << dpi << " " << count;
            }
            // The disc's colour beside the centred label, and white in the middle.
            EXPECT_TRUE(isDisc(badge.pixel(std::max(1, side / 16), side / 2))) << dpi << " " << count;
            EXPECT_TRUE(isDisc(badge.pixel(side / 2, side / 8))) << dpi << " " << count;
            int white = 0;
            for (int y = side / 4; y < side * 3 / 4; ++y) {
                for (int x = side / 4; x < side * 3 / 4; ++x) {
                    const QRgb p = badge.pixel(x, y);
                    white += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200 ? 1 : 0;
                }
            }
            EXPECT_GT(white, 0) << dpi << " " << count;
        }
    }
    // From ten upward the picture is the same "9+".
    EXPECT_EQ(paintBadge(10, 96), paintBadge(999, 96));
    EXPECT_NE(paintBadge(9, 96), paintBadge(10, 96));
    EXPECT_TRUE(paintBadge(0, 96).isNull());
}

TEST(PluginRegistrantTest, RequestsEighteenRegistrarsInTheFixedOrder) {
    QStringList requested;
    RegisterPlugins([&](const QString& name) {
        requested << name;
        return nullptr;
    });
    ASSERT_EQ(requested.size(), 18);
    EXPECT_EQ(requested.indexOf(QString::fromLatin1(kVideoPluginName)), 13);
    EXPECT_EQ(requested[6], QLatin1String("FirebaseCorePlugin"));
    EXPECT_EQ(requested[14], QLatin1String("CrashReportingPlugin"));
    EXPECT_EQ(requested.removeDuplicates(), 0);
    int called = 0;
    for (const PluginEntry& entry : pluginTable()) {
        called += entry.registration != nullptr ? 1 : 0;
    }
    EXPECT_EQ(called, 17);
}

TEST(PluginRegistrantTest, TheVideoPluginAnswersAfterRegistration) {
    zt::engine::MessengerLink link;
    std::vector<std::unique_ptr<zt::engine::PluginRegistrar>> registrars;
    RegisterPlugins([&](const QString& name) {
        registrars.push_back(std::make_unique<zt::engine::PluginRegistrar>(name, &link.platform(), nullptr));
        return registrars.back().get();
    });
    zt::engine::MethodChannel video(&link.app(), QStringLiteral("zantu_desktop_video"));
    const auto response = zt::testing::await(video.invoke(QStringLiteral("encoders")));
    EXPECT_NE(response.kind, zt::engine::MethodResponse::Kind::Unavailable);
    registrars.clear();
}

TEST(InstanceGuardTest, OneHolderAtATime) {
    QTemporaryDir dir;
    auto first = std::make_unique<LinuxStartupSystem>(dir.path());
    LinuxStartupSystem second(dir.path());
    EXPECT_EQ(first->tryAcquireGuard(), GuardResult::Acquired);
    EXPECT_EQ(first->tryAcquireGuard(), GuardResult::Acquired);
    EXPECT_EQ(second.tryAcquireGuard(), GuardResult::HeldElsewhere);
    first.reset();
    EXPECT_EQ(second.tryAcquireGuard(), GuardResult::Acquired);

    LinuxStartupSystem nowhere(QString{});
    EXPECT_EQ(nowhere.tryAcquireGuard(), GuardResult::Unavailable);
}

// Sends raw bytes to the socket, then closes the connection, or keeps it open in `keepOpenIn`, which
// deletes it when the test is done with it.
void sendRaw(const QString& path, const QByteArray& bytes, QObject* keepOpenIn = nullptr) {
    auto* socket = new QLocalSocket(keepOpenIn);
    socket->connectToServer(path);
    ASSERT_TRUE(socket->waitForConnected(1000));
    socket->write(bytes);
    socket->flush();
    if (keepOpenIn == nullptr) {
        socket->disconnectFromServer();
        socket->deleteLater();
    }
}

TEST(ShowRequestServerTest, AcceptsOnlyTheFixedRequest) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zantux.socket"));
    ShowRequestServer server;
    ASSERT_TRUE(server.listen(path));
    int requests = 0;
    QList<QStringList> carried;
    QObject::connect(&server, &ShowRequestServer::showRequested, [&](const QStringList& arguments) {
        ++requests;
        carried.append(arguments);
    });

    EXPECT_TRUE(sendShowRequest(path));
    ASSERT_TRUE(zt::testing::spinUntil([&] { return requests == 1; }, 2000));
    EXPECT_EQ(carried.back(), QStringList{});

    const QByteArray request(kShowRequestMessage);
    for (const QByteArray& other : std::vector<QByteArray>{
             QByteArray("ZantuxShowWindoW"), QByteArray(request + "\n"), request.left(5), QByteArray(),
             QByteArray(request + request), QByteArray(100000, 'x'), QByteArray(request + "\nlink\n\nmore"),
             QByteArray(request + "\n\xff\xfe"),
             QByteArray(request + "\n" + QByteArray(qsizetype(kMaxShowRequestBytes), 'a'))}) {
        sendRaw(path, other);
    }
    zt::testing::spinUntil([] { return false; }, 300);
    EXPECT_EQ(requests, 1);

    // The second start's arguments come along: a link, text beyond Latin-1; those that cannot be
    // carried are left out.
    const QString link = QStringLiteral("zantu://open.app/chats/abc-1/join?via=caf\u00e9");
    EXPECT_TRUE(
        sendShowRequest(path, {link, QString(), QStringLiteral("two\nlines"), QStringLiteral("--x")}));
    ASSERT_TRUE(zt::testing::spinUntil([&] { return requests == 2; }, 2000));
    EXPECT_EQ(carried.back(), (QStringList{link, QStringLiteral("--x")}));
    // Arguments beyond the request's limit are dropped; the request still goes.
    EXPECT_TRUE(sendShowRequest(path, {QStringLiteral("a"), QString(qsizetype(kMaxShowRequestBytes), u'b')}));
    ASSERT_TRUE(zt::testing::spinUntil([&] { return requests == 3; }, 2000));
    EXPECT_EQ(carried.back(), QStringList{QStringLiteral("a")});

    // A peer that sends the request but keeps the connection open is dropped after its time.
    QObject keeper;
    sendRaw(path, request, &keeper);
    zt::testing::spinUntil([] { return false; }, ShowRequestServer::kPeerTimeoutMs + 300);
    EXPECT_EQ(requests, 3);

    // A socket file left by a crashed instance is replaced.
    ShowRequestServer again;
    EXPECT_TRUE(again.listen(dir.filePath(QStringLiteral("stale.socket"))));
    EXPECT_FALSE(sendShowRequest(dir.filePath(QStringLiteral("nobody.socket"))));
}

// A second start that comes while the running instance holds the lock but does not listen yet (it
// listens once its window exists) keeps trying until it is heard; it gives up at its limit when the
// holder never listens, and at once when nobody holds the lock.
TEST(ShowRequestServerTest, ASecondStartWaitsForTheRunningInstanceToListen) {
    QTemporaryDir dir;
    const QString link = QStringLiteral("zantu://open.app/chats/abc-1/join");
    auto running = std::make_unique<LinuxStartupSystem>(dir.path());
    ASSERT_EQ(running->tryAcquireGuard(), GuardResult::Acquired);
    const QString socketPath = running->socketPath();
    const QString lockPath = running->lockPath();
    ASSERT_TRUE(lockHeldByLiveProcess(lockPath));

    std::future<bool> asked = std::async(
        std::launch::async, [&] { return askRunningInstance(socketPath, lockPath, {link}, 10000); });
    zt::testing::spinUntil([] { return false; }, 400);
    QList<QStringList> carried;
    ShowRequestServer server;
    QObject::connect(&server, &ShowRequestServer::showRequested,
                     [&](const QStringList& arguments) { carried.append(arguments); });
    ASSERT_TRUE(server.listen(socketPath));
    ASSERT_TRUE(zt::testing::spinUntil([&] { return !carried.isEmpty(); }, 5000));
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(carried, QList<QStringList>{QStringList{link}});

    // Held, but nobody listens on this socket: tried until the limit.
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(askRunningInstance(dir.filePath(QStringLiteral("nobody.socket")), lockPath, {link}, 500));
    EXPECT_GE(clock.elapsed(), 300);

    // The holder is gone (a stale socket file may stay behind): no waiting for it.
    running.reset();
    EXPECT_FALSE(lockHeldByLiveProcess(lockPath));
    clock.restart();
    EXPECT_FALSE(askRunningInstance(dir.filePath(QStringLiteral("nobody.socket")), lockPath, {link}, 10000));
    EXPECT_LT(clock.elapsed(), 5000);
}

// The child: a connection waits while every descriptor is taken, so the local server's accept fails
// and it closes itself; once descriptors are free again, a show request must get through.
TEST(ShowRequestHelper, DISABLED_FloodWithFewDescriptors) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zantux.socket"));
    ShowRequestServer server;
    ASSERT_TRUE(server.listen(path));
    int requests = 0;
    QObject::connect(&server, &ShowRequestServer::showRequested, [&] { ++requests; });

    // A low limit keeps the filling below short whatever the machine allows.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    int open = 0;
    for (int fd = 0; fd < 4096; ++fd) {
        open += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    }
    limit.rlim_cur = static_cast<rlim_t>(open + 24);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof(address.sun_path));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    // The peer is queued before the descriptors run out: the server only sees it afterwards.
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    std::vector<int> taken;
    // Bounded: some sandboxes do not enforce the limit, and there is nothing to run out of.
    const auto takeAll = [&taken] {
        for (int i = 0; i < 4096; ++i) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                return errno == EMFILE;
            }
            taken.push_back(fd);
        }
        return false;
    };
    if (!takeAll()) {
        for (const int fd : taken) {
            ::close(fd);
        }
        ::close(peer);
        GTEST_SKIP() << "this machine does not enforce the descriptor limit";
    }
    // The descriptor the closing server gives back is taken too, so it cannot listen again yet.
    zt::testing::spinUntil(
        [&] {
            takeAll();
            return !server.isListening();
        },
        5000);
    ASSERT_FALSE(server.isListening()) << "the accept did not run out of descriptors";
    for (const int fd : taken) {
        ::close(fd);
    }
    ::close(peer);
    ASSERT_TRUE(zt::testing::spinUntil(
        [&] {
            if (requests == 0 && server.isListening()) {
                sendShowRequest(path);
            }
            return requests > 0;
        },
        30000));
}

TEST(ShowRequestServerTest, ListensAgainAfterRunningOutOfDescriptors) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ShowRequestHelper.DISABLED_FloodWithFewDescriptors"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    if (output.contains("[  SKIPPED ]")) {
        GTEST_SKIP() << "this machine does not enforce the descriptor limit";
    }
}

TEST(RuntimeFolderTest, AFolderOthersCanReachOrThatIsNotOursIsNotUsed) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(own));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(own, link));
    struct Case {
        QString folder;
        mode_t mode;
        bool used;
    };
    for (const Case& c : {Case{own, 0700, true}, Case{own, 0755, false}, Case{own, 0770, false},
                          Case{link, 0700, false}, Case{QStringLiteral("/"), 0, false}}) {
        if (c.mode != 0) {
            ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), c.mode), 0);
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.folder));
        EXPECT_EQ(runtimeFolder() == c.folder, c.used) << c.folder.toStdString() << " " << std::oct << c.mode;
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

qint64 msToWaitFor(qint64 pid, int timeoutMs) {
    QTemporaryDir dir;
    LinuxStartupSystem system(dir.path());
    QElapsedTimer clock;
    clock.start();
    system.waitForReplacedProcess(static_cast<std::uint32_t>(pid), timeoutMs);
    return clock.elapsed();
}

TEST(HandoffWaitTest, WaitsOnlyForALiveCopyOfThisProgram) {
    // A process that has ended: no wait.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForFinished());
    EXPECT_LT(msToWaitFor(ended.processId() > 0 ? ended.processId() : 999999, 15000), 1000);

    // A live process of another program: not waited for.
    QProcess other;
    other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    EXPECT_LT(msToWaitFor(other.processId(), 15000), 1000);
    other.kill();
    other.waitForFinished();

    // A copy of this program that ends after a moment: waited for until it ends, and no longer than
    // the timeout when it does not.
    QProcess copy;
    copy.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=HandoffHelper.DISABLED_Linger"),
                QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(copy.waitForStarted());
    const qint64 waited = msToWaitFor(copy.processId(), 15000);
    EXPECT_GT(waited, 300);
    EXPECT_LT(waited, 10000);
    copy.waitForFinished();

    QProcess hanging;
    hanging.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=HandoffHelper.DISABLED_Linger"),
                   QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(hanging.waitForStarted());
    const qint64 capped = msToWaitFor(hanging.processId(), 200);
    EXPECT_GE(capped, 190);
    EXPECT_LT(capped, 600);
    hanging.waitForFinished();
}

// Run only as the process the hand-off test waits for.
TEST(HandoffHelper, DISABLED_Linger) {
    QThread::msleep(1500);
}

TEST(QtHostPlatformTest, KeepsThePlacementAsTheSame44BytesInItsSettings) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zantux.ini"));
    QtHostPlatform platform(file);
    EXPECT_FALSE(platform.readStoredPlacement().has_value());
    WindowPlacementRecord record;
    record.normal = {10, 20, 1290, 880};
    record.showCommand = kShowMaximized;
    const PlacementBytes bytes = encodePlacement(record);
    ASSERT_TRUE(platform.writeStoredPlacement(bytes));
    QtHostPlatform reopened(file);
    const auto read = reopened.readStoredPlacement();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

    // Whatever else the file holds under the key is handed on as it is, for the checks to refuse.
    QSettings(file, QSettings::IniFormat)
        .setValue(QLatin1String(QtHostPlatform::kPlacementKey), QByteArray(43, 'x'));
    EXPECT_EQ(reopened.readStoredPlacement()->size(), 43u);
    EXPECT_FALSE(restorePlacement(reopened));
}

TEST(QtHostPlatformTest, ThePlacementSettingsAndTheirFolderAreTheOwnersAlone) {
    zt::testing::OpenUmask umask;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("config/Zantux"));
    const QString file = folder + QStringLiteral("/zantux.ini");
    QtHostPlatform platform(file);
    ASSERT_TRUE(platform.writeStoredPlacement(encodePlacement(WindowPlacementRecord{})));
    EXPECT_EQ(zt::testing::fileMode(file), 0600);
    EXPECT_EQ(zt::testing::fileMode(folder), 0700);
    EXPECT_EQ(zt::testing::fileMode(dir.filePath(QStringLiteral("config"))), 0700);

    // A file and folder an earlier version left open to others are closed on the next save.
    QFile::setPermissions(file, QFileDevice::Permissions(0x6644));
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
    ASSERT_TRUE(platform.writeStoredPlacement(encodePlacement(WindowPlacementRecord{})));
    EXPECT_EQ(zt::testing::fileMode(file), 0600);
    EXPECT_EQ(zt::testing::fileMode(folder), 0700);
}

TEST(QtHostPlatformTest, WindowOperationsWithoutAWindowDoNothing) {
    QTemporaryDir dir;
    QtHostPlatform platform(dir.filePath(QStringLiteral("zantux.ini")));
    platform.showMainWindow();
    platform.hideMainWindow();
    EXPECT_FALSE(platform.currentPlacement().has_value());
    // Offscreen there is no system tray: the icon is refused, and a balloon with it.
    EXPECT_FALSE(platform.addTrayIcon(TrayTexts{u"Zantux", u"Open", u"Quit"}));
    EXPECT_EQ(platform.trayIcon(), nullptr);
    EXPECT_TRUE(platform.applyBadge(3, 96, u"3"));
}

// Hears only the animation setting.
class MotionEvents : public HostEvents {
public:
    void showRequested() override {}
    void trayActivated() override {}
    void trayMenuChosen(TrayMenuItem) override {}
    void balloonClicked() override {}
    bool closeRequested() override { return false; }
    bool taskbarCreated() override { return false; }
    void taskbarButtonCreated() override {}
    void animationSettingChanged(bool disabled) override { told.append(disabled); }

    QList<bool> told;
};

// Starts a reading of the desktop's animation setting that answers only once the test sets `answer`.
void startHeldReading(QtHostPlatform& platform, std::promise<void>& answer, DesktopMotionReading reading) {
    std::shared_future<void> answered = answer.get_future().share();
    platform.startReadingAnimationSetting([answered, reading] {
        answered.wait();
        return reading;
    });
}

TEST(QtHostPlatformTest, TheStartDoesNotWaitForTheAnimationSettingAndGetsALateAnswerAsAChange) {
    QTemporaryDir dir;
    MotionEvents events;
    {
        // The answer comes after the start took what was known: it reaches the events once they are set.
        QtHostPlatform platform(dir.filePath(QStringLiteral("zantux.ini")));
        std::promise<void> answer;
        startHeldReading(platform, answer, DesktopMotionReading{true, false});
        EXPECT_EQ(platform.animationsDisabledIfRead(), std::nullopt) << "not waited for";
        answer.set_value();
        QThread::msleep(20);
        QCoreApplication::processEvents();
        EXPECT_TRUE(events.told.isEmpty()) << "no events to tell yet";
        platform.setEvents(&events);
        EXPECT_EQ(events.told, QList<bool>{true});
        platform.setEvents(nullptr);
    }
    events.told.clear();
    {
        // Read before the start asks: the start takes it, and nothing is told again.
        QtHostPlatform platform(dir.filePath(QStringLiteral("zantux.ini")));
        platform.startReadingAnimationSetting([] { return DesktopMotionReading{true, false}; });
        QThread::msleep(20);
        EXPECT_EQ(platform.animationsDisabledIfRead(), std::optional<bool>(true));
        platform.setEvents(&events);
        QCoreApplication::processEvents();
        EXPECT_TRUE(events.told.isEmpty());
        platform.setEvents(nullptr);
    }
    {
        // Events set while the reading runs hear its answer when it ends.
        QtHostPlatform platform(dir.filePath(QStringLiteral("zantux.ini")));
        std::promise<void> answer;
        startHeldReading(platform, answer, DesktopMotionReading{false, false});
        EXPECT_EQ(platform.animationsDisabledIfRead(), std::nullopt);
        platform.setEvents(&events);
        EXPECT_TRUE(events.told.isEmpty());
        answer.set_value();
        EXPECT_TRUE(testing::spinUntil([&] { return !events.told.isEmpty(); }));
        EXPECT_EQ(events.told, QList<bool>{false});
        platform.setEvents(nullptr);
    }
}

// Watching the setting's changes forks a gsettings child or opens the session bus: a window not shown
// yet gets its watch on the turn after it first shows, while the reading's answer is told at once.
// Without a window, or once it has shown, the watch is made when the reading ends.
TEST(QtHostPlatformTest, TheAnimationSettingIsWatchedOnceTheWindowHasShown) {
    QTemporaryDir dir;
    for (const bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst ? "window shown before the reading ends" : "reading ends before the show");
        MotionEvents events;
        QWidget window;
        QtHostPlatform platform(dir.filePath(QStringLiteral("zantux.ini")));
        platform.attachWindow(&window);
        if (shownFirst) {
            window.show();
        }
        std::promise<void> answer;
        startHeldReading(platform, answer, DesktopMotionReading{true, false});
        // Asked at the start, as the engine asks it, before the answer is there: it is owed.
        EXPECT_EQ(platform.animationsDisabledIfRead(), std::nullopt);
        platform.setEvents(&events);
        answer.set_value();
        EXPECT_TRUE(testing::spinUntil([&] { return !events.told.isEmpty(); }));
        EXPECT_EQ(events.told, QList<bool>{true}) << "the answer is not held back";
        EXPECT_EQ(platform.followsDesktopMotion(), shownFirst);
        if (!shownFirst) {
            window.show();
            EXPECT_TRUE(testing::spinUntil([&] { return platform.followsDesktopMotion(); }));
        }
        platform.setEvents(nullptr);
        EXPECT_FALSE(platform.followsDesktopMotion());
        platform.attachWindow(nullptr);
    }
}

}  // namespace
}  // namespace zt::host

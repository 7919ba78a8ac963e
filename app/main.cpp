#include "main.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

#include "app.h"
#include "core/ai_features/ai_services.h"
#include "core/analytics/install_funnel.h"
#include "core/app_update/app_version.h"
#include "core/desktop/desktop_window.h"
#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/notifications/notification_services.h"
#include "core/platform/app_platform.h"
#include "core/platform/google_services.h"
#include "core/services/auth/social_auth_service.h"
#include "core/storage/preferences_store.h"
#include "features/chat/domain/remembered_switches.h"
#include "features/onboarding/onboarding_services.h"
#include "features/shop/commerce_services.h"
#include "firebase_options.h"
#include "libs/async/detach.h"
#include "libs/crash_reporting/crash_reporter.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcStartup, "zt.startup")

namespace {

std::optional<bool> freshInstallFlag;
QtMessageHandler enclosingPrinter = nullptr;
bool hookInstalled = false;

void printHook(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!enclosingPrinter) {
        return;
    }
    // The time leads the line, so the category moves behind it and the enclosing printer gets a
    // context without one (Qt's default pattern would otherwise put "category: " before the time).
    const bool named = context.category && qstrcmp(context.category, "default") != 0;
    const QString body = named ? QString::fromUtf8(context.category) + QStringLiteral(": ") + text : text;
    const QMessageLogContext uncategorised(context.file, context.line, context.function, nullptr);
    enclosingPrinter(type, uncategorised, formatLogLine(QTime::currentTime(), body));
}

// The start's steps change a few preferences each on a turn of its own (the features a fresh install
// has seen, the cache's schema, the install funnel's queue), and every write waits for the disk on
// this thread before the window's first frame. The store holds them until the window is on screen and
// then writes them together; a window never shown (a start to the tray) lets them go after a while.
class WritesAfterFirstFrame : public QObject {
public:
    static constexpr int kDeadlineMs = 3000;

    WritesAfterFirstFrame(QWidget* view, const std::shared_ptr<prefs::Preferences>& store)
        : QObject(view), view_(view), store_(store) {
        store->holdWrites();
        QTimer::singleShot(kDeadlineMs, this, &WritesAfterFirstFrame::resume);
        if (view->isVisible()) {
            shown();
        } else {
            view->installEventFilter(this);
        }
    }
    ~WritesAfterFirstFrame() override { resume(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Show) {
            view_->removeEventFilter(this);
            shown();
        } else if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            window_ = nullptr;
            // Queued: the exposure paints the first frame on this turn, the write comes after it.
            QTimer::singleShot(0, this, &WritesAfterFirstFrame::resume);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void shown() {
        QWindow* window = view_->window()->windowHandle();
        if (window == nullptr || window->isExposed()) {
            QTimer::singleShot(0, this, &WritesAfterFirstFrame::resume);
        } else {
            window_ = window;
            window_->installEventFilter(this);
        }
    }

    void resume() {
        if (const std::shared_ptr<prefs::Preferences> store = store_.lock()) {
            store->resumeWrites();
        }
        store_.reset();
    }

    QWidget* view_;
    QPointer<QWindow> window_;
    std::weak_ptr<prefs::Preferences> store_;
};

void showInView(QWidget* view, QWidget* content) {
    auto* layout = view->layout();
    if (!layout) {
        layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(content);
    content->show();
}

// The small panel a failed start leaves in the window: what happened and a way out. Fixed
// English, like every failure sentence: the catalogue may be what failed.
void showStartFailure(QWidget* view, const QString& reason) {
    if (!view) {
        return;
    }
    auto* panel = new QWidget(view);
    panel->setObjectName(QStringLiteral("startFailure"));
    auto* layout = new QVBoxLayout(panel);
    layout->addStretch();
    auto* title = new QLabel(QStringLiteral("The app could not start."), panel);
    title->setObjectName(QStringLiteral("startFailureTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto* detail = new QLabel(reason, panel);
    detail->setObjectName(QStringLiteral("startFailureReason"));
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail->setTextFormat(Qt::PlainText);
    auto* close = new QPushButton(QStringLiteral("Close"), panel);
    QObject::connect(close, &QPushButton::clicked, panel, [panel] { panel->window()->close(); });
    layout->addWidget(title);
    layout->addWidget(detail);
    layout->addWidget(close, 0, Qt::AlignCenter);
    layout->addStretch();
    showInView(view, panel);
}

void startCrashReporting(const QString& dsn) {
    crash_reporting::Options options;
    options.dsn = dsn;
    const QString environment = dotenv::env().get(QStringLiteral("ENVIRONMENT"), QString());
    options.environment = environment.isEmpty() ? QStringLiteral("development") : environment;
    options.appHangTimeoutMs = 5000;
    options.beforeSend = &_beforeSend;
    // The client's own diagnostics and stacks of message events stay off.
    options.debug = false;
    options.attachStacktrace = false;
    // Screenshots and view hierarchies are never attached: they can show private chats and
    // typed passwords. The client sends no personal data either.
    auto& reporter = crash_reporting::CrashReporter::instance();
    if (reporter.start(options)) {
        reporter.setTag(QStringLiteral("platform"), QSysInfo::productType());
    }
}

// Ad measurement starts once the rewarded ads have started, whether or not that worked.
QCoro::Task<void> adRewardsThenMeasurement(AdRewardService& ads) {
    try {
        co_await ads.initialize();
    } catch (...) {
        qCWarning(lcStartup).noquote()
            << QStringLiteral("Rewarded ads did not start: ") + failureText(std::current_exception());
    }
    co_await _startAdMeasurement();
}

}  // namespace

bool freshInstall() {
    return freshInstallFlag.value_or(false);
}

bool isFreshInstall(const prefs::Preferences& preferences) {
    return preferences.isEmpty();
}

QString formatLogLine(const QTime& time, const QString& text) {
    return QLatin1Char('[') + time.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("] ") + text;
}

void installPrintHook() {
    if (hookInstalled) {
        return;
    }
    enclosingPrinter = qInstallMessageHandler(&printHook);
    hookInstalled = true;
}

void uninstallPrintHook() {
    if (!hookInstalled) {
        return;
    }
    qInstallMessageHandler(enclosingPrinter);
    enclosingPrinter = nullptr;
    hookInstalled = false;
}

QCoro::Task<void> main(StartContext context) {
    installPrintHook();
    QPointer<QWidget> view = context.view;
    QString step = QStringLiteral("environment");
    bool reporting = false;
    try {
        dotenv::env().load(QDir(context.assetsPath).filePath(QStringLiteral(".env.prod")));

        step = QStringLiteral("preferences");
        std::shared_ptr<prefs::Preferences> preferences = preferencesStore();
        if (!freshInstallFlag) {
            freshInstallFlag = isFreshInstall(*preferences);
        }
        if (view) {
            new WritesAfterFirstFrame(view, preferences);
        }

        const QString dsn = dotenv::env().get(QStringLiteral("SENTRY_DSN"), QString()).trimmed();
        if (!dsn.isEmpty()) {
            step = QStringLiteral("crash_reporting");
            startCrashReporting(dsn);
            reporting = crash_reporting::CrashReporter::instance().isEnabled();
        }

        step = QStringLiteral("services");
        co_await _startServices(*preferences, freshInstall());
        if (!view) {
            co_return;
        }
        step = QStringLiteral("root");
        showInView(view, _app(view));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        QString reason = failureText(failure);
        if (reason.isEmpty()) {
            reason = QStringLiteral("unknown failure");
        }
        qCCritical(lcStartup).noquote() << "Start-up failed at" << step << "-" << reason;
        if (reporting) {
            crash_reporting::CrashReporter::instance().captureException(
                failure,
                {{QStringLiteral("service"), QStringLiteral("startup")}, {QStringLiteral("step"), step}},
                crash_reporting::Level::fatal);
        }
        showStartFailure(view, reason);
    }
}

QCoro::Task<void> shortcutsMain() {
    // Started only by a platform side that answers shortcuts without a window; the desktop host
    // never calls it.
    co_await runShortcutsHeadless(DesktopWindow::messenger());
}

QCoro::Task<void> _startServices(prefs::Preferences& preferences, bool fresh) {
    if (DefaultFirebaseOptions::configuredForThisPlatform()) {
        DefaultFirebaseOptions::currentPlatform();
    }
    co_await setupServiceLocator();

    // Started in this order, none awaited: the first frame does not wait for them.
    RememberedSwitches::restore(preferences);
    _startInstallFunnel(preferences, fresh);
    auto& registry = locator::locator();
    async::detach(registry.get<AppleAdsAttribution>().launched(), QStringLiteral("AppleAdsAttribution"));
    if (registry.isRegistered<GoogleServices>()) {
        async::detach(registry.get<GoogleServices>().start(), QStringLiteral("GoogleServices"));
    }
    async::detach(registry.get<PetalAds>().prepare(), QStringLiteral("PetalAds"));
    // The Huawei ID check only touches the bridge on the desktop.
    async::detach(SocialAuthService::checkHuaweiId(), QStringLiteral("HuaweiId"));
    async::detach(registry.get<AiRegion>().check(), QStringLiteral("AiRegion"));
    async::detach(registry.get<PushNotificationService>().initialize(), QStringLiteral("Push"));
    async::detach(registry.get<IapService>().initialize(), QStringLiteral("StorePurchases"));
    async::detach(adRewardsThenMeasurement(registry.get<AdRewardService>()), QStringLiteral("AdRewards"));
}

QWidget* _app(QWidget* parent) {
    return new MyApp(parent);
}

void _startInstallFunnel(prefs::Preferences& preferences, bool fresh) {
    prefs::Preferences* store = &preferences;
    // Parameters, not captures: the closure ends with this function, the detached task does not.
    auto run = [](prefs::Preferences* store, bool fresh) -> QCoro::Task<void> {
        try {
            const bool testDevice = co_await isGoogleTestDevice();
            if (testDevice) {
                co_return;
            }
            const AppVersion version = AppVersion::current();
            const std::optional<QString> endpoint = dotenv::env().get(QStringLiteral("STATS_FUNNEL_URL"));
            co_await InstallFunnel::start(version.versionHeader(), endpoint, fresh, version.platform, *store);
        } catch (...) {
            qInfo().noquote() << QStringLiteral("InstallFunnel: ") + failureText(std::current_exception());
        }
    };
    async::detach(run(store, fresh), QStringLiteral("InstallFunnel"));
}

QCoro::Task<void> _startAdMeasurement() {
    co_return;
}

std::optional<crash_reporting::Event> _beforeSend(crash_reporting::Event event,
                                                  const crash_reporting::Hint&) {
    if (event.throwable && !ErrorMessages::shouldReportToSentry(event.throwable)) {
        return std::nullopt;
    }
    if (_isUnfixableListError(event)) {
        return std::nullopt;
    }
    return event;
}

bool _isUnfixableListError(const crash_reporting::Event& event) {
    if (!event.throwableText().contains(QStringLiteral("Infinity or NaN toInt"))) {
        return false;
    }
    const QString listFile = QString::fromLatin1(kPositionedListSourceFile);
    for (const crash_reporting::ExceptionEntry& entry : event.exceptions) {
        for (const crash_reporting::StackFrame& frame : entry.frames) {
            const QString& where = frame.filename.isEmpty() ? frame.absPath : frame.filename;
            if (where.contains(listFile)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace zt

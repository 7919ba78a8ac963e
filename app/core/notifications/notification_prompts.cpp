/*
 * Decides when a user may be asked to turn notifications on, shows the matching prompt and acts on
 * the answer. Control starts in one of the two coroutines at the end: they check the stored rules
 * and the current permission, check that the screen is free, record the prompt, show it, then
 * await the route's result. An askable permission leads to the sheet and a denied one to the
 * dialog, so one reading never makes both due. Both prompts share the last-asked time and the
 * launch flag, so showing either one silences the other too.
 */
#include "core/notifications/notification_prompts.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/analytics/analytics.h"
#include "core/app_update/update_gate.h"
#include "core/errors/app_exception.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/notifications/notifications_channel.h"
#include "core/services/push_notification_service.h"
#include "core/theme/zt_style.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/locator/locator.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcPrompts, "zt.notifications.prompts")

namespace {

// These two keys carry no user id, unlike the prompt records below: the system permission belongs
// to the installed app, not to an account.
constexpr char kAskedKey[] = "push_permission_asked";
constexpr char kReportedKey[] = "push_permission_reported";

// A missing key counts the same as a stored false, so callers can test an incomplete answer
// without checking for each key first.
bool exactlyTrue(const engine::EncodableMap& map, const char* key) {
    const auto it = map.find(engine::EncodableValue(key));
    return it != map.end() && it->second == engine::EncodableValue(true);
}

}  // namespace

// ---- NotificationPermissions ----

NotificationPermissions::NotificationPermissions(prefs::Preferences& preferences, bool usesChannel)
    : preferences_(preferences), usesChannel_(usesChannel) {}

// Combines the channel's four flags with what the preferences remember. With enabled false,
// runtimePermission true, granted false and rationale false, the result is askable at first and
// denied once a question has been recorded. With rationale true it stays askable even after that.
QCoro::Task<NotificationPermission> NotificationPermissions::status() {
    if (!usesChannel_) {
        throw std::runtime_error("no messaging client reads the notification permission here");
    }
    const QString method = QStringLiteral("notificationAccess");
    const engine::MethodResponse response = co_await invokeNotificationsChannel(method);
    const engine::EncodableMap* answer =
        response.isSuccess() ? response.value.getIf<engine::EncodableMap>() : nullptr;
    // Must be a named object that outlives the reference below. A failed call or an answer that is
    // not a map falls back to it, has no runtimePermission, and so ends as denied rather than as
    // an exception.
    const engine::EncodableMap empty;
    const engine::EncodableMap& access = answer ? *answer : empty;
    if (exactlyTrue(access, "enabled")) {
        co_return NotificationPermission::allowed;
    }
    // The second key counts by its mere presence, whatever value it holds, while the first must
    // hold true.
    const bool askedBefore = preferences_.getBool(QString::fromLatin1(kAskedKey)).value_or(false) ||
                             preferences_.contains(QString::fromLatin1(kReportedKey));
    // Three ways to be denied: the system has no runtime question to ask, the permission is
    // granted yet notifications are still off, or a question was already asked and the system
    // offers no rationale for another.
    if (!exactlyTrue(access, "runtimePermission") || exactlyTrue(access, "granted") ||
        (!exactlyTrue(access, "rationale") && askedBefore)) {
        co_return NotificationPermission::denied;
    }
    co_return NotificationPermission::askable;
}

// An allowed or denied status goes straight back and leaves no mark; an exception from status()
// passes through. The askable case sets the launch flag, which
// NotificationPrompts::askedThisLaunch() also reads, and the stored key that status() consults,
// and then throws. The caller below catches that and logs it.
QCoro::Task<NotificationPermission> NotificationPermissions::request() {
    const NotificationPermission now = co_await status();
    if (now != NotificationPermission::askable) {
        co_return now;
    }
    askedThisLaunch_ = true;
    preferences_.setBool(QString::fromLatin1(kAskedKey), true);
    throw std::runtime_error("no messaging client asks for the notification permission here");
}

QCoro::Task<bool> NotificationPermissions::openSettings() {
    const QString method = QStringLiteral("openNotificationSettings");
    const engine::MethodResponse response = co_await invokeNotificationsChannel(method);
    // An absent handler is an expected case and gives false without a log line; an error reported
    // by a handler is logged.
    if (isMissingHandler(response)) {
        co_return false;
    }
    if (response.isError()) {
        qCInfo(lcPrompts).noquote() << "NotificationPermissions: settings not opened:"
                                    << response.error.message;
        co_return false;
    }
    // A successful answer of another type than bool leaves a null pointer here and counts as not
    // opened.
    const bool* opened = response.value.getIf<bool>();
    co_return opened != nullptr&&* opened;
}

// ---- NotificationPrompts ----

NotificationPrompts::NotificationPrompts(prefs::Preferences& preferences,
                                         NotificationPermissions& permissions, async::Clock& clock,
                                         bool enabled)
    : preferences_(preferences), permissions_(permissions), clock_(clock), enabled_(enabled) {}

// Written by both askShown() and offPromptShown(), so the quiet period runs from whichever prompt
// came last for this user.
QString NotificationPrompts::askedAtKey(const QString& userId) {
    return prefs::key(u"notifications_asked_at_", userId);
}

QString NotificationPrompts::askCountKey(const QString& userId) {
    return prefs::key(u"notifications_ask_count_", userId);
}

QString NotificationPrompts::offPromptShownKey(const QString& userId) {
    return prefs::key(u"notifications_off_prompt_shown_", userId);
}

// The conditions both prompts share, answered from memory and preferences without touching the
// channel. A user with no stored time passes. Otherwise at least kQuietMs must have gone by, and
// the boundary counts: exactly 604,800,000 ms after the last prompt the answer is true again.
bool NotificationPrompts::mayAsk(const QString& userId) const {
    if (!enabled_ || userId.isEmpty() || !ready_.value() || askedThisLaunch()) {
        return false;
    }
    const std::optional<qint64> askedAt = preferences_.getInt(askedAtKey(userId));
    return !askedAt || clock_.nowMs() - *askedAt >= kQuietMs;
}

// The local rules come first, so the permission is not read for a user who could not be asked
// anyway. A missing count reads as 0; counts 0 and 1 pass and 2 stops the sheet for good.
QCoro::Task<bool> NotificationPrompts::askDue(QString userId) {
    if (!mayAsk(userId) || preferences_.getInt(askCountKey(userId)).value_or(0) >= kMostAsks) {
        co_return false;
    }
    try {
        const NotificationPermission permission = co_await permissions_.status();
        co_return permission == NotificationPermission::askable;
    } catch (const std::exception& error) {
        // An unreadable permission means not due: the caller gets false, never the exception, and
        // nothing is recorded, so a later call can try again.
        qCInfo(lcPrompts).noquote() << "NotificationPrompts: permission unknown:" << error.what();
    }
    co_return false;
}

// Mirrors askDue() with a stored once-only flag in place of the count, and is due on denied
// instead of askable.
QCoro::Task<bool> NotificationPrompts::offPromptDue(QString userId) {
    if (!mayAsk(userId) || preferences_.getBool(offPromptShownKey(userId)).value_or(false)) {
        co_return false;
    }
    try {
        const NotificationPermission permission = co_await permissions_.status();
        co_return permission == NotificationPermission::denied;
    } catch (const std::exception& error) {
        qCInfo(lcPrompts).noquote() << "NotificationPrompts: permission unknown:" << error.what();
    }
    co_return false;
}

// Call this once for each sheet shown, since every call adds one to the count: missing becomes 1,
// then 2, which is the limit. The launch flag lives in memory and covers all users of this run,
// while the count and the time are kept per user.
QCoro::Task<void> NotificationPrompts::askShown(QString userId) {
    askedThisLaunch_ = true;
    preferences_.setInt(askCountKey(userId), preferences_.getInt(askCountKey(userId)).value_or(0) + 1);
    preferences_.setInt(askedAtKey(userId), clock_.nowMs());
    co_return;
}

// Leaves the ask count alone, but moves the shared time, so the ask sheet also stays quiet for the
// next 7 days.
QCoro::Task<void> NotificationPrompts::offPromptShown(QString userId) {
    askedThisLaunch_ = true;
    preferences_.setBool(offPromptShownKey(userId), true);
    preferences_.setInt(askedAtKey(userId), clock_.nowMs());
    co_return;
}

// ---- The sheet and the dialog ----

namespace {

QPushButton* button(const QString& text, const QString& name, const char* kind, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    return b;
}

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Fixed to plain text because QLabel otherwise guesses the format and could render a text that
    // looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Made under the asking widget for its texts; the route takes it over.
NotificationsAskSheet::NotificationsAskSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notifications_ask_sheet"));
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(16);

    // Icon, title and body scroll, while the button row is added to the outer column, so both
    // buttons stay in view when the sheet is too short for the texts.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* top = new QWidget;
    top->setAutoFillBackground(false);
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(12);
    auto* icon = new GlyphIcon(Glyph::notificationsActive, 48, std::nullopt, top);
    topColumn->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = followMadeText(wrapped(texts.notificationsPromptTitle(), top),
                                   &AppLocalizations::notificationsPromptTitle);
    title->setAlignment(Qt::AlignHCenter);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    topColumn->addWidget(title);
    QLabel* body = followMadeText(wrapped(texts.notificationsPromptBody(), top),
                                  &AppLocalizations::notificationsPromptBody);
    body->setAlignment(Qt::AlignHCenter);
    topColumn->addWidget(body);
    // Set after the content has its layout: Qt does not show a scroll area's widget whose layout
    // is added later.
    scroll->setWidget(top);
    column->addWidget(scroll, 1);

    auto* row = new AdaptiveButtonRow(12, 10);
    QPushButton* notNow =
        followMadeText(button(texts.notificationsPromptNotNow(), QStringLiteral("notifications_ask_not_now"),
                              "outlined", this),
                       &AppLocalizations::notificationsPromptNotNow);
    QPushButton* turnOn = followMadeText(button(texts.notificationsPromptTurnOn(),
                                                QStringLiteral("notifications_ask_turn_on"), "filled", this),
                                         &AppLocalizations::notificationsPromptTurnOn);
    row->addWidget(notNow);
    row->addWidget(turnOn);
    column->addLayout(row);
    // The value given here is what the awaiting coroutine receives as its answer. A route closed
    // without a button gives no valid value, which is how answerWord() tells a dismissal from "Not
    // now".
    connect(notNow, &QPushButton::clicked, this, [this] { closeRoute(this, false); });
    connect(turnOn, &QPushButton::clicked, this, [this] { closeRoute(this, true); });
}

NotificationsOffDialog::NotificationsOffDialog(QWidget* parent) : AppAlertDialog(parent) {
    setObjectName(QStringLiteral("notifications_off_prompt"));
    const AppLocalizations& texts = AppLocalizations::of(this);
    setIcon(Glyph::notificationsOff);
    setTitle(texts.notificationsPromptTitle());
    setContent(followMadeText(wrapped(texts.notificationsPromptBody(), this),
                              &AppLocalizations::notificationsPromptBody));
    QPushButton* notNow = addAction(texts.notificationsPromptNotNow(), AppAlertDialog::Action::outlined,
                                    [this] { closeRoute(this, false); });
    notNow->setObjectName(QStringLiteral("notifications_off_not_now"));
    QPushButton* open = addAction(texts.notificationsPromptOpenSettings(), AppAlertDialog::Action::filled,
                                  [this] { closeRoute(this, true); });
    open->setObjectName(QStringLiteral("notifications_off_open_settings"));
}

// ---- The prompts ----

bool clearToAsk(QWidget* context) {
    // Blocks when something covers the context's own route; a context outside any route goes on to
    // the next checks.
    if (const Route* own = Route::of(context); own && !own->isCurrent()) {
        return false;
    }
    // Catches dialogs, sheets and other overlays even when the context has no route of its own to
    // compare. With no top route at all the check passes.
    if (const Route* top = NavigatorUtils::topRoute(); top && top->kind() != Route::Kind::page) {
        return false;
    }
    locator::Locator& registry = locator::locator();
    // The registration test must come first, as it guards the get() after it. Without a registered
    // gate no update can be required.
    return !registry.isRegistered<UpdateGate>() ||
           registry.get<UpdateGate>().requirement() != UpdateRequirement::required;
}

namespace {

// An invalid answer must be tested before toBool(), which would turn it into false and report a
// dismissal as "not_now".
QString answerWord(const QVariant& answer, const char* yes) {
    if (!answer.isValid()) {
        return QStringLiteral("dismissed");
    }
    return answer.toBool() ? QString::fromLatin1(yes) : QStringLiteral("not_now");
}

}  // namespace

QCoro::Task<void> askForNotificationsIfDue(QWidget* context, QString userId) {
    locator::Locator& registry = locator::locator();
    if (!registry.isRegistered<NotificationPrompts>()) {
        co_return;
    }
    NotificationPrompts& prompts = registry.get<NotificationPrompts>();
    // The widget can be destroyed while this coroutine is suspended, so it is tracked from before
    // the first await and tested again after each one that precedes its use.
    QPointer<QWidget> host(context);
    const bool due = co_await prompts.askDue(userId);
    // The screen is checked after the await, because a dialog or another route may have opened
    // while the permission was being read.
    if (!due || !host || !clearToAsk(host)) {
        co_return;
    }
    // Recorded before the sheet opens, so a sheet that is dismissed, or whose answer never
    // arrives, still uses up one of the two asks and starts the quiet period.
    co_await prompts.askShown(userId);
    if (!host) {
        co_return;
    }
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        host, [host] { return new NotificationsAskSheet(host); }, options,
        QStringLiteral("notifications_ask"));
    const QVariant answer = co_await shown;
    Analytics::notificationsPrompt(QStringLiteral("ask"), answerWord(answer, "turn_on"));
    // A dismissal and "Not now" both end here, after being reported to analytics, and leave the
    // system permission untouched.
    if (!answer.isValid() || !answer.toBool()) {
        co_return;
    }
    NotificationPermission permission = NotificationPermission::denied;
    try {
        permission = co_await prompts.permissions().request();
    } catch (...) {
        const std::exception& error = caughtException();
        qCInfo(lcPrompts).noquote() << "Notifications: the system question failed:" << error.what();
        // Ends without calling permissionAnswered(): a question that failed is not passed on as a
        // refusal.
        co_return;
    }
    if (registry.isRegistered<PushNotificationService>()) {
        co_await registry.get<PushNotificationService>().permissionAnswered(
            userId, permission == NotificationPermission::allowed);
    }
}

// Follows the same order as the ask sheet: due, host alive, screen free, recorded, shown. Its
// positive answer opens the system settings instead of requesting the permission, and the push
// service is not told anything.
QCoro::Task<void> showNotificationsOffPromptIfDue(QWidget* context, QString userId) {
    locator::Locator& registry = locator::locator();
    if (!registry.isRegistered<NotificationPrompts>()) {
        co_return;
    }
    NotificationPrompts& prompts = registry.get<NotificationPrompts>();
    QPointer<QWidget> host(context);
    const bool due = co_await prompts.offPromptDue(userId);
    if (!due || !host || !clearToAsk(host)) {
        co_return;
    }
    co_await prompts.offPromptShown(userId);
    if (!host) {
        co_return;
    }
    const async::SharedResult<QVariant> shown = showAppDialog(
        host, [host] { return new NotificationsOffDialog(host); }, true, QStringLiteral("notifications_off"));
    const QVariant answer = co_await shown;
    Analytics::notificationsPrompt(QStringLiteral("settings"), answerWord(answer, "open_settings"));
    if (answer.isValid() && answer.toBool()) {
        const bool opened = co_await prompts.permissions().openSettings();
        Q_UNUSED(opened);
    }
}

}  // namespace zt

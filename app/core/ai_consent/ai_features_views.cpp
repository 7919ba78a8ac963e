/*
 * Asks the first-run AI question and provides the widgets that follow the AI choice and the
 * region. `askAiFeaturesChoiceIfNeeded` waits for a known choice and hands over to `ask`, which
 * keeps one entry per account in a shared table so that concurrent calls join one dialog;
 * `runChoice` shows it and gives the answer to the service. The widgets hold no copy of the
 * choice: they listen to `aiFeaturesListenable` and read the state again on each signal. Turning
 * AI on passes `checkAiBirthdate` first, in the dialog and in the switch row alike. Widgets can
 * disappear during an await, hence the QPointer checks after it.
 */
#include "core/ai_consent/ai_features_views.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/ai_consent/ai_features_service.h"
#include "core/analytics/analytics.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/utils/bounded_wait.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/settings_row_text.h"
#include "core/widgets/toggles.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

using namespace Qt::Literals::StringLiterals;

// Bounds only the wait of the first call. An answer that comes later is handled by the watcher on
// the screen.
constexpr qint64 kChoiceWaitMs = 8000;
// A dynamic property on the asking widget, so the mark ends with the widget and a new screen gets
// its own watcher.
const char* const kWatched = "ztAiChoiceWatched";

// Looked up at each call, so code that resumes after an await can notice that the service is no
// longer registered.
AiFeaturesService* serviceOrNull() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<AiFeaturesService>() ? &registry.get<AiFeaturesService>() : nullptr;
}

// One question in progress. `screen` turns null when its widget is destroyed, which marks the
// entry as stale, and `done` is what later callers for the same account wait on.
struct OpenChoice {
    QPointer<QWidget> screen;
    async::SharedResult<void> done;
    // Tells this asking from a later one for the same account, so that a finished run removes only
    // its own entry.
    quint64 token = 0;
};

QHash<QString, OpenChoice>& openChoices() {
    static QHash<QString, OpenChoice> choices;
    return choices;
}

// Raised before use, so the first token is 1 and the default 0 of OpenChoice matches no run.
quint64 nextToken = 0;

// Shows the dialog and saves its answer for `account`, the account that was asked, which need not
// be the current one when the dialog closes.
QCoro::Task<void> runChoice(QPointer<QWidget> screen, QString account) {
    if (!screen) {
        co_return;
    }
    const async::SharedResult<QVariant> shown = showUndismissibleDialog(
        screen.data(), [screen] { return new AiFeaturesChoiceDialog(screen.data()); },
        u"ai_features_choice"_s);
    const QVariant answer = co_await shown;
    AiFeaturesService* service = serviceOrNull();
    // An invalid answer means the dialog ended without a choice. The account is compared because
    // it may have changed meanwhile: an answer given for account A must not be saved for account
    // B.
    if (!answer.isValid() || !service || service->userId() != std::optional<QString>(account)) {
        co_return;
    }
    const bool on = answer.toBool();
    Analytics::aiFeaturesChosen(on, u"first_sign_in"_s);
    QCoro::Task<bool> choosing = service->choose(on);
    co_await std::move(choosing);
}

// Runs the question and clears its table entry on success and on failure alike, so that a failed
// attempt does not block the next one. The exception is held until the entry is gone, then passed
// on.
QCoro::Task<void> runAndForget(QPointer<QWidget> screen, QString account, quint64 token) {
    std::exception_ptr failure;
    try {
        QCoro::Task<void> asking = runChoice(screen, account);
        co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // If the screen of run 1 was destroyed, a new call may have replaced the entry with run 2. Run
    // 1 then finds token 2 and leaves the entry alone.
    if (const auto it = openChoices().constFind(account); it != openChoices().cend() && it->token == token) {
        openChoices().remove(account);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Joins the question already open for the account, or opens one. There is no await between the
// lookup and the insert below, so two calls on the GUI thread cannot both open a dialog.
QCoro::Task<void> ask(QPointer<QWidget> screen) {
    AiFeaturesService* service = serviceOrNull();
    if (!service || !service->userId() || !screen) {
        co_return;
    }
    const QString account = *service->userId();
    // An entry whose screen is gone does not count as open; the insert below overwrites it.
    if (const auto open = openChoices().constFind(account); open != openChoices().cend() && open->screen) {
        // Copied out of the table, because the entry is removed while this coroutine is suspended.
        const async::SharedResult<void> waiting = open->done;
        co_await waiting;
        co_return;
    }
    const quint64 token = ++nextToken;
    // Remembered before it runs, so a call during its first moments finds it.
    async::Completer<void> settled;
    openChoices().insert(account, OpenChoice{screen, settled.result(), token});
    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = runAndForget(screen, account, token);
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // Completed after a failure too, otherwise the joined callers would wait forever. They just
    // resume; the exception goes only to the caller that opened the dialog. The entry has been
    // removed by now, so a caller that asks again starts afresh.
    settled.complete();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace

QCoro::Task<> askAiFeaturesChoiceIfNeeded(QWidget* context) {
    AiFeaturesService* service = serviceOrNull();
    if (!service || !context) {
        co_return;
    }
    const QPointer<QWidget> screen(context);
    // Connects the watcher once per widget, however often the question is requested for it.
    if (!context->property(kWatched).toBool()) {
        context->setProperty(kWatched, true);
        // A late service answer that leaves the choice open still asks, while the screen exists.
        QObject::connect(service->changes(), &AiFeaturesChanges::changed, context, [screen, service] {
            // The watcher and the wait below can react to the same change from unknown to
            // undecided. Both then call `ask`, whose table joins them into one dialog.
            if (screen && service->needsChoice()) {
                async::detach(ask(screen), u"AiFeaturesChoice"_s);
            }
        });
    }
    // The result of the wait is not needed: after a timeout the choice is still unknown,
    // `needsChoice` is false, and this call ends without asking.
    if (service->choice() == AiChoice::unknown) {
        QCoro::Task<bool> waiting = waitUntil(
            service, &AiFeaturesService::choiceChanged,
            [service] { return service->choice() != AiChoice::unknown; }, kChoiceWaitMs,
            async::defaultClock());
        co_await std::move(waiting);
        if (!screen) {
            co_return;
        }
    }
    if (service->needsChoice()) {
        QCoro::Task<void> asking = ask(screen);
        co_await std::move(asking);
    }
}

// The button labels are left empty here and filled by the language callback at the end, which also
// sets the title.
AiFeaturesChoiceDialog::AiFeaturesChoiceDialog(QWidget* parent) : AppAlertDialog(parent) {
    setObjectName(u"ai_features_choice"_s);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    setIcon(Glyph::autoAwesome);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(dialogText(l10n.aiFeaturesChoiceBody(), body));
    column->addLayout(iconRow(Glyph::smartToyOutline, l10n.aiFeaturesChoiceCharacters(), body));
    column->addLayout(iconRow(Glyph::summarizeOutline, l10n.aiFeaturesChoiceSummaries(), body));
    column->addLayout(iconRow(Glyph::editNote, l10n.aiFeaturesChoiceDrafts(), body));
    column->addLayout(iconRow(Glyph::brushOutline, l10n.aiFeaturesChoicePictures(), body));
    column->addSpacing(6);
    column->addWidget(dialogText(l10n.aiFeaturesChoiceFooter(), body, true));
    // Repeats the six texts placed above, so a row added there needs an entry here as well to
    // follow a change of language.
    for (const CatalogueText& text :
         {CatalogueText(&AppLocalizations::aiFeaturesChoiceBody),
          CatalogueText(&AppLocalizations::aiFeaturesChoiceCharacters),
          CatalogueText(&AppLocalizations::aiFeaturesChoiceSummaries),
          CatalogueText(&AppLocalizations::aiFeaturesChoiceDrafts),
          CatalogueText(&AppLocalizations::aiFeaturesChoicePictures),
          CatalogueText(&AppLocalizations::aiFeaturesChoiceFooter)}) {
        followTextWithin(body, text);
    }
    setContent(body);
    // Must be added first: `keepOffButton()` and `turnOnButton()` find the buttons by position, 0
    // and 1. Keeping AI off closes at once, with no birthdate step.
    QPushButton* keepOffButton = addAction(QString(), Action::text, [this] { closeRoute(this, false); });
    keepOffButton->setObjectName(u"ai_features_keep_off"_s);
    QPushButton* turnOnButton =
        addAction(QString(), Action::filled, [this] { async::detach(turnOn(), u"AiFeaturesChoice"_s); });
    turnOnButton->setObjectName(u"ai_features_turn_on"_s);
    // The title and the answers read again whenever the language changes while the question is open.
    followLanguage(
        this,
        [this, keepOffButton, turnOnButton](const AppLocalizations& t) {
            setTitle(t.aiFeaturesChoiceTitle());
            keepOffButton->setText(t.aiFeaturesKeepOff());
            turnOnButton->setText(t.aiFeaturesTurnOn());
        },
        "question");
}

// Both buttons are locked, so "keep off" cannot close the dialog while the birthdate check is
// still running.
void AiFeaturesChoiceDialog::setBusy(bool busy) {
    busy_ = busy;
    for (QPushButton* button : actions()) {
        button->setEnabled(!busy);
    }
}

// Closes with true only when the birthdate check allows it, and with false for an age under 13.
// After another answer the dialog stays open and its buttons work again, so the user can retry or
// keep AI off.
QCoro::Task<> AiFeaturesChoiceDialog::turnOn() {
    const QPointer<AiFeaturesChoiceDialog> self(this);
    if (busy_) {
        co_return;
    }
    setBusy(true);
    QCoro::Task<AiBirthdate> checking = checkAiBirthdate(this);
    const AiBirthdate answer = co_await std::move(checking);
    if (!self) {
        co_return;
    }
    if (answer == AiBirthdate::allowed) {
        closeRoute(this, true);
    } else if (answer == AiBirthdate::under13) {
        closeRoute(this, false);
    }
    // Closing the route may already have destroyed the dialog, so it is touched again only if it
    // still exists.
    if (self) {
        setBusy(false);
    }
}

AiFeaturesBuilder::AiFeaturesBuilder(Builder builder, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(aiFeaturesListenable(), &AiFeaturesChanges::changed, this, &AiFeaturesBuilder::rebuild);
    rebuild();
}

// Deletes the old child before the builder makes the new one, so a pointer taken from `child()` is
// good only until the next change. The whole widget hides when there is nothing to show, and then
// takes no space in its parent's layout.
void AiFeaturesBuilder::rebuild() {
    delete child_;
    child_ = builder_ ? builder_(this, aiFeaturesOn()) : nullptr;
    if (child_) {
        layout()->addWidget(child_);
    }
    setVisible(child_ != nullptr);
}

// Both widgets are put in the layout once and then only shown or hidden, so they keep their state
// across changes, unlike the child of AiFeaturesBuilder.
AiFeature::AiFeature(QWidget* child, QWidget* fallback, QWidget* parent)
    : QWidget(parent), child_(child), fallback_(fallback) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* widget : {child_, fallback_}) {
        if (widget) {
            column->addWidget(widget);
        }
    }
    connect(aiFeaturesListenable(), &AiFeaturesChanges::changed, this, &AiFeature::follow);
    follow();
}

void AiFeature::follow() {
    const bool on = aiFeaturesOn();
    if (child_) {
        child_->setVisible(on);
    }
    if (fallback_) {
        fallback_->setVisible(!on);
    }
    // With AI off and no fallback the wrapper hides as well, so no empty item is left in the
    // surrounding layout.
    setVisible(on ? child_ != nullptr : fallback_ != nullptr);
}

AiChoiceOffered::AiChoiceOffered(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (child) {
        column->addWidget(child);
    }
    connect(aiFeaturesListenable(), &AiFeaturesChanges::changed, this, &AiChoiceOffered::follow);
    follow();
}

// Looks at the region only. The row has to stay visible while AI is off, as it is the way to turn
// it on again.
void AiChoiceOffered::follow() {
    AiFeaturesService* service = serviceOrNull();
    setVisible(!(service && service->blockedHere()));
}

// Being a child of the screen, it is destroyed with it and the connection ends. `rebuild` is not
// called here, only on later changes, so the screen builds itself the first time.
RebuildOnAiFeatures::RebuildOnAiFeatures(QWidget* screen, std::function<void()> rebuild) : QObject(screen) {
    connect(aiFeaturesListenable(), &AiFeaturesChanges::changed, this, [rebuild = std::move(rebuild)] {
        if (rebuild) {
            rebuild();
        }
    });
}

AiFeaturesTile::AiFeaturesTile(QWidget* parent) : QWidget(parent) {
    setObjectName(u"ai_features_switch"_s);
    const auto theme = ThemeScope::of(this);
    // Measured as the profile's other switch rows: the texts 56 in, 10 above and below, 56 at least.
    setMinimumHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    row->addWidget(new GlyphIcon(Glyph::autoAwesomeOutline, 24, theme->scheme.onSurfaceVariant, this), 0,
                   Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(this);
    texts->addWidget(title_);
    // The second line of the profile's other settings rows, in their size.
    subtitle_ = settingsSubtitleLabel(QString(), this);
    subtitle_->setObjectName(u"ai_features_switch_subtitle"_s);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    switch_ = new ZtSwitch(this);
    switch_->setObjectName(u"ai_features_switch_toggle"_s);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // `toggled` is also emitted when `follow` sets the switch from code; `changing_` lets only the
    // user's own toggles through.
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (!changing_) {
            async::detach(changeTo(on), u"AiFeaturesTile"_s);
        }
    });
    connect(aiFeaturesListenable(), &AiFeaturesChanges::changed, this, &AiFeaturesTile::follow);
    follow();
}

// A tile made without a parent finds its texts and theme only once it is placed, so it reads them
// again when its parent changes.
void AiFeaturesTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LanguageChange) {
        follow();
    }
}

// Catches a tile whose wrapper was placed later: Qt sends ParentChange to the widget that moved,
// not to the widgets inside it, so the tile may still be without texts when first shown.
void AiFeaturesTile::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (title_->text().isEmpty()) {
        follow();
    }
}

void AiFeaturesTile::follow() {
    // Outside a localization scope the texts stay as they are, but the switch below is still
    // brought up to date.
    if (LocalizationScope::nearest(this)) {
        followText(title_, &AppLocalizations::aiFeaturesTitle);
        followText(subtitle_, &AppLocalizations::aiFeaturesSubtitle);
        // The theme of where the tile stands now (it may have been made elsewhere).
        if (const auto theme = ThemeScope::of(this); theme && theme->scheme.onSurfaceVariant.isValid()) {
            QPalette palette = subtitle_->palette();
            palette.setColor(QPalette::WindowText, theme->scheme.onSurfaceVariant);
            subtitle_->setPalette(palette);
        }
    }
    const bool on = aiFeaturesOn();
    // Without the flag, a choice arriving from another device would look like a tap and start the
    // birthdate check and a save.
    changing_ = true;
    switch_->setChecked(on);
    changing_ = false;
    // Without a service `aiFeaturesOn` is true, so the switch shows on but cannot be moved.
    switch_->setEnabled(serviceOrNull() != nullptr);
}

// The switch has already moved when this runs from a tap, so each path that ends without a saved
// choice calls `follow` to put it back.
QCoro::Task<> AiFeaturesTile::changeTo(bool on) {
    const QPointer<AiFeaturesTile> self(this);
    AiFeaturesService* service = serviceOrNull();
    if (!service) {
        follow();
        co_return;
    }
    if (on) {
        QCoro::Task<AiBirthdate> checking = checkAiBirthdate(this);
        const AiBirthdate answer = co_await std::move(checking);
        if (answer != AiBirthdate::allowed) {
            if (self) {
                follow();
            }
            co_return;
        }
    }
    QCoro::Task<bool> choosing = service->choose(on);
    const bool stored = co_await std::move(choosing);
    // From here on the choice has been made even if the tile is gone; only the switch and the
    // message below need the tile.
    Analytics::aiFeaturesChosen(on, u"profile"_s);
    if (!self) {
        co_return;
    }
    follow();
    // False means the choice is kept on this device only, and the user is told so.
    if (!stored) {
        showTopInfoSnackBar(this, AppLocalizations::of(this).aiFeaturesSavedOnDevice());
    }
}

}  // namespace zt

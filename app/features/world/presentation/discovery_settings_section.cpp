/*
 * Shows a chat's World settings as rows and saves a change as soon as it is made. The controls
 * mirror the stored chat: a switch or list handler first puts them back with sync(), then sends
 * the changed keys through save(), which runs one request at a time. The saved chat goes to the
 * owner's callback, and the rows show it once the owner hands it back through setChat(). The boost
 * and session rows open sheets and fetch the chat again after a change there. Coroutines that
 * touch the section after a wait check a QPointer first.
 */
#include "features/world/presentation/discovery_settings_section.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_draft/ai_draft_service.h"
#include "core/ai_draft/ai_suggest_button.h"
#include "core/ai_draft/draft_runner.h"
#include "core/services/chat_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/text_limit.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/toggles.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/feature_switches.h"
#include "features/world/domain/world_values.h"
#include "features/world/presentation/boost_sheet.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "features/world/presentation/session_sheet.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A row that answers a click anywhere on it.
class TapRow : public QWidget {
public:
    TapRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A press that is dragged off the row and released outside it does not count as a tap.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
};

// The most user-perceived characters of a tagline.
constexpr int kTaglineMax = 200;

// The texts come as catalogue getters, not strings: they are called once for the first wording and
// handed to followMadeText() so the labels can be made again in another language.
QWidget* switchRow(const CatalogueText& title, const CatalogueText& subtitle, ZtSwitch* toggle,
                   QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 6, 16, 6);
    line->setSpacing(12);
    const ZtTokens& tokens = zt(parent);
    const AppLocalizations& catalogue = AppLocalizations::of(parent);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        followMadeText(worldLabel(title(catalogue), 15, QFont::Normal, tokens.colors.ink, row), title));
    texts->addWidget(followMadeText(
        worldLabel(subtitle(catalogue), 12, QFont::Normal, tokens.colors.inkMuted, row), subtitle));
    line->addLayout(texts, 1);
    // The switches are created without a parent, so this is where the row takes ownership.
    toggle->setParent(row);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

DiscoverySettingsServices DiscoverySettingsServices::fromLocator() {
    DiscoverySettingsServices services;
    // The repository is looked up when a save starts. If there is none, the exception ends up in
    // save(), which treats it like any other failed request.
    services.save = [](QString chatId, QJsonObject settings) -> QCoro::Task<Chat> {
        ChatRepository* repository = locator::find<ChatRepository>();
        if (!repository) {
            throw std::runtime_error("Failed to update chat: no repository");
        }
        ChatUpdate update;
        update.settings = settings;
        QCoro::Task<Chat> saved = repository->updateChat(chatId, update);
        Chat chat = co_await std::move(saved);
        co_return chat;
    };
    services.refetch = [](QString chatId) -> QCoro::Task<Chat> {
        ChatRepository* repository = locator::find<ChatRepository>();
        if (!repository) {
            throw std::runtime_error("Failed to get chat: no repository");
        }
        QCoro::Task<Chat> fetched = repository->getChat(chatId);
        Chat chat = co_await std::move(fetched);
        co_return chat;
    };
    services.preferences = locator::find<prefs::Preferences>();
    services.guidelines = [](QWidget* context, WorldGuidelinesVariant variant) {
        return WorldGuidelinesDialog::show(context, variant);
    };
    services.explainRefusal = [](QWidget* context, ContentRefusal refusal, bool canMarkMature, bool edit) {
        return showListingRefusalDialog(context, std::move(refusal), canMarkMature, edit);
    };
    // The function is set only if a draft service exists now. build() reads an empty function as
    // "no suggest button".
    if (locator::find<AiDraftService>()) {
        services.suggestTagline = [](QWidget* context, Chat chat) -> QCoro::Task<QString> {
            AiDraftService* drafts = locator::find<AiDraftService>();
            // The chat's own texts go along as fixed context and just the tagline is asked for. A
            // missing description or background is sent as an empty string.
            DraftTexts fixed;
            fixed.append({u"title"_s, chat.title});
            fixed.append({u"description"_s, chat.description.value_or(QString())});
            fixed.append({u"background_story"_s, chat.background.value_or(QString())});
            QCoro::Task<AiDraftResult<ChatDraft>> asked =
                drafts->draftChat(fixed, draftLanguage(context), QString(), ChatDraftField::tagline);
            const AiDraftResult<ChatDraft> result = co_await std::move(asked);
            co_return result.draft.tagline;
        };
    }
    services.boost = [](QWidget* context, QString chatId) {
        return BoostSheet::show(context, std::move(chatId), BoostSheetServices::fromLocator());
    };
    services.session = [](QWidget* context, QString chatId) {
        return SessionSheet::show(context, std::move(chatId), SessionSheetServices::fromLocator());
    };
    return services;
}

DiscoverySettingsSection::DiscoverySettingsSection(Chat chat, std::function<void(const Chat&)> onChanged,
                                                   QWidget* parent)
    : DiscoverySettingsSection(std::move(chat), std::move(onChanged),
                               DiscoverySettingsServices::fromLocator(), parent) {}

// The order matters: build() creates the widgets that sync() fills, and shownTagline_ is set
// together with the field because setChat() compares the two. The ticker exists early but does
// nothing until restartTicker() starts it.
DiscoverySettingsSection::DiscoverySettingsSection(Chat chat, std::function<void(const Chat&)> onChanged,
                                                   DiscoverySettingsServices services, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      onChanged_(std::move(onChanged)),
      services_(std::move(services)) {
    setObjectName(u"discovery-settings-section"_s);
    async::Clock& clock = services_.clock ? *services_.clock : async::defaultClock();
    ticker_ = clock.createTimer([this] { syncBoost(); });
    build();
    shownTagline_ = chat_.tagline;
    tagline_->setPlainText(chat_.tagline.value_or(QString()));
    sync();
    restartTicker();
    // Sessions can be switched on or off while the page is open, and sync() decides whether their
    // row shows.
    connect(&SessionsSwitch::on(), &FeatureSwitch::valueChanged, this, [this] { sync(); });
    // A language picked while the page is open: the lists' "Any" and the boost and session rows,
    // which are set from the chat's state, are read again (the labels follow by themselves).
    followLanguageChanges(
        this,
        [this] {
            const AppLocalizations& texts = AppLocalizations::of(this);
            language_->setItemText(0, texts.worldAny());
            genre_->setItemText(0, texts.worldAny());
            sync();
        },
        "world-listing");
}

DiscoverySettingsSection::~DiscoverySettingsSection() = default;

// Return and Enter submit the tagline and are swallowed, so typing them adds no line break. While
// a save runs the field is disabled, and the key is then swallowed without submitting.
bool DiscoverySettingsSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tagline_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (tagline_->isEnabled()) {
                submitTagline();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Uses the same clock as the ticker, so with an injected clock the remaining boost time and the
// ticks move together.
QDateTime DiscoverySettingsSection::now() const {
    return (services_.clock ? *services_.clock : async::defaultClock()).now();
}

// Creates the widgets once and leaves the chat's values to sync(). The rows that matter only for a
// listed chat sit inside listing_, so hiding that one widget hides them together.
void DiscoverySettingsSection::build() {
    const AppLocalizations& texts =
        AppLocalizations::of(parentWidget() ? static_cast<QObject*>(parentWidget()) : this);
    const ZtTokens& tokens = zt(parentWidget() ? parentWidget() : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 12);
    column->setSpacing(0);
    discoverable_ = new ZtSwitch;
    discoverable_->setObjectName(u"world-setting-discoverable"_s);
    // The switches are wired to clicked, which setChecked() does not emit. With toggled, sync()
    // would depend on its signal blockers alone to avoid starting a save.
    connect(discoverable_, &QAbstractButton::clicked, this, [this](bool on) { setDiscoverable(on); });
    column->addWidget(switchRow(&AppLocalizations::worldSettingDiscoverable,
                                &AppLocalizations::worldSettingDiscoverableSubtitle, discoverable_, this));
    public_ = new ZtSwitch;
    public_->setObjectName(u"world-setting-public"_s);
    connect(public_, &QAbstractButton::clicked, this, [this](bool on) { setPublic(on); });
    column->addWidget(switchRow(&AppLocalizations::worldSettingPublic,
                                &AppLocalizations::worldSettingPublicSubtitle, public_, this));

    listing_ = new QWidget(this);
    auto* listing = new QVBoxLayout(listing_);
    listing->setContentsMargins(0, 0, 0, 0);
    listing->setSpacing(0);
    listing->addWidget(worldDivider(listing_));
    // The combo parameter is a reference to the member pointer, so the call itself fills language_
    // or genre_.
    auto comboRow = [&](const CatalogueText& title, QComboBox*& combo, const QString& name) {
        auto* row = new QWidget(listing_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 6, 16, 6);
        line->addWidget(
            followMadeText(worldLabel(title(texts), 15, QFont::Normal, tokens.colors.ink, row), title), 1);
        combo = new QComboBox(row);
        combo->setObjectName(name);
        // Entry 0 carries an invalid QVariant. The handlers turn that into nullopt, which is saved
        // as JSON null, and sync() relies on "Any" staying at index 0.
        combo->addItem(texts.worldAny(), QVariant());
        line->addWidget(combo);
        listing->addWidget(row);
    };
    comboRow(&AppLocalizations::worldSettingLanguage, language_, u"world-setting-language"_s);
    for (const auto& [code, name] : worldLanguages()) {
        language_->addItem(name, code);
    }
    // QComboBox emits activated for a user's choice and not for setCurrentIndex(), so sync() can
    // move the selection without saving. Picking the entry already shown emits it as well.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        const QVariant code = language_->itemData(index);
        chooseLanguage(code.isValid() ? std::optional<QString>(code.toString()) : std::nullopt);
    });
    comboRow(&AppLocalizations::worldSettingGenre, genre_, u"world-setting-genre"_s);
    for (const QString& key : worldGenres()) {
        genre_->addItem(genreLabel(key), key);
    }
    connect(genre_, &QComboBox::activated, this, [this](int index) {
        const QVariant key = genre_->itemData(index);
        chooseGenre(key.isValid() ? std::optional<QString>(key.toString()) : std::nullopt);
    });

    auto* taglineBox = new QWidget(listing_);
    auto* taglineColumn = new QVBoxLayout(taglineBox);
    taglineColumn->setContentsMargins(16, 8, 16, 8);
    taglineColumn->setSpacing(4);
    auto* heading = new QHBoxLayout;
    auto* headingTexts = new QVBoxLayout;
    headingTexts->setSpacing(2);
    headingTexts->addWidget(followMadeText(
        worldLabel(texts.worldSettingTagline(), 15, QFont::Normal, tokens.colors.ink, taglineBox),
        &AppLocalizations::worldSettingTagline));
    headingTexts->addWidget(followMadeText(worldLabel(texts.worldSettingTaglineSubtitle(), 12, QFont::Normal,
                                                      tokens.colors.inkMuted, taglineBox),
                                           &AppLocalizations::worldSettingTaglineSubtitle));
    heading->addLayout(headingTexts, 1);
    tagline_ = new QPlainTextEdit(taglineBox);
    tagline_->setObjectName(u"world-setting-tagline"_s);
    tagline_->setTabChangesFocus(true);
    // Two lines high; a longer tagline scrolls within them.
    tagline_->setFixedHeight(tagline_->fontMetrics().lineSpacing() * 2 + 16);
    // Sends the field's key presses through eventFilter(), which is what makes Enter submit.
    tagline_->installEventFilter(this);
    followPlaceholder(tagline_, &AppLocalizations::worldSettingTaglineHint);
    auto* taglineLimit = new PlainTextLimit(tagline_, kTaglineMax);
    if (services_.suggestTagline) {
        // The button's request may start after the section is gone. The guard then returns an
        // empty text instead of reading services_ and chat_.
        QPointer<DiscoverySettingsSection> self(this);
        AiSuggestButton::Settings settings;
        settings.kind = AiDraftKind::chat;
        settings.field = tagline_;
        settings.maxCharacters = kTaglineMax;
        settings.request = [self]() -> QCoro::Task<QString> {
            if (!self) {
                co_return QString();
            }
            // chat_ is read when the request is made, so the suggestion is based on the chat as
            // last set, not as it was when the page was built.
            QCoro::Task<QString> asked = self->services_.suggestTagline(self, self->chat_);
            const QString suggestion = co_await std::move(asked);
            co_return suggestion;
        };
        // The button may be null. Then nothing joins the heading, and sync() skips it because
        // qobject_cast gives null for null.
        suggest_ = AiSuggestButton::shown(settings, taglineBox);
        if (suggest_) {
            heading->addWidget(suggest_, 0, Qt::AlignTop);
        }
    }
    taglineColumn->addLayout(heading);
    auto* field = new QHBoxLayout;
    field->addWidget(tagline_, 1);
    taglineSave_ = new QToolButton(taglineBox);
    taglineSave_->setObjectName(u"world-setting-tagline-save"_s);
    followToolTip(taglineSave_, &AppLocalizations::save);
    setThemedIcon(taglineSave_, Glyph::check, &ThemeColors::primary, 20);
    taglineSave_->setAutoRaise(true);
    field->addWidget(taglineSave_);
    taglineColumn->addLayout(field);
    taglineCount_ = worldLabel(QString(), 12, QFont::Normal, tokens.colors.inkMuted, taglineBox);
    taglineCount_->setObjectName(u"world-setting-tagline-count"_s);
    taglineCount_->setAlignment(Qt::AlignRight);
    taglineColumn->addWidget(taglineCount_);
    const auto count = [this](int n) { taglineCount_->setText(u"%1/%2"_s.arg(n).arg(kTaglineMax)); };
    connect(taglineLimit, &PlainTextLimit::counted, this, count);
    // Called once by hand so that the counter has a text before the first edit. Twelve characters,
    // for example, read "12/200".
    count(taglineLimit->count());
    connect(taglineSave_, &QToolButton::clicked, this, [this] { submitTagline(); });
    listing->addWidget(taglineBox);

    mature_ = new ZtSwitch;
    mature_->setObjectName(u"world-setting-mature"_s);
    connect(mature_, &QAbstractButton::clicked, this, [this](bool on) { setMature(on); });
    listing->addWidget(switchRow(&AppLocalizations::worldSettingMature,
                                 &AppLocalizations::worldSettingMatureSubtitle, mature_, listing_));
    listing->addWidget(worldDivider(listing_));

    // A click handler cannot wait for a coroutine, so the task is detached and goes on by itself
    // while the sheet is open.
    auto* boost = new TapRow([this] { async::detach(openBoost(), u"DiscoverySettings"_s); }, listing_);
    boost->setObjectName(u"world-setting-boost"_s);
    auto* boostLine = new QHBoxLayout(boost);
    boostLine->setContentsMargins(16, 8, 16, 8);
    boostLine->setSpacing(16);
    const auto theme = ThemeScope::of(parentWidget() ? parentWidget() : this);
    // A theme without a valid tertiary colour falls back to the secondary token, so the icon is
    // not drawn with an invalid colour.
    const QColor tertiary =
        theme && theme->scheme.tertiary.isValid() ? theme->scheme.tertiary : tokens.colors.secondary;
    boostLine->addWidget(new GlyphIcon(Glyph::rocket, 24, tertiary, boost));
    auto* boostTexts = new QVBoxLayout;
    // Left empty here because the wording depends on whether a boost is running; syncBoost() fills
    // it in.
    boostTitle_ = worldLabel(QString(), 15, QFont::Normal, tokens.colors.ink, boost);
    boostTitle_->setObjectName(u"world-setting-boost-title"_s);
    boostSubtitle_ = followMadeText(
        worldLabel(texts.worldDiscoveryStrengthSubtitle(), 12, QFont::Normal, tokens.colors.inkMuted, boost),
        &AppLocalizations::worldDiscoveryStrengthSubtitle);
    boostTexts->addWidget(boostTitle_);
    boostTexts->addWidget(boostSubtitle_);
    boostLine->addLayout(boostTexts, 1);
    boostBadge_ = new BoostBadge(true, boost);
    boostLine->addWidget(boostBadge_);
    boostLine->addWidget(new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, boost));
    listing->addWidget(boost);

    sessionRow_ = new TapRow([this] { async::detach(openSession(), u"DiscoverySettings"_s); }, listing_);
    sessionRow_->setObjectName(u"world-setting-session"_s);
    auto* sessionLine = new QHBoxLayout(sessionRow_);
    sessionLine->setContentsMargins(16, 8, 16, 8);
    sessionLine->setSpacing(16);
    sessionLine->addWidget(new GlyphIcon(Glyph::event, 24, tokens.colors.primary, sessionRow_));
    auto* sessionTexts = new QVBoxLayout;
    sessionTitle_ = worldLabel(QString(), 15, QFont::Normal, tokens.colors.ink, sessionRow_);
    sessionTitle_->setObjectName(u"world-setting-session-title"_s);
    sessionSubtitle_ = worldLabel(QString(), 12, QFont::Normal, tokens.colors.inkMuted, sessionRow_);
    sessionTexts->addWidget(sessionTitle_);
    sessionTexts->addWidget(sessionSubtitle_);
    sessionLine->addLayout(sessionTexts, 1);
    sessionLine->addWidget(new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, sessionRow_));
    listing->addWidget(sessionRow_);
    column->addWidget(listing_);
}

// Asks for the widget's own hidden flag. isVisible() would also be false while the page around it
// is not on screen.
bool DiscoverySettingsSection::listingShown() const {
    return !listing_->isHidden();
}

// Takes a newer version of the chat without losing text being typed. Say the field was filled with
// "A" and now holds "AB": a chat with tagline "C" leaves "AB" in place, though "C" becomes the
// shown one. Once "AB" itself is saved and comes back, field and shown tagline agree, and later
// changes fill the field again. A missing tagline compares as empty text.
void DiscoverySettingsSection::setChat(const Chat& chat) {
    const std::optional<QDateTime> boostBefore = chat_.boostExpiresAt;
    // The field takes a new tagline only while it still holds the one shown before.
    const QString before = shownTagline_.value_or(QString());
    if (chat.tagline != shownTagline_ && tagline_->toPlainText() == before) {
        tagline_->setPlainText(chat.tagline.value_or(QString()));
    }
    shownTagline_ = chat.tagline;
    chat_ = chat;
    sync();
    // The ticker is left alone when the expiry is the same, so an unrelated change does not push
    // the next tick back.
    if (boostBefore != chat_.boostExpiresAt) {
        restartTicker();
    }
}

// Cancels first, so a boost that was removed stops the ticks and a new one starts a full interval.
// A chat without an expiry needs no timer.
void DiscoverySettingsSection::restartTicker() {
    ticker_->cancel();
    if (chat_.boostExpiresAt) {
        ticker_->startRepeating(kBoostTickMs);
    }
}

// Runs from sync() and on each tick, so the row turns back into the offer when the boost ends,
// without a new chat arriving.
void DiscoverySettingsSection::syncBoost() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    // One reading of the clock serves both the check and the remaining time, so they cannot
    // disagree. An expiry 90 minutes ahead gives 5,400,000 ms to format. The expiry is
    // dereferenced only when the chat counts as boosted.
    const QDateTime at = now();
    const bool boosted = chat_.isBoostedAt(at);
    boostTitle_->setText(
        boosted ? texts.worldBoostActive(formatBoostRemaining(texts, at.msecsTo(*chat_.boostExpiresAt)))
                : texts.worldBoostChat());
    boostSubtitle_->setVisible(!boosted);
    boostBadge_->setVisible(boosted);
}

// Puts the controls back to what chat_ says, whatever the user has just clicked. It leaves the
// tagline text alone, since that may hold unsaved typing.
void DiscoverySettingsSection::sync() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    // The blockers last until the function returns, so setting the switches sends no signals from
    // them.
    const QSignalBlocker a(discoverable_);
    const QSignalBlocker b(public_);
    const QSignalBlocker c(mature_);
    discoverable_->setChecked(chat_.discoverable);
    public_->setChecked(chat_.isPublic);
    mature_->setChecked(chat_.mature);
    // findData() gives -1 for a code that is not in the list, and std::max turns that into 0. The
    // row then shows "Any", while chat_ keeps its code and nothing is saved.
    const int languageIndex = chat_.language ? language_->findData(*chat_.language) : 0;
    language_->setCurrentIndex(std::max(0, languageIndex));
    const int genreIndex = chat_.genre ? genre_->findData(*chat_.genre) : 0;
    genre_->setCurrentIndex(std::max(0, genreIndex));
    for (QWidget* control : std::initializer_list<QWidget*>{discoverable_, public_, mature_, language_,
                                                            genre_, tagline_, taglineSave_}) {
        // While a request runs these controls are disabled, because save() would drop a second
        // change. The boost and session rows stay usable.
        control->setEnabled(!saving_);
    }
    if (auto* suggest = qobject_cast<AiSuggestButton*>(suggest_)) {
        suggest->setEnabledSetting(!saving_);
    }
    listing_->setVisible(chat_.discoverable);
    syncBoost();
    sessionRow_->setVisible(SessionsSwitch::on().value());
    const std::optional<QDateTime> listed = chat_.listedSessionAt(now());
    sessionTitle_->setText(listed ? sessionWhen(texts, *listed, now()) : texts.sessionScheduleTitle());
    sessionSubtitle_->setText(listed ? texts.sessionGoing(chat_.sessionRsvps) : texts.sessionRowNone());
}

// The click has already moved the switch, so sync() puts it back first. Publishing may still be
// declined or refused, and the new position appears when the changed chat arrives through
// setChat().
void DiscoverySettingsSection::setDiscoverable(bool on) {
    sync();
    async::detach(onDiscoverableChanged(on), u"DiscoverySettings"_s);
}

void DiscoverySettingsSection::setPublic(bool on) {
    sync();
    // Switching off sends is_public and discoverable, both false, in one request; switching on
    // sends is_public alone and does not list the chat.
    QJsonObject settings{{"is_public"_L1, on}};
    if (!on) {
        // A chat that stops being public leaves World too.
        settings.insert("discoverable"_L1, false);
    }
    async::detach(save(settings), u"DiscoverySettings"_s);
}

void DiscoverySettingsSection::chooseLanguage(const std::optional<QString>& code) {
    sync();
    // "Any" is sent as an explicit null. Leaving the key out would say nothing about the language,
    // so the old one could not be cleared this way.
    async::detach(save({{"language"_L1, code ? QJsonValue(*code) : QJsonValue(QJsonValue::Null)}}),
                  u"DiscoverySettings"_s);
}

void DiscoverySettingsSection::chooseGenre(const std::optional<QString>& key) {
    sync();
    async::detach(save({{"genre"_L1, key ? QJsonValue(*key) : QJsonValue(QJsonValue::Null)}}),
                  u"DiscoverySettings"_s);
}

void DiscoverySettingsSection::setMature(bool on) {
    sync();
    async::detach(save({{"mature"_L1, on}}), u"DiscoverySettings"_s);
}

// Sends the text without outer spaces, so "  old inn " goes out as "old inn". An emptied field
// sends an empty string, not null.
void DiscoverySettingsSection::submitTagline() {
    async::detach(save({{"tagline"_L1, tagline_->toPlainText().trimmed()}}), u"DiscoverySettings"_s);
}

// Listing a chat passes the guidelines question first; taking it out of World does not. After a
// "no" nothing is sent, and the switch already stands at its old position.
QCoro::Task<void> DiscoverySettingsSection::onDiscoverableChanged(bool on) {
    QPointer<DiscoverySettingsSection> self(this);
    if (on) {
        QCoro::Task<bool> asking = confirmPublishIfFirstTime();
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !self) {
            co_return;
        }
    }
    QJsonObject settings{{"discoverable"_L1, on}};
    if (on) {
        // A chat in World is always joinable by link.
        settings.insert("is_public"_L1, true);
    }
    QCoro::Task<void> saving = save(settings);
    co_await std::move(saving);
}

// Returns true at once if the guidelines were accepted before. Otherwise it asks, and it remembers
// only a "yes", so someone who declines is asked again next time. Without preferences the question
// comes each time.
QCoro::Task<bool> DiscoverySettingsSection::confirmPublishIfFirstTime() {
    prefs::Preferences* preferences = services_.preferences;
    const QString key = QString::fromLatin1(kPublishGuidelinesShownKey);
    if (preferences && preferences->getBool(key).value_or(false)) {
        co_return true;
    }
    // With no way to show the guidelines the answer is no, so a chat is not published unasked.
    if (!services_.guidelines) {
        co_return false;
    }
    QCoro::Task<bool> asking = services_.guidelines(this, WorldGuidelinesVariant::publish);
    const bool accepted = co_await std::move(asking);
    // The section may be gone once the dialog closes. From here on just the locals preferences and
    // key are used; reading a member would need a QPointer check first.
    if (accepted && preferences) {
        preferences->setBool(key, true);
        preferences->flush();
    }
    co_return accepted;
}

// Sends one change and reports the result. A call made while another runs is dropped, not queued.
// The outcome is a saved chat, a content refusal or some other failure, and exactly one of the
// three is acted on below.
QCoro::Task<void> DiscoverySettingsSection::save(QJsonObject settings) {
    QPointer<DiscoverySettingsSection> self(this);
    if (saving_ || !services_.save) {
        co_return;
    }
    // Set before the first wait, so a second call made during the request finds it.
    saving_ = true;
    sync();
    std::optional<Chat> saved;
    std::optional<ContentRefusal> refusal;
    bool failed = false;
    try {
        QCoro::Task<Chat> asked = services_.save(chat_.id, settings);
        saved = co_await std::move(asked);
    } catch (const ContentRefusalException& e) {
        // Only noted here, because C++ does not allow co_await inside a catch handler; the dialog
        // follows after the try block.
        refusal = e.refusal();
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    // The callback may call setChat() straight away. saving_ is still true then, so the sync() in
    // there keeps the controls disabled until this save is finished.
    if (saved && onChanged_) {
        onChanged_(*saved);
    }
    // Checked a second time because the owner's callback may have closed the page and deleted the
    // section.
    if (!self) {
        co_return;
    }
    if (failed && worldMounted(QPointer<QWidget>(this))) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).worldSettingSaveFailed());
    }
    // Must be cleared before explainRefusal(): its retry calls save() again, which would return at
    // once while the flag is set.
    saving_ = false;
    sync();
    if (refusal) {
        QCoro::Task<void> explaining = explainRefusal(*refusal, settings);
        co_await std::move(explaining);
    }
}

// Explains why a change was refused and, if the user agrees to mark the chat as adult, sends the
// same change again with that mark. The retry goes through save(), so another refusal leads back
// here; it ends when the user declines.
QCoro::Task<void> DiscoverySettingsSection::explainRefusal(ContentRefusal refusal, QJsonObject settings) {
    QPointer<DiscoverySettingsSection> self(this);
    if (!services_.explainRefusal) {
        co_return;
    }
    // The adult mark is not offered when the chat is already both listed and adult. An adult chat
    // that is not listed yet still gets the offer.
    const bool offerAdult = !(chat_.discoverable && chat_.mature);
    // Publishing and switching the adult mark off are listing refusals; any other change is an edit.
    const QJsonValue mature = settings.value("mature"_L1);
    // For example, {"genre": "drama"} and {"mature": true} count as edits, while {"mature": false}
    // and anything with a discoverable key do not.
    const bool edit = !settings.contains("discoverable"_L1) && !(mature.isBool() && !mature.toBool());
    QCoro::Task<bool> asking = services_.explainRefusal(this, refusal, offerAdult, edit);
    const bool asMature = co_await std::move(asking);
    if (!asMature || !self) {
        co_return;
    }
    // insert() replaces an existing value, so a refused {"mature": false} goes out as true. The
    // other keys of the refused change are kept.
    settings.insert("mature"_L1, true);
    QCoro::Task<void> again = save(settings);
    co_await std::move(again);
}

// Fetches the chat after a sheet changed it and passes it to the owner, the same way a save does.
// A failed fetch shows no message.
QCoro::Task<void> DiscoverySettingsSection::refreshChat() {
    QPointer<DiscoverySettingsSection> self(this);
    if (!services_.refetch) {
        co_return;
    }
    try {
        QCoro::Task<Chat> fetched = services_.refetch(chat_.id);
        const Chat chat = co_await std::move(fetched);
        if (self && onChanged_) {
            onChanged_(chat);
        }
    } catch (...) {
        // The rows keep what they showed.
    }
}

QCoro::Task<void> DiscoverySettingsSection::openBoost() {
    QPointer<DiscoverySettingsSection> self(this);
    if (!services_.boost) {
        co_return;
    }
    QCoro::Task<bool> shown = services_.boost(this, chat_.id);
    const bool changed = co_await std::move(shown);
    // The sheet reports just whether something changed, not the new values, so the chat has to be
    // fetched again. Closing it without a change costs no request.
    if (changed && self) {
        QCoro::Task<void> refreshing = refreshChat();
        co_await std::move(refreshing);
    }
}

// Works like openBoost(). The refetched chat brings the session time and the number of people
// going, which sync() puts into the row.
QCoro::Task<void> DiscoverySettingsSection::openSession() {
    QPointer<DiscoverySettingsSection> self(this);
    if (!services_.session) {
        co_return;
    }
    QCoro::Task<bool> shown = services_.session(this, chat_.id);
    const bool changed = co_await std::move(shown);
    if (changed && self) {
        QCoro::Task<void> refreshing = refreshChat();
        co_await std::move(refreshing);
    }
}

}  // namespace zt

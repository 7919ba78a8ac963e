/*
 * Builds the dice tray and runs it from one set of state: the dice groups, the modifier, the
 * catalogue and the chosen theme. A change to any of these ends in rebuild(), which writes the
 * notation, parses it again and hands the result to the bar, the chips, the buttons and the strip.
 * The theme load, the purchase controller and the studio also change the state, and may answer
 * after the tray has closed, so their handlers ask gone() first. Rolling stores the notation and
 * the theme, puts the request into the shared outcome and closes the route, after which show()
 * returns it.
 */
#include "features/dice/presentation/widgets/dice_tray_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/services/dice_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/dice/data/dice_theme_storage.h"
#include "features/dice/presentation/controllers/dice_theme_purchase_controller.h"
#include "features/dice/presentation/screens/dice_theme_studio_screen.h"
#include "features/dice/presentation/widgets/dice_labels.h"
#include "features/dice/presentation/widgets/dice_theme_swatch.h"
#include "features/dice/presentation/widgets/dice_tray_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(diceFont(label->font(), 1.0, QFont::DemiBold));
    return label;
}

QLabel* muted(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(diceFont(label->font(), 0.9));
    followRole(label, QPalette::WindowText, zt(parent).colors.inkMuted);
    return label;
}

// A minus in a ring, the plus button's counterpart (the shared glyphs have the plus only).
QIcon minusInCircle(const QColor& colour, int size) {
    // Twice the size in real pixels with a ratio of 2, so an icon of 24 is drawn on 48 pixels. The
    // ratio is set before the painter starts, which lets the drawing below count in logical
    // pixels.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(2);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shape is laid out on a grid of 24 units and scaled to the wanted size.
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QPointF(12, 12), 9, 9);
    painter.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
    return QIcon(pixmap);
}

// The ids of the user's own themes, without the built-in ones.
QSet<QString> customIds(const DiceThemeCatalog& catalog) {
    QSet<QString> ids;
    for (const DiceThemeSpec& theme : catalog.custom) {
        ids.insert(theme.id);
    }
    return ids;
}

}  // namespace

// A service that is not registered leaves its pointer unset. The tray can do without the dice
// service, the purchases and the discovery, but show() opens nothing without preferences.
DiceTrayServices DiceTrayServices::fromLocator() {
    locator::Locator& registry = locator::locator();
    DiceTrayServices services;
    if (registry.isRegistered<prefs::Preferences>()) {
        services.preferences = &registry.get<prefs::Preferences>();
    }
    if (registry.isRegistered<DiceService>()) {
        services.dice = &registry.get<DiceService>();
    }
    if (registry.isRegistered<DiceThemePurchaseController>()) {
        services.purchases = &registry.get<DiceThemePurchaseController>();
    }
    if (registry.isRegistered<FeatureDiscoveryService>()) {
        services.discovery = &registry.get<FeatureDiscoveryService>();
    }
    return services;
}

const NewItemsLead& DiceTraySheet::trayLead() {
    static const NewItemsLead lead{u"dice.tray"_s, {u"dice_studio"_s, {u"dice_set"_s}}};
    return lead;
}

QCoro::Task<std::optional<DiceRollRequest>> DiceTraySheet::show(QWidget* context, QString chatId,
                                                                std::optional<QString> initialText) {
    QCoro::Task<std::optional<DiceRollRequest>> shown =
        show(context, std::move(chatId), std::move(initialText), DiceTrayServices::fromLocator());
    std::optional<DiceRollRequest> request = co_await std::move(shown);
    co_return request;
}

QCoro::Task<std::optional<DiceRollRequest>> DiceTraySheet::show(QWidget* context, QString chatId,
                                                                std::optional<QString> initialText,
                                                                DiceTrayServices services) {
    // The constructor dereferences the preferences to make the theme storage, so without them no
    // sheet is built and the caller gets the same answer as for a tray closed without a roll.
    if (!services.preferences) {
        co_return std::nullopt;
    }
    // The context may be destroyed before the sheet is built. The builder then passes a null
    // parent, which the constructor allows for.
    QPointer<QWidget> parent(context);
    QCoro::Task<std::optional<DiceRollRequest>> shown = showOutcomeSheet<std::optional<DiceRollRequest>>(
        context, u"dice-tray"_s,
        [chatId = std::move(chatId), initialText = std::move(initialText), services = std::move(services),
         parent](std::shared_ptr<std::optional<DiceRollRequest>> outcome) mutable {
            // The captured values are moved into the sheet, so this builder can make one sheet and
            // no second.
            auto* sheet =
                new DiceTraySheet(std::move(chatId), std::move(initialText), std::move(services), parent);
            // Shared with the code that waits for the sheet: finish() writes the request here, and
            // left empty it means that nothing was rolled.
            sheet->outcome_ = std::move(outcome);
            return sheet;
        });
    std::optional<DiceRollRequest> result = co_await std::move(shown);
    co_return result;
}

DiceTraySheet::DiceTraySheet(QString chatId, std::optional<QString> initialText, DiceTrayServices services,
                             QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), services_(std::move(services)) {
    setObjectName(u"dice-tray"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);

    // Opening, in order: the studio dot, the storage and the controller, the catalogue, the stored
    // selection (not yet checked against what the user owns), the seed, then the themes' load.
    if (FeatureDiscoveryService* discovery = services_.discovery) {
        studioDot_ = discovery->showsLead(trayLead());
    }
    storage_ = std::make_unique<DiceThemeStorage>(*services_.preferences, chatId_);
    // Connected before the themes are loaded, so a change during the load is not missed.
    if (DiceThemePurchaseController* purchases = services_.purchases) {
        connect(purchases, &DiceThemePurchaseController::changed, this, &DiceTraySheet::onPurchaseChanged);
    }
    // Takes the catalogue the controller already holds, if there is one, so the user's own themes
    // can show at once. Otherwise the offline one fills the strip until loadThemes() answers.
    catalog_ = services_.purchases && services_.purchases->catalog() ? *services_.purchases->catalog()
                                                                     : DiceThemeCatalog::offline();
    selectedId_ = storage_->selectedThemeId();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 0, 20, 16);
    outer->setSpacing(0);
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroller);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // headerTheme() reads storage_ and catalog_, so both must be set by now.
    header_ = new DiceThemeSwatch(headerTheme(), 20, 40, false, content, services_.atlases);
    header_->setObjectName(u"dice-tray-header-swatch"_s);
    header->addWidget(header_);
    auto* title = new QLabel(content);
    followText(title, &AppLocalizations::diceRollTitle);
    title->setFont(diceFont(title->font(), 1.4, QFont::DemiBold));
    header->addWidget(title, 1);
    clearButton_ = new QPushButton(content);
    followText(clearButton_, &AppLocalizations::clear);
    clearButton_->setObjectName(u"dice-tray-clear"_s);
    clearButton_->setProperty(ZtStyle::kButtonKind, u"text"_s);
    clearButton_->setCursor(Qt::PointingHandCursor);
    connect(clearButton_, &QPushButton::clicked, this, &DiceTraySheet::clear);
    header->addWidget(clearButton_);
    column->addLayout(header);

    bar_ = new DiceNotationBar(content);
    column->addWidget(bar_);

    auto* diceHeading = new QVBoxLayout;
    diceHeading->setSpacing(2);
    diceHeading->addWidget(followMadeText(heading(texts.diceTrayDiceSection(), content),
                                          &AppLocalizations::diceTrayDiceSection));
    diceHeading->addWidget(followMadeText(muted(texts.diceTrayAddRemoveHint(), content),
                                          &AppLocalizations::diceTrayAddRemoveHint));
    column->addLayout(diceHeading);
    auto* shapes = new FlowBox(8, 8, content);
    for (int sides : kSides) {
        auto* chip = new DiceShapeChip(sides, shapes);
        // The chip captures nothing but this and its number of sides; it is a descendant of the
        // tray and goes with it.
        chip->onAdd = [this, sides] { addDie(sides); };
        chip->onRemove = [this, sides] { removeDie(sides); };
        shapes->add(chip);
        chips_.append(chip);
    }
    column->addWidget(shapes);
    maxNote_ = followMadeText(muted(texts.diceTrayMaxDice(), content), &AppLocalizations::diceTrayMaxDice);
    maxNote_->setObjectName(u"dice-tray-max"_s);
    column->addWidget(maxNote_);

    auto* modifierRow = new QHBoxLayout;
    modifierRow->addWidget(
        followMadeText(heading(texts.diceTrayModifier(), content), &AppLocalizations::diceTrayModifier), 1);
    // Shared by minus and plus. The button shows an icon alone, so the tip also serves as its
    // accessible name.
    auto stepButton = [&](const QIcon& icon, const QString& tip, const QString& name) {
        auto* button = new QToolButton(content);
        button->setObjectName(name);
        button->setIcon(icon);
        button->setIconSize(QSize(24, 24));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    minus_ =
        stepButton(minusInCircle(tokens.colors.ink, 24), texts.diceModifierLower(), u"dice-tray-minus"_s);
    connect(minus_, &QToolButton::clicked, this, &DiceTraySheet::lowerModifier);
    modifierRow->addWidget(minus_);
    modifierValue_ = new QLabel(content);
    modifierValue_->setObjectName(u"dice-tray-modifier"_s);
    modifierValue_->setFixedWidth(48);
    modifierValue_->setAlignment(Qt::AlignCenter);
    modifierValue_->setFont(diceFont(modifierValue_->font(), 1.15, QFont::Bold));
    modifierRow->addWidget(modifierValue_);
    plus_ = stepButton(glyphIcon(Glyph::addCircleOutline, tokens.colors.ink, 24), texts.diceModifierRaise(),
                       u"dice-tray-plus"_s);
    connect(plus_, &QToolButton::clicked, this, &DiceTraySheet::raiseModifier);
    modifierRow->addWidget(plus_);
    column->addLayout(modifierRow);

    auto* labelColumn = new QVBoxLayout;
    labelColumn->setSpacing(4);
    labelColumn->addWidget(
        followMadeText(muted(texts.diceTrayLabelLabel(), content), &AppLocalizations::diceTrayLabelLabel));
    labelField_ = new QLineEdit(content);
    labelField_->setObjectName(u"dice-tray-label"_s);
    followPlaceholder(labelField_, &AppLocalizations::diceTrayLabelHint);
    labelField_->setMaxLength(kMaxLabel);
    followAccessibleName(labelField_, &AppLocalizations::diceTrayLabelLabel);
    // Sentences start with a capital letter as they are typed.
    connect(labelField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Looks at a text of one character: a typed "a" becomes "A", while a word pasted whole
        // stays as it is. setText() does not emit textEdited, so this does not call itself.
        if (text.size() == 1 && text.at(0).isLower()) {
            labelField_->setText(text.toUpper());
        }
    });
    labelColumn->addWidget(labelField_);
    column->addLayout(labelColumn);

    auto* themeHeading = new QHBoxLayout;
    themeHeading->addWidget(followMadeText(heading(texts.diceTrayThemeSection(), content),
                                           &AppLocalizations::diceTrayThemeSection),
                            1);
    themesSpinner_ = new ProgressSpinner(14, 2, std::nullopt, content);
    themesSpinner_->setObjectName(u"dice-tray-loading"_s);
    themeHeading->addWidget(themesSpinner_);
    column->addLayout(themeHeading);
    strip_ = new DiceThemeStrip(services_.atlases, content);
    strip_->onSelect = [this](const QString& id) { selectTheme(id); };
    // openStudio() is a coroutine and a click handler cannot wait for it, so it is left to run on
    // its own.
    strip_->onOpenStudio = [this] { async::detach(openStudio(), u"[DiceTray] studio"_s); };
    column->addWidget(strip_);
    column->addStretch(1);
    scroller->setWidget(content);
    outer->addWidget(scroller, 1);

    outer->addSpacing(18);
    // Made with content as parent, but the outer layout takes it over below. It therefore stays
    // outside the scroll area and in view however far the tray is scrolled.
    rollButton_ = new QPushButton(content);
    rollButton_->setObjectName(u"dice-tray-roll"_s);
    rollButton_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    setThemedIcon(rollButton_, Glyph::casino, &ThemeColors::onPrimary, 20);
    rollButton_->setFixedHeight(48);
    rollButton_->setCursor(Qt::PointingHandCursor);
    connect(rollButton_, &QPushButton::clicked, this,
            [this] { async::detach(roll(), u"[DiceTray] roll"_s); });
    outer->addWidget(rollButton_);

    // A given text wins even when it is empty: an empty string opens an empty tray, and only a
    // missing one brings back the last roll.
    const QString seed = initialText ? *initialText : storage_->lastNotation();
    seedFrom(seed);
    // Needs every widget above and comes after the seed, so the first picture already shows the
    // seeded dice.
    rebuild();
    // Must stay last: the coroutine starts running inside this call, and without a dice service it
    // reaches rebuild() before the constructor returns.
    async::detach(loadThemes(), u"[DiceTray] themes"_s);
}

DiceTraySheet::~DiceTraySheet() = default;

// True once the tray has closed itself, and also when it has no route or its route is no longer
// active. Code that resumes after a wait asks this before touching state or widgets.
bool DiceTraySheet::gone() const {
    if (closed_) {
        return true;
    }
    Route* route = Route::of(this);
    return route == nullptr || !route->isActive();
}

// Stricter than gone(): with the studio open above it, the tray is still there but is not the
// current route.
bool DiceTraySheet::isTopRoute() const {
    Route* route = Route::of(this);
    return route != nullptr && route->isCurrent();
}

int DiceTraySheet::diceCount() const {
    int count = 0;
    for (const DiceGroup& group : groups_) {
        count += group.count;
    }
    return count;
}

// Writes the groups in their stored order. Two d6, one d20 and a modifier of -1 give "2d6+1d20-1";
// a negative number brings its own sign. Without dice the text is empty, even when a modifier is
// set.
QString DiceTraySheet::notation() const {
    if (groups_.isEmpty()) {
        return {};
    }
    QStringList parts;
    for (const DiceGroup& group : groups_) {
        parts.append(QString::number(group.count) + u'd' + QString::number(group.sides));
    }
    QString text = parts.join(u'+');
    if (modifier_ > 0) {
        text += u'+' + QString::number(modifier_);
    } else if (modifier_ < 0) {
        text += QString::number(modifier_);
    }
    return text;
}

QString DiceTraySheet::label() const {
    return labelField_->text().trimmed();
}

// Resolves the choice held in storage, not selectedId_, against the own themes of the current
// catalogue. Code that wants the header to follow has to store the id before it calls rebuild().
DiceThemeSpec DiceTraySheet::headerTheme() const {
    return storage_->selectedTheme(catalog_.custom);
}

DiceShapeChip* DiceTraySheet::chip(int sides) const {
    for (DiceShapeChip* c : chips_) {
        if (c->sides() == sides) {
            return c;
        }
    }
    return nullptr;
}

// Takes over a text completely or not at all: blank or unreadable input leaves the tray as it was.
// It does not refresh the widgets, so the caller has to call rebuild().
void DiceTraySheet::seedFrom(const QString& text) {
    if (text.trimmed().isEmpty()) {
        return;
    }
    const auto [notation, label] = splitRollInput(text);
    const DiceParseResult parsed = parseDiceNotation(notation);
    if (!parsed.ok()) {
        return;  // nothing taken, not even the label
    }
    groups_ = parsed.spec->groups;
    modifier_ = parsed.spec->modifier;
    if (!label.trimmed().isEmpty()) {
        // setMaxLength() guards the field, and the text is cut to the same length here as well.
        labelField_->setText(label.trimmed().left(kMaxLabel));
    }
}

void DiceTraySheet::addDie(int sides) {
    // The limit is on the dice of all groups together, not on each kind.
    if (diceCount() >= kDiceMaxDice) {
        return;
    }
    for (DiceGroup& group : groups_) {
        if (group.sides == sides) {
            ++group.count;
            rebuild();
            return;
        }
    }
    // Checked only after the search, so a kind that is already there can still grow when the
    // number of kinds is at its limit.
    if (groups_.size() >= kDiceMaxGroups) {
        return;  // a fifth kind is refused without a word
    }
    // New kinds go to the end, so the notation lists them in the order they were added.
    groups_.append(DiceGroup{1, sides});
    rebuild();
}

void DiceTraySheet::removeDie(int sides) {
    for (qsizetype i = 0; i < groups_.size(); ++i) {
        if (groups_[i].sides == sides) {
            // A group that reaches zero is taken out, so the notation never holds "0d6" and the
            // kind no longer counts against the limit. The return below leaves the loop before the
            // shifted indexes could matter.
            if (--groups_[i].count <= 0) {
                groups_.removeAt(i);
            }
            rebuild();
            return;
        }
    }
}

// Label and theme stay as they are.
void DiceTraySheet::clear() {
    groups_.clear();
    modifier_ = 0;
    rebuild();
}

void DiceTraySheet::lowerModifier() {
    // Keeps the modifier within plus or minus kDiceMaxModifier; rebuild() disables the button at
    // the same bounds.
    if (modifier_ > -kDiceMaxModifier) {
        --modifier_;
        rebuild();
    }
}

void DiceTraySheet::raiseModifier() {
    if (modifier_ < kDiceMaxModifier) {
        ++modifier_;
        rebuild();
    }
}

// Changes the choice in this tray alone. It is stored when the user rolls, so closing without a
// roll keeps the earlier one.
void DiceTraySheet::selectTheme(const QString& id) {
    selectedId_ = id;
    rebuild();
}

QString DiceTraySheet::errorText(const DiceParseResult& parsed) const {
    // An empty tray shows no error, whatever the parser makes of the empty text. Beyond this point
    // the parse has failed, which is what the use of parsed.error below relies on.
    if (groups_.isEmpty() || parsed.ok()) {
        return {};
    }
    return diceNotationErrorText(AppLocalizations::of(this), *parsed.error, false);
}

// Derives everything shown from the state and keeps nothing of its own, so it may be called at any
// time and repeatedly. It goes through the written notation and the parser, the same way roll()
// does, so the button and the roll agree on what is valid.
void DiceTraySheet::rebuild() {
    const QString written = notation();
    const DiceParseResult parsed = parseDiceNotation(written);
    const int count = diceCount();
    QString range;
    if (parsed.ok()) {
        const auto [low, high] = parsed.spec->range();
        // The lowest and highest total with the modifier included: 2d6+3 gives "5 – 15".
        range = QString::number(low) + u" – "_s + QString::number(high);
    }
    bar_->set(written, errorText(parsed), groups_.isEmpty() ? QString() : range);
    clearButton_->setVisible(!groups_.isEmpty());
    for (DiceShapeChip* c : chips_) {
        int n = 0;
        for (const DiceGroup& group : groups_) {
            // Summed over the groups, so two groups with the same sides, should a seed bring them,
            // both count in one chip.
            n += group.sides == c->sides() ? group.count : 0;
        }
        // Every chip loses the ability to add at the same moment, when the total reaches the
        // limit; removing stays possible.
        c->set(n, count < kDiceMaxDice);
    }
    maxNote_->setVisible(count >= kDiceMaxDice);
    modifierValue_->setText(modifier_ > 0 ? u'+' + QString::number(modifier_) : QString::number(modifier_));
    minus_->setEnabled(modifier_ > -kDiceMaxModifier);
    plus_->setEnabled(modifier_ < kDiceMaxModifier);
    themesSpinner_->setVisible(loading_);
    const bool busy = services_.purchases && services_.purchases->busy();
    // Called each time, as the strip itself finds out whether its tiles have to be made again.
    strip_->set(catalog_.all(), selectedId_, busy, studioDot_);
    header_->setSettings(headerTheme(), 20, 40, false);
    if (groups_.isEmpty()) {
        followText(rollButton_, &AppLocalizations::diceTrayPickSome);
    } else {
        // The notation is captured by value, because the text is made again when the language
        // changes, long after parsed is gone. If the parse failed, the button shows the notation
        // as written.
        followText(rollButton_, [a = parsed.ok() ? parsed.spec->canonical() : written](
                                    const AppLocalizations& t) { return t.diceTrayRoll(a); });
    }
    rollButton_->setEnabled(parsed.ok());
}

QCoro::Task<> DiceTraySheet::roll() {
    // Parsed again instead of relying on the button being disabled, so a roll can never carry an
    // invalid notation.
    const DiceParseResult parsed = parseDiceNotation(notation());
    if (!parsed.ok() || gone()) {
        co_return;
    }
    const QString canonical = parsed.spec->canonical();
    // Both stores are written (the store saves atomically) before the sheet closes.
    storage_->setLastNotation(canonical);
    storage_->setSelectedThemeId(selectedId_);
    // Needs this->, since the new local already hides the method of the same name in its own
    // initialiser.
    const QString label = this->label();
    // An empty label is passed on as no label.
    finish(DiceRollRequest{canonical, label.isEmpty() ? std::nullopt : std::optional<QString>(label),
                           selectedId_});
}

void DiceTraySheet::finish(DiceRollRequest request) {
    if (gone()) {
        return;
    }
    // Written before the route closes, because the waiting side reads it once the sheet is gone.
    if (outcome_) {
        *outcome_ = std::move(request);
    }
    // closed_ makes gone() true from here on, so a second roll or a late answer does nothing.
    if (closeRoute(this, true)) {
        closed_ = true;
    } else if (outcome_) {
        // The route did not close, so the request is taken back. Otherwise closing the tray later
        // without a roll would still report one.
        outcome_->reset();
    }
}

QCoro::Task<> DiceTraySheet::loadThemes() {
    // The tray can be destroyed while the request runs. After the wait, members are reached
    // through self alone, and only once it has been tested.
    QPointer<DiceTraySheet> self(this);
    DiceService* dice = services_.dice;
    if (!dice) {
        // Without a service the catalogue set by the constructor stays, and the spinner stops.
        loading_ = false;
        rebuild();
        co_return;
    }
    std::optional<DiceThemeCatalog> loaded;
    try {
        QCoro::Task<DiceThemeCatalog> themes = dice->getThemes();
        // On a DiceException loaded stays empty, and the tray goes on with the catalogue it has
        // and no message. Other exceptions leave the coroutine.
        loaded = co_await std::move(themes);
    } catch (const DiceException&) {
    }
    if (!self || self->gone()) {
        co_return;
    }
    // Cleared before the result is looked at, so the spinner also stops after a failed load.
    self->loading_ = false;
    if (!loaded) {
        self->rebuild();
        co_return;
    }
    if (DiceThemePurchaseController* purchases = self->services_.purchases) {
        // Handed to the controller too, where the next tray finds it at once instead of starting
        // from the offline one.
        purchases->setCatalog(*loaded);
    }
    self->catalog_ = *loaded;
    // A stored own theme the user no longer owns gives no selection.
    self->selectedId_ = self->storage_->selectedThemeId(customIds(self->catalog_));
    self->rebuild();
    // A purchase may have ended while no tray was open to report it; its result is shown now that
    // the catalogue is known.
    self->presentPendingOutcome();
}

void DiceTraySheet::onPurchaseChanged() {
    if (gone()) {
        return;
    }
    rebuild();
    // While a job runs the change just updates the studio tile; its outcome is looked for when the
    // job is over.
    if (services_.purchases && !services_.purchases->busy()) {
        presentPendingOutcome();
    }
}

void DiceTraySheet::presentPendingOutcome() {
    // These tests come before takeOutcome(), so while another route covers the tray the outcome
    // stays with the controller and is not taken for a message nobody would see.
    if (gone() || !isTopRoute() || !services_.purchases) {
        return;
    }
    std::optional<DiceThemeOutcome> outcome = services_.purchases->takeOutcome();
    if (!outcome) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (outcome->error) {
        const QString message = outcome->error->message();
        // An error without a text of its own gets the general message.
        showTopErrorSnackBar(this, message.isEmpty() ? texts.diceThemeCreateFailed() : message);
        return;
    }
    if (!outcome->purchase) {
        return;
    }
    const DiceThemeSpec& theme = outcome->purchase->theme;
    // The catalogue may already hold the theme, for instance from a load that ended after the
    // purchase; adding it again would give two tiles with one id.
    if (!customIds(catalog_).contains(theme.id)) {
        catalog_ = catalog_.withTheme(theme);
    }
    selectedId_ = theme.id;
    // Unlike a tap in the strip, a new theme is stored at once. This comes before rebuild(),
    // because the header reads the stored choice.
    storage_->setSelectedThemeId(theme.id);
    rebuild();
    showTopSuccessSnackBar(this, texts.diceThemeCreated());
}

QCoro::Task<> DiceTraySheet::openStudio() {
    QPointer<DiceTraySheet> self(this);
    if (gone()) {
        co_return;
    }
    // The first visit puts the dot out here and in the discovery service, before the studio opens,
    // so it is gone when the user comes back.
    if (studioDot_) {
        studioDot_ = false;
        if (services_.discovery) {
            services_.discovery->followLead(trayLead());
        }
        rebuild();
    }
    // A function given with the services replaces the real screen; without one the studio is
    // opened directly.
    std::function<QCoro::Task<std::optional<DiceStudioResult>>(QWidget*, QString)> open =
        services_.openStudio;
    if (!open) {
        open = [](QWidget* context, QString selected) {
            return DiceThemeStudioScreen::open(context, std::move(selected));
        };
    }
    QCoro::Task<std::optional<DiceStudioResult>> studio = open(this, selectedId_);
    const std::optional<DiceStudioResult> result = co_await std::move(studio);
    // The studio may stay open for long, and the tray can be closed or destroyed beneath it in the
    // meantime.
    if (!self || self->gone()) {
        co_return;
    }
    // Closing the studio without a result changes neither catalogue nor choice, but a job that
    // ended while it covered the tray can be reported now.
    if (!result) {
        self->presentPendingOutcome();
        co_return;
    }
    self->catalog_ = result->catalog;
    self->selectedId_ = result->selectedId;
    // Stored before rebuild(), so the header's swatch follows the choice made in the studio.
    self->storage_->setSelectedThemeId(result->selectedId);
    self->rebuild();
    // Runs after the studio's catalogue is in place, so a theme it already contains is not added a
    // second time.
    self->presentPendingOutcome();
}

}  // namespace zt

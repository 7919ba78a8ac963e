/*
 * Lets the user edit the feed filter and hands back the result when it is applied. The choices
 * live in the sheet's members and not in the widgets: a click changes a member and then calls
 * sync, which sets the chips and switches from the members and emits changed. The static show
 * opens the sheet with a shared outcome that apply fills before closing, while the filter passed
 * in stays as it was and supplies what the sheet does not edit. Turning mature chats on takes a
 * longer way, through a coroutine that settles the user's age first.
 */
#include "features/world/presentation/discovery_filter_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/content_filter/content_filter_service.h"
#include "core/content_filter/content_filter_views.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/toggles.h"
#include "features/world/domain/world_values.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Chips in rows that wrap at the width given.
class ChipWrap : public QWidget {
public:
    explicit ChipWrap(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The wrap owns the chip from here through the parent link. Nothing is placed yet: that
    // happens in the next resizeEvent, so chips are added before the wrap is shown.
    void add(QAbstractButton* chip) {
        chip->setParent(this);
        chips_.append(chip);
    }
    // Makes the surrounding column ask for the height at its real width. With sizeHint alone,
    // measured at 400, a narrower sheet would cut off the rows that wrap further.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    QSize minimumSizeHint() const override { return {100, heightForWidth(std::max(100, width()))}; }

protected:
    void resizeEvent(QResizeEvent* event) override { place(event->size().width(), true); }

private:
    // Measures and, with `move`, also places the chips, so the height reported and the layout
    // drawn follow the same wrapping. At width 200 with three chips of 90 by 30, the second starts
    // at 98 and ends at 188, the third would end at 286 and so moves to y 38, and the result is
    // 68. Without chips it is 0.
    int place(int width, bool move) const {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        for (QAbstractButton* chip : chips_) {
            const QSize size = chip->sizeHint();
            // x is 0 only for the very first chip, so a first chip wider than the wrap is not
            // pushed down by an empty gap of 8.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + 8;
                rowHeight = 0;
            }
            if (move) {
                chip->setGeometry(x, y, size.width(), size.height());
            }
            x += size.width() + 8;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }

    QList<QAbstractButton*> chips_;
};

// The toggle arrives without a parent and belongs to the row from here on; the caller keeps its
// pointer only to read and set it.
QWidget* switchRow(Glyph glyph, const QString& title, const QString& subtitle, ZtSwitch* toggle,
                   QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(16);
    const ZtTokens& tokens = zt(parent);
    line->addWidget(new GlyphIcon(glyph, 24, tokens.colors.inkMuted, row), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(worldLabel(title, 15, QFont::Normal, tokens.colors.ink, row));
    texts->addWidget(worldLabel(subtitle, 12, QFont::Normal, tokens.colors.inkMuted, row));
    line->addLayout(texts, 1);
    toggle->setParent(row);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

DiscoveryFilterSheetServices DiscoveryFilterSheetServices::fromLocator() {
    DiscoveryFilterSheetServices services;
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<ContentFilterService>()) {
        services.contentFilter = &registry.get<ContentFilterService>();
    }
    ContentFilterService* filter = services.contentFilter;
    // Captures the service pointer by value, because the local struct is gone once it has been
    // returned. The known birthdate is read when the picker opens, not when the services are put
    // together.
    services.pickBirthdate = [filter](QWidget* context) {
        return showBirthdatePicker(context, filter ? filter->birthdate() : std::nullopt);
    };
    return services;
}

// The editable members are copied from filter_, as the parameter has already been moved from.
// Without a parent, texts and tokens are looked up from the sheet itself.
DiscoveryFilterSheet::DiscoveryFilterSheet(DiscoveryFilter filter, DiscoveryFilterSheetServices services,
                                           QWidget* parent)
    : QWidget(parent),
      filter_(std::move(filter)),
      services_(std::move(services)),
      language_(filter_.language),
      genre_(filter_.genre),
      includeMature_(filter_.includeMature),
      includeOwn_(filter_.includeOwn),
      onlyMine_(filter_.onlyMine) {
    setObjectName(u"discovery-filter-sheet"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens& tokens = zt(parent ? parent : this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 0, 20, 16);
    column->setSpacing(0);

    column->addWidget(
        followMadeText(worldLabel(texts.worldFilters(), 22, QFont::Bold, tokens.colors.ink, body),
                       &AppLocalizations::worldFilters));
    column->addSpacing(16);
    column->addWidget(
        followMadeText(worldLabel(texts.worldSettingLanguage(), 14, QFont::DemiBold, tokens.colors.ink, body),
                       &AppLocalizations::worldSettingLanguage));
    column->addSpacing(8);
    auto* languages = new ChipWrap(body);
    auto addLanguage = [&](const QString& code, const QString& label) {
        auto* chip = new ZtChip(label);
        chip->setCheckable(true);
        chip->setObjectName(u"world-filter-language-"_s + (code.isEmpty() ? u"any"_s : code));
        // The click has already flipped the chip, but chooseLanguage ends in sync, which checks it
        // again if it is the chosen one. Clicking the chosen language twice therefore does not
        // deselect it; that takes the chip for any language.
        connect(chip, &QAbstractButton::clicked, this, [this, code] { chooseLanguage(code); });
        languages->add(chip);
        languageChips_.insert(code, chip);
    };
    // The empty code stands for no language, and sync checks this chip while language_ is unset.
    addLanguage(QString(), texts.worldAny());
    for (const auto& [code, name] : worldLanguages()) {
        addLanguage(code, name);
    }
    column->addWidget(languages);
    column->addSpacing(16);
    column->addWidget(
        followMadeText(worldLabel(texts.worldSettingGenre(), 14, QFont::DemiBold, tokens.colors.ink, body),
                       &AppLocalizations::worldSettingGenre));
    column->addSpacing(8);
    auto* genres = new ChipWrap(body);
    auto addGenre = [&](const QString& key, const QString& label) {
        auto* chip = new ZtChip(label);
        chip->setCheckable(true);
        chip->setObjectName(u"world-filter-genre-"_s + (key.isEmpty() ? u"any"_s : key));
        connect(chip, &QAbstractButton::clicked, this, [this, key] { chooseGenre(key); });
        genres->add(chip);
        genreChips_.insert(key, chip);
    };
    addGenre(QString(), texts.worldAny());
    for (const QString& key : worldGenres()) {
        addGenre(key, genreLabel(key));
    }
    column->addWidget(genres);
    column->addSpacing(16);

    mature_ = new ZtSwitch;
    mature_->setObjectName(u"world-filter-mature"_s);
    // Qt emits clicked for a click but not for setChecked, so sync can set the switches without
    // running these handlers again.
    connect(mature_, &QAbstractButton::clicked, this, [this](bool on) { toggleMature(on); });
    column->addWidget(switchRow(Glyph::explicitContent, texts.worldShowMature(),
                                texts.worldShowMatureSubtitle(), mature_, body));
    own_ = new ZtSwitch;
    own_->setObjectName(u"world-filter-own"_s);
    connect(own_, &QAbstractButton::clicked, this, [this](bool on) {
        includeOwn_ = on;
        sync();
    });
    column->addWidget(
        switchRow(Glyph::person, texts.worldShowMyChats(), texts.worldShowMyChatsSubtitle(), own_, body));
    onlyMineSwitch_ = new ZtSwitch;
    onlyMineSwitch_->setObjectName(u"world-filter-chats-im-in"_s);
    connect(onlyMineSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        onlyMine_ = on;
        sync();
    });
    column->addWidget(switchRow(Glyph::howToReg, texts.worldFilterChatsImIn(),
                                texts.worldFilterChatsImInSubtitle(), onlyMineSwitch_, body));
    column->addSpacing(16);
    auto* buttons = new AdaptiveButtonRow(12, 10);
    QPushButton* clearButton =
        followMadeText(worldButton(texts.worldClearFilters(), WorldButton::outlined, body),
                       &AppLocalizations::worldClearFilters);
    clearButton->setObjectName(u"world-filter-clear"_s);
    QPushButton* applyButton =
        followMadeText(worldButton(texts.worldApplyFilters(), WorldButton::filled, body),
                       &AppLocalizations::worldApplyFilters);
    applyButton->setObjectName(u"world-filter-apply"_s);
    buttons->addWidget(clearButton);
    buttons->addWidget(applyButton);
    column->addLayout(buttons);
    // Spare height gathers below the buttons instead of spreading the rows apart.
    column->addStretch(1);
    outer->addWidget(worldFitScroll(body, this));
    connect(clearButton, &QPushButton::clicked, this, [this] { clear(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    // Shows the initial choices. It comes last because sync dereferences all three switches.
    sync();
}

QCoro::Task<std::optional<DiscoveryFilter>> DiscoveryFilterSheet::show(QWidget* context,
                                                                       DiscoveryFilter filter) {
    std::optional<DiscoveryFilter> applied =
        co_await show(context, std::move(filter), DiscoveryFilterSheetServices::fromLocator());
    co_return applied;
}

// Only apply writes the outcome, so closing the sheet in another way leaves it as showOutcomeSheet
// made it.
QCoro::Task<std::optional<DiscoveryFilter>> DiscoveryFilterSheet::show(
    QWidget* context, DiscoveryFilter filter, DiscoveryFilterSheetServices services) {
    // If the context is destroyed before the builder runs, the sheet gets a null parent, which its
    // constructor accepts, instead of a dangling pointer.
    QPointer<QWidget> parent(context);
    QCoro::Task<std::optional<DiscoveryFilter>> shown = showOutcomeSheet<std::optional<DiscoveryFilter>>(
        context, u"discovery-filter-sheet"_s,
        [filter = std::move(filter), services = std::move(services),
         parent](std::shared_ptr<std::optional<DiscoveryFilter>> outcome) mutable {
            // Filter and services are moved out of the closure, so the builder serves a single
            // call.
            auto* sheet = new DiscoveryFilterSheet(std::move(filter), std::move(services), parent.data());
            sheet->outcome_ = std::move(outcome);
            return sheet;
        });
    std::optional<DiscoveryFilter> applied = co_await std::move(shown);
    co_return applied;
}

// Each clear flag is the opposite of its choice, because an unset optional alone would keep the
// old value: with "en" in filter_ and "any" chosen, only clearLanguage removes it. Starting from
// filter_ carries the query through unchanged.
DiscoveryFilter DiscoveryFilterSheet::edited() const {
    DiscoveryFilter::Changes changes;
    changes.language = language_;
    changes.clearLanguage = !language_;
    changes.genre = genre_;
    changes.clearGenre = !genre_;
    changes.includeMature = includeMature_;
    changes.includeOwn = includeOwn_;
    changes.onlyMine = onlyMine_;
    return filter_.copyWith(changes);
}

void DiscoveryFilterSheet::chooseLanguage(const QString& code) {
    language_ = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    sync();
}

void DiscoveryFilterSheet::chooseGenre(const QString& key) {
    genre_ = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
    sync();
}

// Resets the choices in the sheet only; the caller sees nothing of it until apply.
void DiscoveryFilterSheet::clear() {
    language_.reset();
    genre_.reset();
    includeMature_ = false;
    includeOwn_ = false;
    onlyMine_ = false;
    sync();
}

// The outcome is filled before the route closes, so that it is there when the wait in show ends. A
// sheet created without show has no outcome and just closes.
void DiscoveryFilterSheet::apply() {
    if (outcome_) {
        *outcome_ = edited();
    }
    closeRoute(this);
}

// Switching off takes effect at once. When switching on, the click has already flipped the switch
// while includeMature_ is still false, so sync turns it back until turnMatureOn sets the member.
void DiscoveryFilterSheet::toggleMature(bool on) {
    if (!on) {
        includeMature_ = false;
        sync();
        return;
    }
    // The switch stays off until the age is settled.
    sync();
    // A click handler cannot await, so the coroutine runs on its own and checks by itself whether
    // the sheet still exists.
    async::detach(turnMatureOn(), u"DiscoveryFilterSheet"_s);
}

// Sets includeMature_ on two paths only: the content filter can already be disabled, or the date
// just picked gives an age of 18 or more. Every other way out leaves the switch off.
QCoro::Task<void> DiscoveryFilterSheet::turnMatureOn() {
    QPointer<DiscoveryFilterSheet> self(this);
    ContentFilterService* filter = services_.contentFilter;
    if (!filter) {
        co_return;
    }
    if (filter->canDisableFilter()) {
        includeMature_ = true;
        sync();
        co_return;
    }
    const QString under18 = AppLocalizations::of(this).contentFilterUnder18();
    // Reached only when the filter cannot be disabled. A birthdate on record or either under-18
    // flag then ends the attempt with a message, so the picker opens only while no birthdate is
    // known.
    if (filter->birthdate() || filter->storeUnder18() || filter->serverStoreUnder18()) {
        showTopErrorSnackBar(this, under18);
        co_return;
    }
    if (!services_.pickBirthdate) {
        co_return;
    }
    QCoro::Task<std::optional<QDate>> picking = services_.pickBirthdate(this);
    const std::optional<QDate> picked = co_await std::move(picking);
    // The sheet may have been destroyed while the picker was open, so self is tested before any
    // member is used. A picker closed without a date changes nothing.
    if (!self || !picked) {
        co_return;
    }
    // The date goes to the service before the age is judged, so one that gives an age under 18 is
    // handed over as well.
    QCoro::Task<int> stored = filter->setBirthdate(*picked);
    const int age = co_await std::move(stored);
    // The second wait can outlive the sheet just like the first, so the test is repeated.
    if (!self) {
        co_return;
    }
    if (age < 18) {
        showTopErrorSnackBar(this, under18);
        co_return;
    }
    includeMature_ = true;
    sync();
}

// Has to follow every change of the choice members, or the widgets show old values. It emits
// changed on each call, even if nothing differs.
void DiscoveryFilterSheet::sync() {
    for (auto it = languageChips_.begin(); it != languageChips_.end(); ++it) {
        // An unset language_ equals no code, so only the chip with the empty key is checked then;
        // with "en" chosen, the "en" chip is checked and the others are cleared. A value without a
        // chip leaves them all unchecked.
        it.value()->setChecked(it.key().isEmpty() ? !language_ : language_ == it.key());
    }
    for (auto it = genreChips_.begin(); it != genreChips_.end(); ++it) {
        it.value()->setChecked(it.key().isEmpty() ? !genre_ : genre_ == it.key());
    }
    mature_->setChecked(includeMature_);
    own_->setChecked(includeOwn_);
    onlyMineSwitch_->setChecked(onlyMine_);
    Q_EMIT changed();
}

}  // namespace zt

// The studio's page: opening and closing, loading, the page and its grids, the job's progress and
// outcome, the credit check and bringing back the starter dice. The edits of one theme, adding dice
// and the ready-made sets are in dice_studio_edits.cpp.

#include "features/dice/presentation/screens/dice_theme_studio_screen.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/ai_consent/ai_features_service.h"
#include "core/app_lock/app_lock.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/purchases/slot_purchase_sheet.h"
#include "core/services/credits_service.h"
#include "core/services/dice_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/dice/presentation/controllers/dice_theme_purchase_controller.h"
#include "features/dice/presentation/painting/dice_texture.h"
#include "features/dice/presentation/screens/dice_studio_rows.h"
#include "features/dice/presentation/widgets/dice_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {}  // namespace

// Takes what the locator has registered. A service that isn't registered keeps its default value,
// so the page checks the services it uses before calling them.
DiceStudioServices DiceStudioServices::fromLocator() {
    locator::Locator& registry = locator::locator();
    DiceStudioServices services;
    if (registry.isRegistered<DiceService>()) {
        services.dice = &registry.get<DiceService>();
    }
    if (registry.isRegistered<DiceThemePurchaseController>()) {
        services.purchases = &registry.get<DiceThemePurchaseController>();
    }
    if (registry.isRegistered<CreditsService>()) {
        services.credits = &registry.get<CreditsService>();
    }
    if (registry.isRegistered<FeatureDiscoveryService>()) {
        services.discovery = &registry.get<FeatureDiscoveryService>();
    }
    if (registry.isRegistered<PaywallEntry>()) {
        services.insufficientCredits = registry.get<PaywallEntry>().show;
    }
    services.aiConsent = [](QWidget* context) { return ensureAiConsent(context); };
    services.aiOn = [] { return aiFeaturesOn(); };
    services.pickImage = [](QWidget* context) { return DiceThemeStudioScreen::pickImageFromFiles(context); };
    return services;
}

// One shared instance, made on first use. Its "dice_set" kind is the one `rebuild` sorts by and
// the one `load` marks as visited, so the two must stay equal.
const NewItemsPage& DiceThemeStudioScreen::studioPage() {
    static const NewItemsPage page{u"dice_studio"_s, {u"dice_set"_s}};
    return page;
}

// Decodes the picture, shrinks it if needed and encodes it anew, even when it already fits.
// Answers none when the bytes can't be decoded or the result can't be written.
std::optional<QByteArray> DiceThemeStudioScreen::fitPicked(const QByteArray& bytes, int side, int quality) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file to the pixels, as the newly encoded picture would
    // otherwise lose that hint and appear turned.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // Only shrinks: with a side of 1000, 4000 x 3000 becomes 1000 x 750, while 800 x 600 keeps its
    // size.
    if (image.width() > side || image.height() > side) {
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so a picture with an alpha channel becomes PNG; the quality
    // setting applies to JPEG alone.
    const bool alpha = image.hasAlphaChannel();
    QImageWriter writer(&target, alpha ? "PNG" : "JPEG");
    if (!alpha) {
        writer.setQuality(quality);
    }
    if (!writer.write(alpha ? image : image.convertToFormat(QImage::Format_RGB32))) {
        return std::nullopt;
    }
    return out;
}

QCoro::Task<std::optional<QByteArray>> DiceThemeStudioScreen::pickImageFromFiles(QWidget* context) {
    // The widget may be gone by the time the dialog opens or closes; the dialog then opens without
    // a parent.
    const QPointer<QWidget> guard(context);
    QCoro::Task<QString> dialog = AppLock::trip([guard]() -> QCoro::Task<QString> {
        const QString path =
            QFileDialog::getOpenFileName(guard ? guard->window() : nullptr, QString(), QString(),
                                         u"Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"_s);
        co_return path;
    });
    const QString path = co_await std::move(dialog);
    // An empty path means the dialog was cancelled. The caller gets the same none for a file that
    // can't be opened or decoded.
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        co_return std::nullopt;
    }
    co_return fitPicked(file.readAll(), kPickedSide, kPickedQuality);
}

QCoro::Task<std::optional<DiceStudioResult>> DiceThemeStudioScreen::open(QWidget* context,
                                                                         QString initialSelectedId) {
    // The services are collected here, when the page is opened, and handed to the overload below,
    // which can also be called with a set of the caller's own.
    QCoro::Task<std::optional<DiceStudioResult>> opened =
        open(context, std::move(initialSelectedId), DiceStudioServices::fromLocator());
    std::optional<DiceStudioResult> result = co_await std::move(opened);
    co_return result;
}

QCoro::Task<std::optional<DiceStudioResult>> DiceThemeStudioScreen::open(QWidget* context,
                                                                         QString initialSelectedId,
                                                                         DiceStudioServices services) {
    // Without a navigator around `context` there is nowhere to push the page, and the answer is
    // none.
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return std::nullopt;
    }
    QPointer<QWidget> parent(context);
    auto route = std::make_unique<PageRoute>(
        RouteSettings{u"dice_studio"_s, {}},
        [initialSelectedId, services = std::move(services), parent]() mutable {
            return new DiceThemeStudioScreen(std::move(initialSelectedId), std::move(services), parent);
        });
    // The raw pointer is taken before `push` receives ownership of the route; it is used below to
    // set the pop result.
    PageRoute* page = route.get();
    async::SharedResult<QVariant> shown = navigator->push(std::move(route));
    // A pop without a value of its own (Escape, the mouse's back button) still answers the result.
    QPointer<QWidget> content = page->content();
    // Evaluated at the pop, so it reports the catalog and selection of that moment. With the page
    // already destroyed it yields an empty QVariant, which ends as none below.
    page->setPopResult([content]() -> QVariant {
        if (auto* studio = qobject_cast<DiceThemeStudioScreen*>(content.data())) {
            return QVariant::fromValue(DiceStudioResult{studio->catalog(), studio->selectedId()});
        }
        return {};
    });
    // Resumes when the route has been popped. Both the value `close` passes and the pop result
    // above are a DiceStudioResult; anything else is answered as none.
    const QVariant answer = co_await shown;
    if (!answer.canConvert<DiceStudioResult>()) {
        co_return std::nullopt;
    }
    co_return answer.value<DiceStudioResult>();
}

DiceThemeStudioScreen::DiceThemeStudioScreen(QString initialSelectedId, DiceStudioServices services,
                                             QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      catalog_(DiceThemeCatalog::offline()),
      selectedId_(std::move(initialSelectedId)),
      model_(std::make_unique<PaintedListModel>()) {
    // When a swatch has something new to show, the row holding its cell is redrawn and the others
    // are left alone. A key missing from the last rebuild is ignored.
    swatches_ = std::make_unique<DiceStudioSwatches>(services_.atlases, async::defaultClock(),
                                                     [this](const QString& key) {
                                                         if (list_ && rowOfCell_.contains(key)) {
                                                             list_->updateRow(rowOfCell_.value(key));
                                                         }
                                                     });
    setObjectName(u"dice-studio"_s);
    setAutoFillBackground(true);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 4, 4, 4);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"dice-studio-back"_s);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    followToolTip(back, &AppLocalizations::tourBack);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &DiceThemeStudioScreen::close);
    barRow->addWidget(back);
    barRow->addWidget(followMadeText(diceLabel(texts.diceStudioTitle(), bar, 1.3, QFont::DemiBold),
                                     &AppLocalizations::diceStudioTitle),
                      1);
    menu_ = new QToolButton(bar);
    menu_->setObjectName(u"dice-studio-menu"_s);
    setThemedIcon(menu_, Glyph::moreVert, &ThemeColors::ink, 24);
    menu_->setIconSize(QSize(24, 24));
    menu_->setAutoRaise(true);
    menu_->setPopupMode(QToolButton::InstantPopup);
    // An instant popup button would otherwise draw a small arrow beside the icon.
    menu_->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    auto* menu = new QMenu(menu_);
    QAction* restore = menu->addAction(QString());
    followText(restore, &AppLocalizations::diceRestoreStarters);
    restore->setObjectName(u"restore"_s);
    connect(restore, &QAction::triggered, this,
            [this] { async::detach(restoreStarters(), u"[DiceStudio] restore"_s); });
    // Set each time the menu opens, so `busy_` can change without anyone updating the action.
    connect(menu, &QMenu::aboutToShow, this, [this, restore] { restore->setEnabled(!busy_); });
    menu_->setMenu(menu);
    barRow->addWidget(menu_);
    page->addWidget(new ContentAppBar(kMaxContentWidth, bar, std::nullopt, this));

    body_ = new QWidget(this);
    // `rebuild` picks the page by index, so the order of adding counts: 0 is the spinner, 1 the
    // error, 2 the list.
    auto* stack = new QStackedLayout(body_);
    spinner_ = new ProgressSpinner(32, 3, std::nullopt, body_);
    auto* spinnerBox = new QWidget(body_);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack->addWidget(spinnerBox);

    errorView_ = new QWidget(body_);
    errorView_->setObjectName(u"dice-studio-error"_s);
    auto* errorColumn = new QVBoxLayout(errorView_);
    errorColumn->setContentsMargins(32, 32, 32, 32);
    errorColumn->addStretch(1);
    // Two icons share this place, and `rebuild` shows one of them: the plain error or the request
    // to update.
    errorIcon_ = new GlyphIcon(Glyph::errorOutline, 40, tokens.colors.danger, errorView_);
    errorIcon_->setObjectName(u"dice-studio-error-icon"_s);
    errorColumn->addWidget(errorIcon_, 0, Qt::AlignHCenter);
    updateIcon_ = new GlyphIcon(Glyph::systemUpdate, 40, tokens.colors.danger, errorView_);
    updateIcon_->setObjectName(u"dice-studio-update-icon"_s);
    errorColumn->addWidget(updateIcon_, 0, Qt::AlignHCenter);
    errorText_ = diceLabel(QString(), errorView_, 1.0);
    errorText_->setObjectName(u"dice-studio-error-text"_s);
    errorText_->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorText_);
    auto* retry = new QPushButton(errorView_);
    followText(retry, &AppLocalizations::retry);
    retry->setObjectName(u"dice-studio-retry"_s);
    retry->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    connect(retry, &QPushButton::clicked, this, [this] { async::detach(load(), u"[DiceStudio] load"_s); });
    retry_ = retry;
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    stack->addWidget(errorView_);

    list_ = new PaintedList(async::defaultClock(), body_);
    list_->setObjectName(u"dice-studio-content"_s);
    // The hint, the tiles and the sets stand on the page, not on a panel of their own.
    list_->viewport()->setAutoFillBackground(false);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setDelegate(DiceStudioGridRow::kKind, std::make_shared<DiceStudioGridKind>(this));
    list_->setDelegate(DiceStudioTextRow::kKind, std::make_shared<DiceStudioTextKind>());
    list_->setModel(model_.get());
    // The number of columns follows the viewport's width, which also changes when a scroll bar
    // takes room, so resizes are watched there and not on the page.
    list_->viewport()->installEventFilter(this);
    // `part` tells which cell of the row was hit; `onCellClicked` turns it into an index.
    connect(list_, &PaintedList::rowClicked, this,
            [this](qsizetype index, int part, QPointF) { onCellClicked(index, part); });
    stack->addWidget(list_);
    page->addWidget(body_, 1);

    if (DiceThemePurchaseController* purchases = services_.purchases) {
        // With the page as the receiver, Qt drops the connection when the page is destroyed, so a
        // job that outlives the page doesn't call into it.
        connect(purchases, &DiceThemePurchaseController::changed, this,
                &DiceThemeStudioScreen::onPurchaseChanged);
    }
    // Fills the page before the first load starts. The load is detached, since a constructor can't
    // wait for it.
    rebuild();
    async::detach(load(), u"[DiceStudio] load"_s);
}

// The list is a child widget, so without the delete here it would go in the QWidget destructor,
// after the members, the model among them, are already destroyed.
DiceThemeStudioScreen::~DiceThemeStudioScreen() {
    // The list reads the model while it goes.
    delete list_;
    // The swatches are destroyed after this body; the null pointer makes their redraw callback do
    // nothing.
    list_ = nullptr;
}

bool DiceThemeStudioScreen::eventFilter(QObject* watched, QEvent* event) {
    // A new width may fit another number of tiles a row.
    if (event->type() == QEvent::Resize && list_ && watched == list_->viewport() &&
        DiceStudioGridRow::columnsFor(DiceStudioContent::in(list_->viewport()->width()).width()) !=
            columns_) {
        // Runs only when the number of columns differs from that of the last rebuild, which then
        // stores the new one, so dragging the window edge doesn't rebuild at each step.
        rebuild();
    }
    // The event is passed on in both cases, as the list still needs the resize itself.
    return QWidget::eventFilter(watched, event);
}

std::optional<DiceStudioCell> DiceThemeStudioScreen::cell(const QString& key) const {
    // The joined list is a temporary, so the answer is a copy and not a reference into it.
    for (const DiceStudioCell& c : diceCells_ + setCells_) {
        if (c.key == key) {
            return c;
        }
    }
    return std::nullopt;
}

std::optional<QPoint> DiceThemeStudioScreen::cellCentre(const QString& key) {
    // A key is first mapped to its row, as filled in by the last rebuild; a key without a row
    // gives none.
    const qsizetype index = list_->indexOf(rowOfCell_.value(key));
    if (index < 0) {
        return std::nullopt;
    }
    // The row is scrolled to and laid out at once, because the layout read below has to exist.
    // Asking for a centre therefore moves the list.
    list_->jumpTo(index);
    list_->layoutNow();
    const PaintedRowLayout* layout = list_->layoutOf(index);
    const auto& data = dataAs<DiceStudioGridData>(model_->at(index));
    for (qsizetype i = 0; layout && i < data.cells.size(); ++i) {
        if (data.cells.at(i).key == key) {
            const QRectF box = DiceStudioGridKind::cellBox(*layout, int(i));
            // The cell's box is relative to its row, so the row's own corner is added to get a
            // point in the list.
            return (box.center() + list_->rowRect(index).topLeft()).toPoint();
        }
    }
    return std::nullopt;
}

void DiceThemeStudioScreen::onCellClicked(qsizetype index, int part) {
    // Parts count from 1, so part 1 is cell 0 and anything lower missed the cells. The kind is
    // checked before the data is read as a grid, since hints and headings are rows of the same
    // list.
    if (index < 0 || index >= model_->size() || part < 1 ||
        model_->at(index).kind != DiceStudioGridRow::kKind) {
        return;
    }
    const auto& data = dataAs<DiceStudioGridData>(model_->at(index));
    // The last row of a grid may hold fewer cells than there are columns.
    if (part - 1 >= data.cells.size()) {
        return;
    }
    // Copied, because opening a sheet may rebuild the rows and drop the data this came from.
    const DiceStudioCell tapped = data.cells.at(part - 1);
    switch (tapped.kind) {
        case DiceStudioCell::Kind::die:
            async::detach(openDie(tapped.theme), u"[DiceStudio] die"_s);
            break;
        case DiceStudioCell::Kind::add:
            async::detach(openAdd(), u"[DiceStudio] add"_s);
            break;
        case DiceStudioCell::Kind::set:
            async::detach(openSet(tapped.set), u"[DiceStudio] set"_s);
            break;
        case DiceStudioCell::Kind::painting:
            break;
    }
}

// Asked after a wait, together with the `self` pointer: the page may still exist while it is
// closing or its route is no longer active, and must then neither change nor show anything.
bool DiceThemeStudioScreen::gone() const {
    Route* route = Route::of(this);
    return closing_ || route == nullptr || !route->isActive();
}

// Stricter than `gone()`: the page can still be active while another route is in front of it.
bool DiceThemeStudioScreen::isTopRoute() const {
    Route* route = Route::of(this);
    return route != nullptr && route->isCurrent();
}

// An empty id stands for the default theme. The field itself stays empty, so the result of the
// page still tells "nothing chosen" from an explicit choice of the default.
QString DiceThemeStudioScreen::effectiveSelectedId() const {
    return selectedId_.isEmpty() ? kDefaultDiceThemeId : selectedId_;
}

bool DiceThemeStudioScreen::generating() const {
    return services_.purchases && services_.purchases->busy();
}

bool DiceThemeStudioScreen::paintingNewSet() const {
    if (!generating()) {
        return false;
    }
    const auto& kind = services_.purchases->kind();
    // A repaint of a known theme is shown on that theme's own tile. Every other running job, even
    // a repaint without a theme id, gets the placeholder tile.
    return !(kind == DiceThemeJobKind::regenerate && services_.purchases->themeId());
}

// True for the one theme being repainted; a job that makes a new theme matches none.
bool DiceThemeStudioScreen::isPainting(const QString& id) const {
    return generating() && services_.purchases->kind() == DiceThemeJobKind::regenerate &&
           services_.purchases->themeId() == id;
}

DiceThemeStudioScreen::View DiceThemeStudioScreen::view() const {
    if (loading_) {
        return View::loading;
    }
    // A failed load hides the page only when there are no custom themes to show. After a failed
    // reload with three of them in the catalog, the content stays.
    return !error_ || !catalog_.custom.isEmpty() ? View::content : View::error;
}

// Looks at the custom themes alone, so starters and themes of sets not listed there don't count as
// owned.
bool DiceThemeStudioScreen::ownsTheme(const QString& id) const {
    return std::any_of(catalog_.custom.begin(), catalog_.custom.end(),
                       [&](const DiceThemeSpec& theme) { return theme.id == id; });
}

void DiceThemeStudioScreen::close() {
    if (closing_) {
        return;
    }
    Route* route = Route::of(this);
    if (route && route->navigator() && route->isCurrent()) {
        // Keeps what `pop` answers: if the pop is refused, the page stays open and can be closed
        // later. Once it is true, `gone()` stops the work still waiting.
        closing_ = route->navigator()->pop(QVariant::fromValue(DiceStudioResult{catalog_, selectedId_}));
    }
}

void DiceThemeStudioScreen::select(const QString& id) {
    selectedId_ = id;
    rebuild();
}

// Derives the whole page from the current state, so each change of a field is followed by a call
// of this. Keys keep swatches and rows recognisable from one rebuild to the next.
void DiceThemeStudioScreen::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* stack = static_cast<QStackedLayout*>(body_->layout());
    const View shown = view();
    stack->setCurrentIndex(shown == View::loading ? 0 : shown == View::error ? 1 : 2);
    // The request to update replaces the failure's own message, and the retry button goes with it.
    errorText_->setText(updateRequired_ ? texts.diceThemesUnavailable() : error_.value_or(QString()));
    errorIcon_->setVisible(!updateRequired_);
    updateIcon_->setVisible(updateRequired_);
    retry_->setVisible(!updateRequired_);

    const QString selected = effectiveSelectedId();
    // None unless a repaint is running; compared with a theme id below, none matches no theme.
    const std::optional<QString> repainting =
        generating() && services_.purchases->kind() == DiceThemeJobKind::regenerate
            ? services_.purchases->themeId()
            : std::nullopt;
    // Collects the keys of the cells that have a swatch, for the clean-up after both loops.
    QSet<QString> kept;
    diceCells_.clear();
    for (const DiceThemeSpec& theme : catalog_.all()) {
        DiceStudioCell c;
        c.kind = DiceStudioCell::Kind::die;
        c.key = u"dice-tile-"_s + theme.id;
        c.theme = theme;
        c.name = theme.name;
        c.selected = theme.id == selected;
        c.busy = repainting == theme.id;
        c.label = c.busy ? texts.dicePainting() : diceBadgeText(theme, texts);
        // Asked for by key, so a theme that is still listed can keep the swatch it had.
        c.swatch = swatches_->take(c.key, theme, c.selected);
        kept.insert(c.key);
        diceCells_.append(c);
    }
    // The placeholder has no swatch and stands after the themes, just before the add cell.
    if (paintingNewSet()) {
        DiceStudioCell c;
        c.kind = DiceStudioCell::Kind::painting;
        c.key = u"dice-painting"_s;
        c.name = texts.dicePainting();
        diceCells_.append(c);
    }
    DiceStudioCell add;
    add.kind = DiceStudioCell::Kind::add;
    add.key = u"dice-add"_s;
    add.name = texts.diceAdd();
    // The grid shows a short word; the longer title is kept as the spoken text.
    add.spoken = texts.diceAddTitle();
    diceCells_.append(add);

    // A copy, so putting new sets first doesn't reorder the catalog that the page hands back.
    QList<DiceSet> sets = catalog_.sets;
    if (services_.discovery) {
        sets = services_.discovery->newItems().newFirst(u"dice_set"_s, sets,
                                                        [](const DiceSet& set) { return set.id; });
    }
    setCells_.clear();
    for (const DiceSet& set : sets) {
        DiceStudioCell c;
        c.kind = DiceStudioCell::Kind::set;
        c.key = u"dice-set-"_s + set.id;
        c.set = set;
        c.theme = set.theme;
        c.name = set.name;
        c.busy = buyingSetId_ == set.id;
        c.label = set.owned ? texts.diceSetOwned() : texts.diceSetPrice(set.costCredits);
        c.swatch = swatches_->take(c.key, set.theme, true);
        kept.insert(c.key);
        setCells_.append(c);
    }
    // Must come after both loops: any sooner, the swatches of the sets would count as unused and
    // be dropped.
    swatches_->keepOnly(kept);

    const DiceStudioStyle style = DiceStudioStyle::of(this);
    const int width = list_->viewport()->width();
    // Remembered for `eventFilter`, which compares it with the columns of a new width.
    columns_ = DiceStudioGridRow::columnsFor(DiceStudioContent::in(width).width());
    const auto textRow = [&](const QString& key, const QString& value, double factor, int weight, bool muted,
                             Qt::Alignment alignment, double above, double below, bool dot = false) {
        DiceStudioTextData data;
        data.text = value;
        data.style = style;
        data.factor = factor;
        data.weight = weight;
        data.muted = muted;
        data.alignment = alignment;
        data.above = above;
        data.below = below;
        data.dot = dot;
        data.dotLabel = dot ? texts.featureBadgeNew() : QString();
        return DiceStudioTextRow::row(key, std::move(data));
    };
    // The cell-to-row map is filled by `grid` below and has to match the rows of this very pass,
    // as redraws and `cellCentre` look rows up through it.
    rowOfCell_.clear();
    QList<PaintedRow> rows;
    const auto grid = [&](const QString& name, const QList<DiceStudioCell>& cells, double below) {
        // Cuts the cells into rows of `columns_`, which must be at least 1 for the loop to
        // advance. Seven cells in 3 columns give the rows :0 and :1 with three cells and :2 with
        // one; at first = 6, 6 + 3 >= 7 marks the last, which gets `below` instead of the grid
        // gap.
        for (qsizetype first = 0; first < cells.size(); first += columns_) {
            const QString key = name + u':' + QString::number(first / columns_);
            const QList<DiceStudioCell> line = cells.mid(first, columns_);
            for (const DiceStudioCell& c : line) {
                rowOfCell_.insert(c.key, key);
            }
            const bool last = first + columns_ >= cells.size();
            rows.append(
                DiceStudioGridRow::row(key, line, style, columns_, last ? below : DiceStudioGridRow::kGap));
        }
    };
    rows.append(textRow(u"dice-studio-hint"_s, texts.diceStudioHint(), 1.0, -1, true, Qt::AlignLeft, 16, 12));
    grid(u"dice-grid"_s, diceCells_, 12);
    // These flags decide which row ends the page: the last one shown, be it the count, the note or
    // the grid of sets, gets the page's bottom padding, and the earlier ones get none.
    const bool paintingNote = generating();
    const bool withSets = !setCells_.isEmpty();
    const double pageEnd = DiceStudioContent::kPadding;
    rows.append(textRow(u"dice-studio-owned"_s,
                        texts.diceOwnedCount(catalog_.paintedCount(), catalog_.maxCustom), 0.85, -1, false,
                        Qt::AlignRight, 0, paintingNote || withSets ? 0 : pageEnd));
    if (paintingNote) {
        rows.append(textRow(u"dice-studio-generating"_s, texts.diceThemeGeneratingHint(), 0.85, -1, false,
                            Qt::AlignHCenter, 4, withSets ? 0 : pageEnd));
    }
    if (withSets) {
        // The "new" dot stays off until `load` has asked about new sets.
        rows.append(textRow(u"dice-sets-heading"_s, texts.diceSetsTitle(), 1.15, QFont::DemiBold, false,
                            Qt::AlignLeft, 28, 4, hasNewSets_.value_or(false)));
        rows.append(textRow(u"dice-sets-hint"_s, texts.diceSetsHint(), 0.9, -1, true, Qt::AlignLeft, 0, 12));
        grid(u"dice-sets-grid"_s, setCells_, pageEnd);
    }
    model_->update(rows);
}

// Shows the spinner, fetches the catalog and then shows either the themes or the error. It runs
// for the first load and for each retry.
QCoro::Task<> DiceThemeStudioScreen::load() {
    // The page may be destroyed while the request runs. This pointer then turns null, which is why
    // members are reached through `self` after the wait.
    QPointer<DiceThemeStudioScreen> self(this);
    loading_ = true;
    error_.reset();
    rebuild();
    DiceService* dice = services_.dice;
    std::optional<DiceThemeCatalog> loaded;
    std::optional<DiceException> failure;
    if (!dice) {
        // A missing service is treated like an answer of "not found", which leads to the request
        // to update and not to a retry.
        failure = DiceException(QString(), DiceErrorKind::notFound);
    } else {
        try {
            QCoro::Task<DiceThemeCatalog> themes = dice->getThemes();
            loaded = co_await std::move(themes);
        } catch (const DiceException& e) {
            failure = e;
        }
    }
    if (!self || self->gone()) {
        co_return;
    }
    // The catalog from before is left in place, so `view()` can go on showing custom themes it
    // already has.
    if (failure) {
        self->error_ = failure->message();
        self->updateRequired_ = failure->kind() == DiceErrorKind::notFound;
        self->loading_ = false;
        self->rebuild();
        co_return;
    }
    // The purchase controller gets the same catalog as the page, so both work from one state.
    if (self->services_.purchases) {
        self->services_.purchases->setCatalog(*loaded);
    }
    self->catalog_ = *loaded;
    self->loading_ = false;
    // Asked once per page, as a second visit would find the marks gone and put the dot out. A
    // catalog without sets leaves the question open for a later load.
    if (!self->hasNewSets_ && !self->catalog_.sets.isEmpty()) {
        // Visiting consumes the marks, so "New" shows during this visit only.
        self->hasNewSets_ =
            self->services_.discovery && !self->services_.discovery->visitNewItems(studioPage()).isEmpty();
    }
    self->rebuild();
    // A job may have ended while the catalog was loading or before the page was opened; its
    // outcome is picked up here, after the catalog it is added to has arrived.
    self->presentPendingOutcome();
}

void DiceThemeStudioScreen::onPurchaseChanged() {
    if (gone()) {
        return;
    }
    // Redraws on every change, so the placeholder, the ring and the note follow the job; the
    // outcome is looked for only when the job has stopped.
    rebuild();
    if (!generating()) {
        presentPendingOutcome();
    }
}

void DiceThemeStudioScreen::presentPendingOutcome() {
    // Checked before the outcome is taken: while something else is in front of the page, it stays
    // with the controller and can be shown by a later call.
    if (gone() || !isTopRoute() || !services_.purchases) {
        return;
    }
    std::optional<DiceThemeOutcome> outcome = services_.purchases->takeOutcome();
    if (!outcome) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (outcome->error) {
        // Only a painting job started from words can be topped up and tried again: an upload or a
        // repaint would be charged again as a new painting of the picture's name or the old prompt.
        if (outcome->error->kind() == DiceErrorKind::insufficientCredits && !retrying_ &&
            outcome->kind == DiceThemeJobKind::generate) {
            // The `retrying_` check in the condition keeps a retry that runs short again from
            // opening the dialog over and over; that failure ends as a message below.
            async::detach(topUpAndRetry(), u"[DiceStudio] top up"_s);
            return;
        }
        if (outcome->error->kind() == DiceErrorKind::insufficientCredits && !retrying_ &&
            services_.insufficientCredits) {
            // The dialog is offered; nothing starts afterwards.
            async::detach(
                [](QPointer<DiceThemeStudioScreen> self,
                   std::function<QCoro::Task<bool>(QWidget*, qint64)> offer,
                   qint64 cost) -> QCoro::Task<> {
                    // The lambda gets its values as parameters because these are kept in the
                    // coroutine's frame, while captures would vanish with the temporary lambda at
                    // the first suspension.
                    QCoro::Task<bool> dialog = offer(self.data(), cost);
                    co_await std::move(dialog);
                    // Another outcome may have come in while the dialog covered the page.
                    if (self && !self->gone()) {
                        self->presentPendingOutcome();
                    }
                }(QPointer<DiceThemeStudioScreen>(this), services_.insufficientCredits,
                                outcome->kind == DiceThemeJobKind::upload ? catalog_.uploadCostCredits
                                                                          : catalog_.regenerateCostCredits),
                u"[DiceStudio] top up"_s);
            return;
        }
        const QString message = outcome->error->message();
        // An error without a text of its own gets the general message.
        showTopErrorSnackBar(this, message.isEmpty() ? texts.diceThemeCreateFailed() : message);
        return;
    }
    if (!outcome->purchase) {
        return;
    }
    const DiceThemeSpec theme = outcome->purchase->theme;
    // Has to be asked before the theme is added to the catalog, after which it would count as
    // owned in every case.
    const bool isNew = !ownsTheme(theme.id);
    catalog_ = catalog_.withTheme(theme);
    // A new theme is selected straight away; a repaint leaves the choice as it was.
    if (isNew) {
        selectedId_ = theme.id;
    }
    rebuild();
    // A repainted theme keeps its id, so textures cached for it could still show the old picture.
    DiceTextureCache::instance().evict(theme);
    showTopSuccessSnackBar(this, texts.diceThemeCreated());
}

// Offers credits for a new painting and, when they were added, starts the same painting again;
// otherwise it goes on to an outcome that may have arrived meanwhile.
QCoro::Task<> DiceThemeStudioScreen::topUpAndRetry() {
    QPointer<DiceThemeStudioScreen> self(this);
    bool topped = false;
    if (services_.insufficientCredits) {
        QCoro::Task<bool> dialog = services_.insufficientCredits(this, catalog_.costCredits);
        topped = co_await std::move(dialog);
    }
    if (!self || self->gone()) {
        co_return;
    }
    // The page doesn't keep the prompt; it is read back from the controller's label. Without one
    // there is nothing to repeat.
    const QString prompt = self->services_.purchases ? self->services_.purchases->label() : QString();
    if (topped && !prompt.isEmpty()) {
        QCoro::Task<> retry = self->generate(prompt, true);
        co_await std::move(retry);
        co_return;
    }
    self->presentPendingOutcome();
}

// Answers whether a paid action may go ahead, offering the credit dialog if the balance is too
// low. False also covers a page that closed during either wait.
QCoro::Task<bool> DiceThemeStudioScreen::ensureCredits(qint64 cost) {
    QPointer<DiceThemeStudioScreen> self(this);
    // Without a credits service the balance counts as 0, so a free action passes and a paid one
    // leads to the dialog.
    qint64 balance = 0;
    if (CreditsService* credits = services_.credits) {
        QCoro::Task<qint64> reading = credits->getBalance();
        balance = co_await std::move(reading);
    }
    if (!self || self->gone()) {
        co_return false;
    }
    if (balance >= cost) {
        co_return true;
    }
    if (!self->services_.insufficientCredits) {
        co_return false;
    }
    QCoro::Task<bool> dialog = self->services_.insufficientCredits(self.data(), cost);
    const bool topped = co_await std::move(dialog);
    // The dialog's answer is taken as it is; the balance isn't read a second time.
    co_return topped&& self && !self->gone();
}

QCoro::Task<> DiceThemeStudioScreen::restoreStarters() {
    QPointer<DiceThemeStudioScreen> self(this);
    // `busy_` is set before the request starts, so a second call during the wait returns here and
    // doesn't send another.
    if (busy_ || !services_.dice) {
        co_return;
    }
    busy_ = true;
    rebuild();
    DiceService* dice = services_.dice;
    std::optional<DiceThemeCatalog> restored;
    std::optional<DiceException> failure;
    try {
        QCoro::Task<DiceThemeCatalog> restoring = dice->restoreStarters();
        restored = co_await std::move(restoring);
    } catch (const DiceException& e) {
        failure = e;
    }
    if (!self || self->gone()) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(self.data());
    // Cleared ahead of both branches, so a failed attempt can be repeated from the menu.
    self->busy_ = false;
    if (failure) {
        self->rebuild();
        showTopErrorSnackBar(self.data(),
                             failure->message().isEmpty() ? texts.diceSaveFailed() : failure->message());
        co_return;
    }
    if (self->services_.purchases) {
        self->services_.purchases->setCatalog(*restored);
    }
    // The answer is a whole catalog and replaces the old one; the selected id isn't touched.
    self->catalog_ = *restored;
    self->rebuild();
    showTopSuccessSnackBar(self.data(), texts.diceStartersRestored());
}

}  // namespace zt

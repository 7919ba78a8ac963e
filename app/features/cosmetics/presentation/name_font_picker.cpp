/*
 * Lets the user restyle a name with a font or a frame, and has styles unlocked that a name uses
 * but the user does not own. The button opens a bottom sheet for the text of its line edit; each
 * row there shows the name as it would look, and a tap closes the sheet with that choice, which is
 * then applied to the text. Picking does not require owning the style: a separate step,
 * `ensureNameStyleOwned`, asks for the unlock. The services are looked up through the locator at
 * each use and may be absent. The coroutines wait on dialogs, so widgets are checked again after
 * such a wait.
 */
#include "features/cosmetics/presentation/name_font_picker.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/layout/text_scale.h"
#include "core/navigation/overlays.h"
#include "core/services/feature_discovery_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/theme_follow.h"
#include "features/cosmetics/presentation/credit_price.h"
#include "features/cosmetics/presentation/unlock_to_save.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// Keeps the catalogue's order and drops what cannot be used. An item stays if its id passes
// `known` and it is owned or on offer; while no offer list is known, everything counts as on
// offer. Without a shop or a catalogue the list is empty, which also makes
// `NameFontButton::offered` false.
QList<CosmeticItem> pickable(CosmeticKind kind, bool (*known)(const QString&)) {
    CosmeticsShopService* shop = locator::find<CosmeticsShopService>();
    CosmeticsCatalog* catalog = locator::find<CosmeticsCatalog>();
    if (shop == nullptr || catalog == nullptr) {
        return {};
    }
    QList<CosmeticItem> items;
    for (const CosmeticItem& item : catalog->ofKind(kind)) {
        // The catalogue can hold ids that the font and frame tables do not. There would be nothing
        // to compose a sample with, so they are left out.
        if (!known(item.id)) {
            continue;
        }
        if (shop->isOwned(item.id) || !shop->offeredIds() || shop->offeredIds()->contains(item.id)) {
            items.append(item);
        }
    }
    return items;
}

bool isFont(const QString& id) {
    return NameFonts::byId(id) != nullptr;
}
bool isFrame(const QString& id) {
    return NameFrames::byId(id) != nullptr;
}

// A letter of a script other than Latin.
bool hasOtherScript(const QString& text) {
    // Only letters count, so digits, punctuation and emoji do not: "Anna 7" gives false, "Анна"
    // gives true. Letters that Unicode assigns to no single script, such as the mathematical
    // alphabets, count as non-Latin too.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            // A letter beyond the 16-bit range is stored as two units and can only be classified
            // as a whole. The index then skips the second half.
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (QChar::isLetter(c) && QChar::script(c) != QChar::Script_Latin) {
            return true;
        }
    }
    return false;
}

// `base` must be a font sized in points: for one sized in pixels `pointSizeF` returns −1, and the
// product would be no valid size.
QFont scaled(const QFont& base, double factor, QFont::Weight weight = QFont::Normal) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * factor);
    f.setWeight(weight);
    return f;
}

// The medium title style the samples and the unlock preview are written in (16 px, medium, at the
// user's text scale).
QFont titleMedium(const QWidget* context) {
    QFont f = context->font();
    // Qt rejects pixel sizes below 1, hence the lower bound. At a text scale of 1.5 the result is
    // 24 px.
    f.setPixelSize(std::max(1, int(std::lround(16 * TextScale::of(context)))));
    f.setWeight(QFont::Medium);
    return f;
}

int smallBodyPx(const QWidget* context) {
    return std::max(1, int(std::lround(12 * TextScale::of(context))));
}

// A selected row: the scheme's primary container with its on-colour, primary and on-primary where
// the scheme has none.
std::pair<QColor, QColor> selectedColours(const QWidget* context) {
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(context);
    const ColorScheme scheme = theme ? theme->scheme : ColorScheme{};
    // Fill and ink fall back separately, so a scheme that defines just one of the container
    // colours mixes it with a primary one.
    const QColor fill = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    const QColor ink = scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
    return {fill, ink};
}

// One row of the sheet: the sample over its title (each one line, cut with an ellipsis), then a
// check mark, a reason or a price.
class FontRow : public QWidget {
public:
    FontRow(const QWidget* context, const QString& sample, const QString& title, const QString& sampleLabel,
            const QString& titleLabel, bool selected, bool enabled, const std::optional<QString>& reason,
            std::optional<int> price, std::function<void()> onTap)
        : selected_(selected), enabled_(enabled), onTap_(std::move(onTap)) {
        // Theme and text scale are read from `context` because the row has no parent at this
        // point. `paintEvent` can use the row itself, as it is in the sheet by then.
        const ZtTokens tokens = zt(context);
        const QColor ink = selected ? selectedColours(context).second : tokens.colors.ink;
        const QColor muted = selected ? ink : tokens.colors.inkMuted;
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 8, 16, 8);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        const QFont sampleFont = titleMedium(context);
        auto* sampleText = new ClampedText(sample, 1, sampleFont.pixelSize(), QFont::Medium, ink);
        sampleText->setObjectName(QStringLiteral("name-style-sample"));
        // The accessible name is passed in separately, since the sample may consist of styled
        // characters that a screen reader would not read as the name.
        sampleText->setAccessibleName(sampleLabel);
        auto* titleText = new ClampedText(title, 1, smallBodyPx(context), QFont::Normal, muted);
        titleText->setObjectName(QStringLiteral("name-style-title"));
        titleText->setAccessibleName(titleLabel);
        for (ClampedText* text : {sampleText, titleText}) {
            // With an ignored width a long name cannot widen the sheet; the text takes the width
            // it is given and is cut there.
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            column->addWidget(text);
        }
        layout->addLayout(column, 1);
        // One marker at most, in this order: a selected row shows its check even if it has a
        // price, and a name that is too long shows the reason in place of the price.
        if (selected) {
            auto* check = new GlyphIcon(Glyph::check, 20, ink);
            check->setObjectName(QStringLiteral("name-style-check"));
            layout->addWidget(check);
        } else if (reason) {
            auto* why = new QLabel(*reason);
            why->setObjectName(QStringLiteral("name-style-reason"));
            QFont small = font();
            small.setPixelSize(std::max(1, int(std::lround(11 * TextScale::of(context)))));
            small.setWeight(QFont::Medium);
            why->setFont(small);
            why->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            followRole(why, QPalette::WindowText, muted);
            layout->addWidget(why);
        } else if (price) {
            layout->addWidget(new CreditPrice(*price));
        }
        if (enabled) {
            setCursor(Qt::PointingHandCursor);
        } else {
            // The effect fades the whole row, samples and marker included, so no colour needs a
            // disabled variant.
            auto* fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(0.5);
            setGraphicsEffect(fade);
        }
        setEnabled(enabled);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!selected_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(selectedColours(this).first);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), tokens.borderRadius(10),
                                tokens.borderRadius(10));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release has to happen inside the row, so dragging away from it before letting go
        // cancels the tap.
        if (enabled_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            onTap_();
        }
    }

private:
    bool selected_;
    bool enabled_;
    std::function<void()> onTap_;
};

}  // namespace

QList<CosmeticItem> pickableNameFonts() {
    return pickable(CosmeticKind::nameFont, &isFont);
}

QList<CosmeticItem> pickableNameFrames() {
    return pickable(CosmeticKind::nameFrame, &isFrame);
}

// ---- NameFontSheet ----

NameFontSheet::NameFontSheet(QString name, NameParts parts, NameValidator problemOf, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), parts_(parts), problemOf_(std::move(problemOf)) {
    setObjectName(QStringLiteral("name-fonts-sheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("name-fonts-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    body_ = new QWidget;
    list_ = new QVBoxLayout(body_);
    list_->setContentsMargins(0, 8, 0, 16);
    list_->setSpacing(0);
    scroll->setWidget(body_);
    if (CosmeticsShopService* shop = locator::find<CosmeticsShopService>()) {
        connect(shop, &CosmeticsShopService::ownedChanged, this, [this] {
            // The rows carry prices that disappear once an item is owned, so they are made anew.
            // Before the first build there is nothing to refresh.
            if (built_) {
                rebuild();
            }
        });
    }
    // Building needs the texts found through the parents. A sheet made without a parent waits for
    // `event` to notice that it has been placed.
    if (parent != nullptr) {
        rebuild();
    }
}

// Builds late, once the sheet can reach a localization scope. `rebuild` sets `built_`, so later
// events of these types do nothing extra. It runs before the base handler, so the rows are there
// when Show is processed.
bool NameFontSheet::event(QEvent* event) {
    if (!built_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
        LocalizationScope::nearest(this) != nullptr) {
        rebuild();
    }
    return QWidget::event(event);
}

// Finds a row by its object name, for example "name-font-plain" or "name-frame-" followed by the
// item id; null if there is no such row.
QWidget* NameFontSheet::row(const QString& key) const {
    return body_->findChild<QWidget*>(key);
}

// Appends a row for one possible result. `sample` is the complete name as it would be after the
// choice, while `choice` is what a tap emits.
void NameFontSheet::addRow(const QString& key, const QString& sample, const QString& title,
                           const QString& titleLabel, bool selected, std::optional<int> price,
                           const NameChoice& choice) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // The composed sample is checked, not the bare name, because a font or frame can make a name
    // longer. Any problem disables the row, but only the too-long one is explained in words.
    const std::optional<NameProblem> problem = problemOf_ ? problemOf_(sample) : std::nullopt;
    const std::optional<QString> reason =
        problem == NameProblem::tooLong ? std::optional(l10n.nameStyleTooLong()) : std::nullopt;
    // The choice is copied into the callback, because the reference passed in ends with this call.
    auto* row = new FontRow(this, sample, title, parts_.base, titleLabel, selected, !problem, reason, price,
                            [this, choice] { Q_EMIT chosen(choice); });
    row->setObjectName(key);
    list_->addWidget(row);
}

// Throws away all rows and makes them again from `name_`, `parts_` and the current state of the
// shop. The name does not change during the sheet's life; only ownership, offers and prices can.
void NameFontSheet::rebuild() {
    built_ = true;
    // Taking an item out of a layout does not delete its widget, so both are deleted. Spacing and
    // stretch items have no widget, and deleting null does nothing.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    CosmeticsShopService* shop = locator::find<CosmeticsShopService>();
    // No price means the row shows none: the item is owned or there is no shop to ask.
    const auto priceFor = [shop](const QString& id) -> std::optional<int> {
        if (shop == nullptr || shop->isOwned(id)) {
            return std::nullopt;
        }
        return shop->priceOf(id);
    };
    const auto text = [&](const QString& value, double factor, QFont::Weight weight, const QColor& colour,
                          const QString& key) {
        auto* label = new QLabel(value);
        label->setObjectName(key);
        label->setWordWrap(true);
        label->setFont(scaled(font(), factor, weight));
        label->setContentsMargins(16, 4, 16, 4);
        followRole(label, QPalette::WindowText, colour);
        list_->addWidget(label);
    };
    text(l10n.nameFonts(), 1.5, QFont::DemiBold, tokens.colors.ink, QStringLiteral("name-fonts-title"));
    text(l10n.nameFontsHint(), 0.9, QFont::Normal, tokens.colors.inkMuted, QStringLiteral("name-fonts-hint"));
    // The base is tested rather than `name_`, so that the styled characters of a font or the signs
    // of a frame do not trigger the note.
    if (hasOtherScript(parts_.base)) {
        text(l10n.nameFontsLatinOnly(), 0.9, QFont::Normal, tokens.colors.inkMuted,
             QStringLiteral("name-fonts-latin-only"));
    }
    list_->addSpacing(8);

    // The frame is removed first, so its characters cannot affect the test for plain text on the
    // next row.
    const QString inner = parts_.frame ? parts_.frame->unwrap(name_) : name_;
    // Plain is marked only if no font was recognised and `plain` leaves the text as it is. A name
    // with styled letters that match no known font therefore has no font row marked. The sample
    // keeps the current frame, as in the font rows below: choosing a font replaces only the font.
    addRow(QStringLiteral("name-font-plain"), NameFonts::compose(parts_.base, nullptr, parts_.frame),
           l10n.nameFontPlain(), l10n.nameFontPlain(), !parts_.font && NameFonts::plain(inner) == inner,
           std::nullopt, NameChoice::ofFont(nullptr));
    for (const CosmeticItem& item : pickableNameFonts()) {
        const NameFont* font = NameFonts::byId(item.id);
        // The title is the font's own name written in that font, while the accessible title stays
        // in ordinary letters.
        addRow(QStringLiteral("name-font-") + item.id, NameFonts::compose(parts_.base, font, parts_.frame),
               font ? font->apply(item.name) : item.name, item.name,
               parts_.font && parts_.font->id == item.id, priceFor(item.id), NameChoice::ofFont(font));
    }
    const QList<CosmeticItem> frames = pickableNameFrames();
    // With no frame to offer, the whole section is left out, heading and None row included.
    if (!frames.isEmpty()) {
        list_->addSpacing(12);
        text(l10n.nameFrames(), 1.2, QFont::DemiBold, tokens.colors.ink,
             QStringLiteral("name-frames-heading"));
        addRow(QStringLiteral("name-frame-none"), NameFonts::compose(parts_.base, parts_.font, nullptr),
               l10n.nameFrameNone(), l10n.nameFrameNone(), !parts_.frame, std::nullopt,
               NameChoice::ofFrame(nullptr));
        for (const CosmeticItem& item : frames) {
            const NameFrame* frame = NameFrames::byId(item.id);
            // The mirror image of the font rows: the current font is kept and only the frame is
            // exchanged.
            addRow(QStringLiteral("name-frame-") + item.id,
                   NameFonts::compose(parts_.base, parts_.font, frame), item.name, item.name,
                   parts_.frame && parts_.frame->id == item.id, priceFor(item.id),
                   NameChoice::ofFrame(frame));
        }
    }
    // Takes up leftover height, so a short list stays at the top instead of spreading out.
    list_->addStretch(1);
}

// ---- the button ----

NameFontButton::NameFontButton(QLineEdit* controller, NameStyling* styling, NameValidator problemOf,
                               QWidget* parent)
    : QToolButton(parent), controller_(controller), styling_(styling), problemOf_(std::move(problemOf)) {
    setObjectName(QStringLiteral("name-fonts-button"));
    followToolTip(this, &AppLocalizations::nameFonts);
    setThemedIcon(this, Glyph::fontDownloadOutline, &ThemeColors::ink, 22);
    setAutoRaise(true);
    if (controller_) {
        connect(controller_, &QLineEdit::textChanged, this, &NameFontButton::refresh);
    }
    if (FeatureDiscoveryService* discovery = locator::find<FeatureDiscoveryService>()) {
        connect(discovery, &FeatureDiscoveryService::changed, this, &NameFontButton::refresh);
    }
    // A click handler cannot wait for a coroutine, so the task is detached and runs on its own.
    connect(this, &QToolButton::clicked, this,
            [this] { async::detach(pick(), QStringLiteral("NameFonts")); });
    refresh();
}

bool NameFontButton::offered() {
    return !pickableNameFonts().isEmpty() || !pickableNameFrames().isEmpty();
}

void NameFontButton::setEditorEnabled(bool enabled) {
    editorEnabled_ = enabled;
    refresh();
}

// Brings the enabled state and the dot in line with the present situation. It is called on every
// text change, so it creates or removes the dot only when its state differs. A name of spaces
// counts as empty and disables the button.
void NameFontButton::refresh() {
    setEnabled(editorEnabled_ && controller_ && !controller_->text().trimmed().isEmpty());
    FeatureDiscoveryService* discovery = locator::find<FeatureDiscoveryService>();
    const bool dotted = discovery && discovery->showsLead(FeatureDiscoveryService::nameFontsLead());
    if (dotted && dot_ == nullptr) {
        // The dot sits 1 unit outside the icon's top right corner.
        auto* anchor = new QWidget;
        // An empty widget of the icon's size gives the dot a corner to sit on, because the icon
        // itself is painted by the button and is not a widget.
        anchor->setFixedSize(iconSize());
        NewFeatureDot::Options options;
        options.size = 8;
        options.inset = -1;
        options.semanticLabel = AppLocalizations::of(this).featureBadgeNew();
        dot_ = new NewFeatureDot(true, anchor, options, this);
        dot_->setObjectName(QStringLiteral("name-fonts-dot"));
        // Clicks on the dot have to reach the button underneath.
        dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
        placeDot();
        dot_->show();
    } else if (!dotted && dot_ != nullptr) {
        delete dot_;
        // The null tells the next `refresh` that a new dot may be made, and `placeDot` that there
        // is none to move.
        dot_ = nullptr;
    }
}

void NameFontButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    placeDot();
}

void NameFontButton::placeDot() {
    if (dot_ != nullptr) {
        // The button's size comes from its layout, after the dot was made: placed at every resize.
        const QSize icon = iconSize();
        // Centres the anchor over the icon: a button 40 wide with a 22 px icon puts it at x 9.
        dot_->setGeometry(QRect(QPoint((width() - icon.width()) / 2, (height() - icon.height()) / 2), icon));
    }
}

// Asks for a choice and writes the restyled name into the line edit. Closing the sheet without a
// choice leaves the text untouched.
QCoro::Task<void> NameFontButton::pick() {
    if (!controller_) {
        co_return;
    }
    // The button can be destroyed while the sheet is open. `self` has to be tested first after the
    // wait, since `controller_` is a member and cannot be read once the button is gone.
    QPointer<NameFontButton> self(this);
    QCoro::Task<std::optional<NameChoice>> asking =
        showNameFontPicker(this, controller_->text().trimmed(), problemOf_, styling_);
    const std::optional<NameChoice> choice = co_await std::move(asking);
    if (!self || !controller_ || !choice) {
        co_return;
    }
    // The text is read again here instead of reusing what the sheet was opened with, so a change
    // made in the meantime is kept.
    const QString text = styling_->apply(controller_->text().trimmed(), *choice);
    controller_->setText(text);
    controller_->setCursorPosition(int(text.size()));
}

// Shows the sheet and gives the chosen font or frame, or nothing if it was dismissed. `styling`
// has to be non-null, but is used only before the wait.
QCoro::Task<std::optional<NameChoice>> showNameFontPicker(QWidget* context, QString name,
                                                          NameValidator problemOf, NameStyling* styling) {
    if (CosmeticsShopService* shop = locator::find<CosmeticsShopService>()) {
        // Detached, so the sheet opens at once with what the shop knows already. If ownership
        // changes afterwards, the sheet rebuilds itself.
        async::detach(shop->refresh(), QStringLiteral("CosmeticsShop"));
    }
    if (FeatureDiscoveryService* discovery = locator::find<FeatureDiscoveryService>()) {
        discovery->visitNewItems(FeatureDiscoveryService::nameFontsPage());
    }
    // The route's result carries just a yes, so the choice travels in this shared value. Both the
    // sheet's callback and this coroutine hold it, which keeps it alive after the sheet is
    // destroyed.
    auto picked = std::make_shared<std::optional<NameChoice>>();
    const NameParts parts = styling->partsOf(name);
    BottomSheetOptions options;
    options.heightFactor = 0.75;
    // Dragged by its handle it shrinks to 0.4 of the height, and never grows past where it opened.
    options.minHeightFactor = 0.4;
    options.maxHeightFactor = 0.75;
    options.scrollControlled = true;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [name, parts, problemOf, picked] {
            // Made without a parent, so its rows appear later, through `NameFontSheet::event`.
            auto* sheet = new NameFontSheet(name, parts, problemOf);
            QObject::connect(sheet, &NameFontSheet::chosen, sheet, [sheet, picked](const NameChoice& choice) {
                *picked = choice;
                // Closing comes after the choice is stored, because it lets the waiting coroutine
                // go on and read it.
                closeRoute(sheet, true);
            });
            return sheet;
        },
        options, QStringLiteral("name-fonts"));
    const QVariant answer = co_await shown;
    // A sheet dismissed without a tap on a row returns no valid value, which counts as no choice.
    if (!answer.isValid() || !answer.toBool()) {
        co_return std::nullopt;
    }
    const std::optional<NameChoice> choice = *picked;
    co_return choice;
}

// Answers whether the name may be saved with its styles: true if nothing has to be unlocked,
// otherwise the outcome of asking and unlocking. `styling` is a reference and is used only before
// the first wait, so it need not live longer than that.
QCoro::Task<bool> ensureNameStyleOwned(QWidget* context, QString name, const NameStyling& styling) {
    CosmeticsShopService* shop = locator::find<CosmeticsShopService>();
    CosmeticsCatalog* catalog = locator::find<CosmeticsCatalog>();
    // Without a shop nothing can be unlocked, so saving is not held up.
    if (shop == nullptr) {
        co_return true;
    }
    QList<CosmeticItem> items;
    for (const QString& id : styling.toOwn(name)) {
        if (shop->isOwned(id) || catalog == nullptr) {
            continue;
        }
        // An id the catalogue does not know is passed over: it cannot be offered for unlocking,
        // and it does not stop the save.
        if (const std::optional<CosmeticItem> item = catalog->byId(id)) {
            items.append(*item);
        }
    }
    if (items.isEmpty()) {
        co_return true;
    }
    QPointer<QWidget> guard(context);
    const CosmeticPreview preview = [guard](const CosmeticItem& item) -> QWidget* {
        auto* label = new QLabel(
            NameFonts::compose(QStringLiteral("Aa"), NameFonts::byId(item.id), NameFrames::byId(item.id)));
        label->setObjectName(QStringLiteral("name-style-preview"));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(44, 44);
        // In the samples' title style, scaled down to fit its box.
        QFont f = titleMedium(guard ? guard.data() : label);
        const double width = QFontMetricsF(f).horizontalAdvance(label->text());
        if (width > 40) {
            // Shrinks in proportion to a width of 40, which leaves 2 px on either side of the 44
            // px box. A sample 80 px wide at 16 px becomes 8 px. Rounding down keeps it from
            // ending up too wide.
            f.setPixelSize(std::max(1, int(std::floor(f.pixelSize() * 40.0 / width))));
        }
        label->setFont(f);
        return label;
    };
    const QString body = AppLocalizations::of(context).unlockNameToSaveBody(items.size());
    QCoro::Task<bool> asking = confirmUnlockToSave(context, items, preview, body);
    const bool yes = co_await std::move(asking);
    // A refusal and a vanished widget both mean no saving. The unlock needs the widget, so from
    // here on it is reached through the guard and not through `context`.
    if (!yes || !guard) {
        co_return false;
    }
    QCoro::Task<bool> unlocking = unlockCosmetics(guard.data(), items);
    const bool owned = co_await std::move(unlocking);
    co_return owned;
}

}  // namespace zt

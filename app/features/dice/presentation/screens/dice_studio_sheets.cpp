/*
 * Builds the bottom sheets and dialogs of the dice studio: one die's settings, a ready-made set,
 * adding, generating, uploading, renaming and confirming. The functions that ask for a value share
 * one pattern: the controls write an answer into shared storage and close the route, and the
 * waiting coroutine then reads it, so a dismissed sheet yields no value. The die and set sheets
 * return nothing and act through the callbacks in their inputs. The die sheet keeps a working copy
 * of the theme, changes it on a tap, redraws its controls from it and then reports the change.
 */
#include "features/dice/presentation/screens/dice_studio_sheets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/dice/presentation/screens/dice_studio_rows.h"
#include "features/dice/presentation/widgets/dice_color_picker.h"
#include "features/dice/presentation/widgets/dice_labels.h"
#include "features/dice/presentation/widgets/dice_theme_swatch.h"
#include "features/dice/presentation/widgets/dice_tray_parts.h"
#include "features/dice/presentation/widgets/dice_upload_preview.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// `ink` colours the glyph alone, so callers without a glyph pass an invalid QColor(). A `height`
// of 0 leaves the height to the style.
QPushButton* button(const QString& label, const char* kind, std::optional<Glyph> glyph, QColor ink,
                    QWidget* parent, int height = 0) {
    auto* b = new QPushButton(label, parent);
    b->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    b->setCursor(Qt::PointingHandCursor);
    if (glyph) {
        b->setIcon(glyphIcon(*glyph, ink, 18));
    }
    if (height > 0) {
        b->setMinimumHeight(height);
    }
    return b;
}

// A checkable button flips its own checked state on a click, before `clicked` reaches the sheet.
// Whoever handles the click must therefore set the state again from the theme, as `refreshChips`
// does.
QPushButton* chip(const QString& label, bool selected, QWidget* parent) {
    auto* c = button(label, selected ? "tonal" : "outlined", std::nullopt, QColor(), parent);
    c->setCheckable(true);
    c->setChecked(selected);
    return c;
}

// The scrolling column of a sheet: 20 free at the sides and below.
QVBoxLayout* sheetColumn(QWidget* sheet, QWidget*& inner) {
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(sheet);
    scroller->setFrameShape(QFrame::NoFrame);
    // The inner widget takes the width of the viewport, so the contents are fitted to the sheet
    // instead of running out sideways, where no scroll bar would show.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Handed back through the reference, because the widgets put in the column need it as their
    // parent, not the sheet.
    inner = new QWidget(scroller);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(0);
    // The scroll area takes ownership of the inner widget here. The layout is already installed on
    // it, which QScrollArea needs in order to size and show its contents.
    scroller->setWidget(inner);
    outer->addWidget(scroller);
    return column;
}

QString finishText(DiceFinish finish, const AppLocalizations& texts) {
    switch (finish) {
        case DiceFinish::matte:
            return texts.diceFinishMatte();
        case DiceFinish::gloss:
            return texts.diceFinishGloss();
        case DiceFinish::metallic:
            return texts.diceFinishMetallic();
        case DiceFinish::glass:
            return texts.diceFinishGlass();
        case DiceFinish::holographic:
            return texts.diceFinishHolographic();
        case DiceFinish::prismatic:
            return texts.diceFinishPrismatic();
    }
    // Reached by a value that has no case above; the chip would then have an empty label.
    return {};
}

QString glyphText(DiceGlyph glyph, const AppLocalizations& texts) {
    switch (glyph) {
        case DiceGlyph::numerals:
            return texts.diceGlyphNumerals();
        case DiceGlyph::pips:
            return texts.diceGlyphPips();
        case DiceGlyph::runic:
            return texts.diceGlyphRunic();
    }
    return {};
}

// Options for the sheets that can grow tall. The add sheet sets its own, without
// `scrollControlled`.
BottomSheetOptions sheetOptions() {
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.scrollControlled = true;
    return options;
}

// Writes the answer, then closes the sheet: closing settles the sheet's result at once, so the answer
// must be there first. A close that is refused takes it back.
template <typename T>
void answerAndClose(QWidget* sheet, std::optional<T>& answer, T value) {
    answer = std::move(value);
    // A refusal leaves the sheet open, and the value must not stay behind: a later dismissal would
    // otherwise return it as if it had been confirmed.
    if (!closeRoute(sheet, true)) {
        answer.reset();
    }
}

// A bottom sheet named `name` (its route and, with "-sheet", its widget) that answers one value:
// `fill` lays out the sheet's column (margins `margins`, no spacing) and calls `answer` with the value.
template <typename T>
QCoro::Task<std::optional<T>> askInSheet(
    QWidget* context, QString name, QMargins margins, BottomSheetOptions options,
    std::function<void(QWidget* sheet, QVBoxLayout* column, const AppLocalizations& texts,
                       const ZtTokens& tokens, std::function<void(T)> answer)>
        fill) {
    // Shared between this coroutine and the callback held by the sheet's controls, so it stays
    // alive whichever of them ends first.
    auto answer = std::make_shared<std::optional<T>>();
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [context, name, margins, fill, answer] {
            const ZtTokens tokens = zt(context);
            auto* sheet = new QWidget;
            sheet->setObjectName(name + u"-sheet"_s);
            auto* column = new QVBoxLayout(sheet);
            column->setContentsMargins(margins);
            column->setSpacing(0);
            // The callback holds the sheet as a plain pointer. `fill` should hand it just to
            // controls inside the sheet, which die with it.
            fill(sheet, column, AppLocalizations::of(context), tokens,
                 [sheet, answer](T value) { answerAndClose(sheet, *answer, std::move(value)); });
            return sheet;
        },
        options, name);
    // Resumes once the sheet is closed, in whatever way. The QVariant it yields is not read; if no
    // control answered, the optional is still empty and the caller gets nullopt.
    co_await shown;
    std::optional<T> value = *answer;
    co_return value;
}

// A circle of one preset colour.
class InkDot : public QAbstractButton {
public:
    // `current` is fixed for the dot's life; a new choice is shown by making new dots. A click
    // flips the checked state, but painting looks at `current_`, so the ring doesn't move by
    // itself.
    InkDot(QRgb colour, bool current, QWidget* parent)
        : QAbstractButton(parent), colour_(colour), current_(current) {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setObjectName(u"ink-"_s + dice::hexColor(colour));
        setAccessibleName(dice::hexColor(colour));
        setCheckable(true);
        setChecked(current);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor::fromRgb(colour_));
        const qreal width = current_ ? 3 : 1;
        painter.setPen(QPen(current_ ? tokens.colors.primary : tokens.colors.line, width));
        // A pen is drawn half on each side of its path, so the circle is inset by half the width.
        // With the current dot's pen of 3 it spans 1.5 to 30.5 and the ring isn't cut off at the
        // 32 px edge.
        painter.drawEllipse(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
    }

private:
    QRgb colour_;
    bool current_;
};

}  // namespace

const QList<QRgb>& diceInkPresets() {
    // Built on the first call and then shared, so the returned reference stays valid for later
    // callers.
    static const QList<QRgb> presets{0xFFF4F4F4, 0xFF1A1A1A, 0xFFE6B422, 0xFFC8CCD4, 0xFFD62839,
                                     0xFF2F6FDC, 0xFF2E9E5B, 0xFF8E44AD, 0xFFFF6FB1, 0xFF2EC4B6};
    return presets;
}

// ---- DiceInkColorRow ----

DiceInkColorRow::DiceInkColorRow(const DiceThemeSpec& theme,
                                 std::function<void(std::optional<QRgb>)> onChanged, QWidget* parent)
    : QWidget(parent), theme_(theme), onChanged_(std::move(onChanged)) {
    setObjectName(u"dice-ink-row"_s);
    // The layout has to exist before `rebuild`, which adds its box through `layout()`.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// Gives nullopt for "Auto", when the theme has no ink of its own. Otherwise the alpha is forced to
// opaque, so a stored 0x001A1A1A comes back as 0xFF1A1A1A.
std::optional<QRgb> DiceInkColorRow::current() const {
    return theme_.customInk ? std::optional<QRgb>(theme_.pip | 0xFF000000u) : std::nullopt;
}

// This is how the marks move to another choice. Taps just report through `onChanged_`, and the
// owner is expected to come back here with the changed theme.
void DiceInkColorRow::setTheme(const DiceThemeSpec& theme) {
    theme_ = theme;
    rebuild();
}

void DiceInkColorRow::pick(std::optional<QRgb> colour) {
    if (!colour && !theme_.customInk) {
        return;  // "Auto" is already chosen
    }
    if (onChanged_) {
        onChanged_(colour);
    }
}

// Opens the colour dialog and reports the colour taken there. Cancelling reports nothing at all,
// which differs from reporting nullopt: that would switch the ink to "Auto".
QCoro::Task<> DiceInkColorRow::pickCustom() {
    // The row may be destroyed while the dialog is open. After the wait no member may be touched
    // before this pointer has been checked.
    QPointer<DiceInkColorRow> self(this);
    QCoro::Task<std::optional<QColor>> dialog = showDiceInkPicker(this, QColor::fromRgb(theme_.pip));
    const std::optional<QColor> colour = co_await std::move(dialog);
    if (self && colour && self->onChanged_) {
        self->onChanged_(colour->rgb() | 0xFF000000u);
    }
}

void DiceInkColorRow::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    delete findChild<FlowBox*>();
    auto* wrap = new FlowBox(6, 6, this);
    layout()->addWidget(wrap);
    const std::optional<QRgb> ink = current();
    auto* automatic =
        followMadeText(chip(texts.diceInkAuto(), !theme_.customInk, wrap), &AppLocalizations::diceInkAuto);
    automatic->setObjectName(u"ink-auto"_s);
    connect(automatic, &QPushButton::clicked, this, [this] { pick(std::nullopt); });
    wrap->add(automatic);
    // Remembers whether one of the dots matched. A custom ink that matches none, say 0xFF123456,
    // rings no dot and gives the custom button's glyph the primary colour instead.
    bool preset = false;
    for (QRgb colour : diceInkPresets()) {
        // Compared without alpha, so the same colour counts as equal however its top byte is
        // stored.
        const bool isCurrent = ink && (*ink & 0xFFFFFFu) == (colour & 0xFFFFFFu);
        preset = preset || isCurrent;
        auto* dot = new InkDot(colour, isCurrent, wrap);
        // Goes straight to `onChanged_`, past the check in `pick`, so a tap on the dot already
        // chosen is reported too.
        connect(dot, &QAbstractButton::clicked, this, [this, colour] {
            if (onChanged_) {
                onChanged_(colour);
            }
        });
        wrap->add(dot);
    }
    const ZtTokens tokens = zt(this);
    auto* custom = followMadeText(button(texts.diceInkCustom(), "outlined", Glyph::palette,
                                         ink && !preset ? tokens.colors.primary : tokens.colors.ink, wrap),
                                  &AppLocalizations::diceInkCustom);
    custom->setObjectName(u"ink-custom"_s);
    // A click handler can't wait for a coroutine, so the task is detached and runs on after the
    // handler has returned.
    connect(custom, &QPushButton::clicked, this,
            [this] { async::detach(pickCustom(), u"[DiceStudio] ink"_s); });
    wrap->add(custom);
}

// ---- DiceDieSheet ----

DiceDieSheet::DiceDieSheet(DieSheetInputs inputs, DiceAtlasSource atlases, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), theme_(inputs_.theme) {
    // `theme_` is the copy the controls change, while `inputs_.theme` stays as it was when the
    // sheet opened. Code that shows or compares the current look must read `theme_`.
    setObjectName(u"dice-die-sheet"_s);
    // Texts and tokens are looked up at the parent when there is one, and at the sheet itself
    // otherwise.
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    QWidget* inner = nullptr;
    QVBoxLayout* column = sheetColumn(this, inner);

    // A fixed square without a layout, so that the ring can lie over the swatch instead of beside
    // it.
    auto* area = new QWidget(inner);
    area->setFixedSize(140, 140);
    swatch_ = new DiceThemeSwatch(theme_, 20, 140, true, area, std::move(atlases));
    if (inputs_.painting) {
        auto* ring = new ProgressSpinner(44, 3, std::nullopt, area);
        // Centres the ring of 44 in the square of 140: (140 - 44) / 2 = 48. It is created after
        // the swatch and so is stacked above it.
        ring->move(48, 48);
    }
    column->addWidget(area, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(diceLabel(theme_.name, inner, 1.35, QFont::DemiBold));
    column->addSpacing(2);
    // The `this->` is needed, because the label being declared has the same name and hides the
    // method.
    auto* status = diceLabel(this->status(), inner, 0.95, -1, tokens.colors.inkMuted);
    status->setObjectName(u"dice-die-status"_s);
    column->addWidget(status);
    column->addSpacing(16);
    auto* use = button(inputs_.inUse ? texts.diceInUse() : texts.diceUseThese(), "filled", Glyph::casino,
                       tokens.colors.onPrimary, inner, 46);
    use->setObjectName(u"dice-die-use"_s);
    use->setEnabled(!inputs_.inUse);
    // Calls back and leaves the sheet as it is; closing it or marking the dice as in use is left
    // to the callback.
    connect(use, &QPushButton::clicked, this, [this] {
        if (inputs_.onUse) {
            inputs_.onUse();
        }
    });
    column->addWidget(use);

    // Finish, numbers, ink, repainting and renaming are offered for custom themes. Other themes
    // get just the button that hides them.
    if (theme_.custom) {
        column->addSpacing(18);
        column->addWidget(followMadeText(diceLabel(texts.diceStyleFinish(), inner, 1.0, QFont::DemiBold),
                                         &AppLocalizations::diceStyleFinish));
        column->addSpacing(6);
        auto* finishes = new FlowBox(6, 2, inner);
        // The order here must match the `finishes` array in `refreshChips`, which pairs chips and
        // values by index. A value added in one place alone would mark the wrong chip or read past
        // the array.
        for (DiceFinish f : {DiceFinish::matte, DiceFinish::gloss, DiceFinish::metallic, DiceFinish::glass,
                             DiceFinish::holographic, DiceFinish::prismatic}) {
            QPushButton* c = chip(finishText(f, texts), f == theme_.finish, finishes);
            c->setObjectName(u"dice-finish-"_s + wireName(f));
            connect(c, &QPushButton::clicked, this, [this, f] { chooseFinish(f); });
            finishes->add(c);
            finishChips_.append(c);
        }
        column->addWidget(finishes);
        column->addSpacing(10);
        column->addWidget(followMadeText(diceLabel(texts.diceStyleNumbers(), inner, 1.0, QFont::DemiBold),
                                         &AppLocalizations::diceStyleNumbers));
        column->addSpacing(6);
        auto* glyphs = new FlowBox(6, 2, inner);
        // Same order as the `glyphs` array in `refreshChips`, for the same reason as with the
        // finishes.
        for (DiceGlyph g : {DiceGlyph::numerals, DiceGlyph::pips, DiceGlyph::runic}) {
            QPushButton* c = chip(glyphText(g, texts), g == theme_.glyph, glyphs);
            c->setObjectName(u"dice-glyph-"_s + wireName(g));
            connect(c, &QPushButton::clicked, this, [this, g] { chooseGlyph(g); });
            glyphs->add(c);
            glyphChips_.append(c);
        }
        column->addWidget(glyphs);
        column->addSpacing(10);
        column->addWidget(followMadeText(diceLabel(texts.diceStyleInkColor(), inner, 1.0, QFont::DemiBold),
                                         &AppLocalizations::diceStyleInkColor));
        column->addSpacing(6);
        // The ink row doesn't call the outside itself: its choice goes through `chooseInk`, which
        // updates `theme_` first, so swatch and chips stay in step with it.
        ink_ = new DiceInkColorRow(
            theme_, [this](std::optional<QRgb> colour) { chooseInk(colour); }, inner);
        column->addWidget(ink_);
        // Needs both a theme that can be repainted and AI switched on; without either of them the
        // button is left out altogether. While a painting runs the button stays visible but
        // disabled.
        if (theme_.canRepaint() && inputs_.aiOn) {
            column->addSpacing(16);
            auto* repaint = followMadeText(
                button(texts.diceRepaint(inputs_.repaintCost), "outlined", Glyph::refresh,
                       tokens.colors.primary, inner, 44),
                [a = inputs_.repaintCost](const AppLocalizations& t) { return t.diceRepaint(a); });
            repaint->setObjectName(u"dice-die-repaint"_s);
            repaint->setEnabled(!inputs_.painting);
            connect(repaint, &QPushButton::clicked, this, [this] {
                if (inputs_.onRepaint) {
                    inputs_.onRepaint();
                }
            });
            column->addWidget(repaint);
            column->addSpacing(4);
            column->addWidget(
                followMadeText(diceLabel(texts.diceRepaintHint(), inner, 0.85, -1, tokens.colors.inkMuted),
                               &AppLocalizations::diceRepaintHint));
        }
        column->addSpacing(8);
        auto* row = new QHBoxLayout;
        auto* rename =
            followMadeText(button(texts.diceRename(), "text", Glyph::editNote, tokens.colors.primary, inner),
                           &AppLocalizations::diceRename);
        rename->setObjectName(u"dice-die-rename"_s);
        connect(rename, &QPushButton::clicked, this, [this] {
            if (inputs_.onRename) {
                inputs_.onRename();
            }
        });
        row->addWidget(rename);
        row->addStretch(1);
        // A theme that came from a set can be hidden but not deleted; the user's other custom
        // themes get the delete button in the same place.
        if (isDiceSetThemeId(theme_.id)) {
            auto* hide = followMadeText(
                button(texts.diceHide(), "text", Glyph::visibilityOff, tokens.colors.primary, inner),
                &AppLocalizations::diceHide);
            hide->setObjectName(u"dice-die-hide"_s);
            connect(hide, &QPushButton::clicked, this, [this] {
                if (inputs_.onHide) {
                    inputs_.onHide();
                }
            });
            row->addWidget(hide);
        } else {
            auto* remove = followMadeText(
                button(texts.delete_(), "text", Glyph::deleteOutline, tokens.colors.danger, inner),
                &AppLocalizations::delete_);
            remove->setObjectName(u"dice-die-delete"_s);
            paintRole(remove, QPalette::ButtonText, &ThemeColors::danger);
            // Like repainting, deleting waits until a running painting is over.
            remove->setEnabled(!inputs_.painting);
            connect(remove, &QPushButton::clicked, this, [this] {
                if (inputs_.onDelete) {
                    inputs_.onDelete();
                }
            });
            row->addWidget(remove);
        }
        column->addLayout(row);
    } else {
        column->addSpacing(8);
        auto* hide = followMadeText(
            button(texts.diceHide(), "text", Glyph::visibilityOff, tokens.colors.primary, inner),
            &AppLocalizations::diceHide);
        hide->setObjectName(u"dice-die-hide"_s);
        connect(hide, &QPushButton::clicked, this, [this] {
            if (inputs_.onHide) {
                inputs_.onHide();
            }
        });
        column->addWidget(hide, 0, Qt::AlignRight);
    }
    // Takes up spare height, so the controls stay together at the top when the sheet is taller
    // than they are.
    column->addStretch(1);
}

// While the die is being painted, that message replaces the badge; being in use is added behind
// either of them. The constructor reads this once, so the label doesn't follow later changes.
QString DiceDieSheet::status() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    QString line = inputs_.painting ? texts.dicePainting() : diceBadgeText(theme_, texts);
    if (inputs_.inUse) {
        line += u" · "_s + texts.diceInUse();
    }
    return line;
}

// Brings what depends on `theme_` into line with it: chips, swatch and ink row. For a theme that
// isn't custom the chip lists are empty and there is no ink row, so just the swatch is set.
void DiceDieSheet::refreshChips() {
    static constexpr DiceFinish finishes[] = {DiceFinish::matte,       DiceFinish::gloss,
                                              DiceFinish::metallic,    DiceFinish::glass,
                                              DiceFinish::holographic, DiceFinish::prismatic};
    static constexpr DiceGlyph glyphs[] = {DiceGlyph::numerals, DiceGlyph::pips, DiceGlyph::runic};
    for (int i = 0; i < finishChips_.size(); ++i) {
        // Also undoes the flip that Qt made on the tapped chip, so that one chip per group ends up
        // checked.
        finishChips_[i]->setChecked(finishes[i] == theme_.finish);
        finishChips_[i]->setProperty(ZtStyle::kButtonKind,
                                     finishes[i] == theme_.finish ? u"tonal"_s : u"outlined"_s);
        // Setting a dynamic property doesn't repaint a widget, so the chip is asked to redraw in
        // its new kind.
        finishChips_[i]->update();
    }
    for (int i = 0; i < glyphChips_.size(); ++i) {
        glyphChips_[i]->setChecked(glyphs[i] == theme_.glyph);
        glyphChips_[i]->setProperty(ZtStyle::kButtonKind,
                                    glyphs[i] == theme_.glyph ? u"tonal"_s : u"outlined"_s);
        glyphChips_[i]->update();
    }
    // The numbers must be those given to the swatch in the constructor, or it would change its
    // shape or size at the first tap.
    swatch_->setSettings(theme_, 20, 140, true);
    if (ink_) {
        // Makes the row's controls anew from the theme, which moves the ring or the selected
        // "Auto".
        ink_->setTheme(theme_);
    }
}

// Changes the sheet's own copy first and shows it, then reports. The look therefore follows the
// tap at once, without waiting for what the callback does.
void DiceDieSheet::chooseFinish(DiceFinish finish) {
    if (finish == theme_.finish) {
        // Tapping the chosen chip has just unchecked it, so the chips are set again although the
        // theme is the same.
        refreshChips();
        return;  // the chosen chip again sends nothing
    }
    theme_ = theme_.copyWith(std::nullopt, finish);
    refreshChips();
    if (inputs_.onRestyle) {
        // Just the part that changed is passed; nullopt in the other place means that the numbers
        // were not touched.
        inputs_.onRestyle(finish, std::nullopt);
    }
}

// Works as `chooseFinish` does, with the two arguments of `onRestyle` the other way round.
void DiceDieSheet::chooseGlyph(DiceGlyph glyph) {
    if (glyph == theme_.glyph) {
        refreshChips();
        return;
    }
    theme_ = theme_.copyWith(std::nullopt, std::nullopt, glyph);
    refreshChips();
    if (inputs_.onRestyle) {
        inputs_.onRestyle(std::nullopt, glyph);
    }
}

void DiceDieSheet::chooseInk(std::optional<QRgb> colour) {
    // A colour is stored together with the custom-ink flag. For "Auto" no colour is passed and the
    // flag is cleared, which is what makes `DiceInkColorRow::current` return nullopt.
    theme_ = colour ? theme_.copyWith(*colour, std::nullopt, std::nullopt, true)
                    : theme_.copyWith(std::nullopt, std::nullopt, std::nullopt, false);
    refreshChips();
    // There is no check for an unchanged colour here, so the callback must cope with getting the
    // same one twice.
    if (inputs_.onRecolor) {
        inputs_.onRecolor(colour);
    }
}

QCoro::Task<> showDiceDieSheet(QWidget* context, DieSheetInputs inputs, DiceAtlasSource atlases) {
    // Should the context be gone by the time the sheet is built, the parent is null and the
    // constructor falls back on the sheet itself.
    QPointer<QWidget> parent(context);
    // The builder moves the inputs and the atlases out of its captures, so it can make one sheet
    // and must not be run a second time.
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [inputs = std::move(inputs), atlases = std::move(atlases), parent]() mutable {
            return new DiceDieSheet(std::move(inputs), std::move(atlases), parent);
        },
        sheetOptions(), u"dice-die"_s);
    // Ends when the sheet is closed. There is no result to return, since the choices were already
    // reported through the callbacks in the inputs.
    co_await shown;
}

// ---- dialogs ----

QCoro::Task<std::optional<QString>> showDiceRenameDialog(QWidget* context, QString initialName) {
    // Stays empty when the dialog is cancelled or dismissed. Otherwise it holds the text as typed:
    // it isn't trimmed and may be an empty string, which the caller has to tell apart from
    // nullopt.
    auto answer = std::make_shared<std::optional<QString>>();
    async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [context, initialName, answer] {
            const AppLocalizations& texts = AppLocalizations::of(context);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"dice-rename"_s);
            followTitle(dialog, &AppLocalizations::diceRenameTitle);
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(followMadeText(diceLabel(texts.name2(), body, 0.9), &AppLocalizations::name2));
            auto* field = new QLineEdit(initialName, body);
            field->setObjectName(u"dice-rename-field"_s);
            // The field refuses further characters at 32. The same number is written into the
            // counter's text below, so the two must be changed together.
            field->setMaxLength(32);
            column->addWidget(field);
            auto* counter = diceLabel(QString(), body, 0.8);
            counter->setAlignment(Qt::AlignRight);
            auto count = [counter, field] { counter->setText(u"%1/32"_s.arg(field->text().size())); };
            // Run once by hand, because the initial name was set before the connection and
            // `textChanged` won't fire for it.
            count();
            QObject::connect(field, &QLineEdit::textChanged, counter, count);
            column->addWidget(counter);
            dialog->setContent(body);
            // Shared by Enter and the save button, so both close the dialog with the same answer.
            auto submit = [dialog, field, answer] { answerAndClose(dialog, *answer, field->text()); };
            QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
            followMadeText(dialog->addAction(texts.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog); }),
                           &AppLocalizations::cancel);
            followMadeText(dialog->addAction(texts.save(), AppAlertDialog::Action::text, submit),
                           &AppLocalizations::save)
                ->setObjectName(u"dice-rename-save"_s);
            // The dialog isn't visible yet; Qt gives the field the focus once it is shown.
            field->setFocus();
            return dialog;
        },
        true, u"dice-rename"_s);
    co_await shown;
    std::optional<QString> name = *answer;
    co_return name;
}

// Returns true just when the action button was pressed and the dialog did close. Keeping,
// dismissing or a refused close all leave the initial false.
QCoro::Task<bool> showDiceConfirm(QWidget* context, QString title, QString body, QString action,
                                  bool destructive) {
    auto chosen = std::make_shared<bool>(false);
    async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [context, title, body, action, destructive, chosen] {
            const AppLocalizations& texts = AppLocalizations::of(context);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"dice-confirm"_s);
            dialog->setTitle(title);
            dialog->setContent(diceLabel(body, nullptr));
            followMadeText(dialog->addAction(texts.diceThemeKeep(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::diceThemeKeep);
            QPushButton* yes = dialog->addAction(action, AppAlertDialog::Action::text, [dialog, chosen] {
                // Closing settles the answer at once, so it is written first.
                *chosen = true;
                if (!closeRoute(dialog, true)) {
                    *chosen = false;
                }
            });
            yes->setObjectName(u"dice-confirm-yes"_s);
            // The danger colour is the one difference for a destructive action; the buttons and
            // their results are the same.
            if (destructive) {
                followRole(yes, QPalette::ButtonText, zt(context).colors.danger);
            }
            return dialog;
        },
        true, u"dice-confirm"_s);
    co_await shown;
    co_return *chosen;
}

// ---- adding ----

QCoro::Task<std::optional<DiceAddChoice>> showDiceAddSheet(QWidget* context, int generateCost, int uploadCost,
                                                           bool aiEnabled) {
    BottomSheetOptions options;
    options.showDragHandle = true;
    QCoro::Task<std::optional<DiceAddChoice>> asked = askInSheet<DiceAddChoice>(
        context, u"dice-add"_s, QMargins(0, 0, 0, 8), options,
        [generateCost, uploadCost, aiEnabled](QWidget* sheet, QVBoxLayout* column,
                                              const AppLocalizations& texts, const ZtTokens& tokens,
                                              const std::function<void(DiceAddChoice)>& answer) {
            auto* title = followMadeText(diceLabel(texts.diceAddTitle(), sheet, 1.15, QFont::DemiBold),
                                         &AppLocalizations::diceAddTitle);
            title->setContentsMargins(20, 0, 20, 8);
            column->addWidget(title);
            // Captures by reference, which is fine because it is called just within this function.
            // What must outlive it, the answer and the choice, is copied into the click handler.
            auto entry = [&](Glyph glyph, const QString& heading, const QString& subtitle,
                             DiceAddChoice choice, const QString& name) {
                auto* row = new QPushButton(sheet);
                row->setObjectName(name);
                row->setProperty(ZtStyle::kButtonKind, u"text"_s);
                row->setCursor(Qt::PointingHandCursor);
                // A push button takes its size from its own text and icon, not from a layout put
                // inside it. This one has neither, so without a minimum the two lines of text
                // would be squeezed.
                row->setMinimumHeight(64);
                auto* layout = new QHBoxLayout(row);
                layout->setContentsMargins(20, 8, 20, 8);
                layout->setSpacing(16);
                layout->addWidget(new GlyphIcon(glyph, 24, diceTertiary(sheet), row));
                auto* words = new QVBoxLayout;
                words->addWidget(diceLabel(heading, row, 1.0, QFont::DemiBold));
                words->addWidget(diceLabel(subtitle, row, 0.9, -1, tokens.colors.inkMuted));
                layout->addLayout(words, 1);
                for (QWidget* child : row->findChildren<QWidget*>()) {
                    // The icon and labels lie on top of the button. Letting the mouse through
                    // makes a click on them land on the button, so the whole row can be tapped.
                    child->setAttribute(Qt::WA_TransparentForMouseEvents);
                }
                QObject::connect(row, &QPushButton::clicked, row, [answer, choice] { answer(choice); });
                column->addWidget(row);
            };
            // With AI switched off, uploading is the single entry left.
            if (aiEnabled) {
                entry(Glyph::autoAwesome, texts.diceAddGenerate(),
                      texts.diceAddGenerateSubtitle(generateCost), DiceAddChoice::generate,
                      u"dice-add-generate"_s);
            }
            entry(Glyph::imageOutline, texts.diceAddUpload(), texts.diceAddUploadSubtitle(uploadCost),
                  DiceAddChoice::upload, u"dice-add-upload"_s);
        });
    std::optional<DiceAddChoice> choice = co_await std::move(asked);
    co_return choice;
}

// Asks for a description and returns it trimmed. It is never blank: a dismissed sheet gives
// nullopt, and spaces alone can't be submitted.
QCoro::Task<std::optional<QString>> showDiceGenerateSheet(QWidget* context, int cost) {
    QCoro::Task<std::optional<QString>> asked = askInSheet<QString>(
        context, u"dice-generate"_s, QMargins(20, 0, 20, 20), sheetOptions(),
        [cost](QWidget* sheet, QVBoxLayout* column, const AppLocalizations& texts, const ZtTokens& tokens,
               const std::function<void(QString)>& answer) {
            column->addWidget(followMadeText(diceLabel(texts.diceAddGenerate(), sheet, 1.15, QFont::DemiBold),
                                             &AppLocalizations::diceAddGenerate));
            column->addSpacing(6);
            column->addWidget(followMadeText(
                diceLabel(texts.diceThemeStudioBlurb(), sheet, 0.9, -1, tokens.colors.inkMuted),
                &AppLocalizations::diceThemeStudioBlurb));
            column->addSpacing(12);
            column->addWidget(followMadeText(diceLabel(texts.diceThemePromptLabel(), sheet, 0.9),
                                             &AppLocalizations::diceThemePromptLabel));
            auto* field = new QLineEdit(sheet);
            field->setObjectName(u"dice-generate-field"_s);
            followPlaceholder(field, &AppLocalizations::diceThemePromptHint);
            field->setMaxLength(120);
            column->addWidget(field);
            // Can be written out, as the field starts empty; the handler below keeps it up to date
            // after that.
            auto* counter = diceLabel(u"0/120"_s, sheet, 0.8);
            counter->setAlignment(Qt::AlignRight);
            column->addWidget(counter);
            column->addSpacing(4);
            auto* go = followMadeText(
                button(texts.diceThemeGenerateButton(cost), "filled", std::nullopt, QColor(), sheet, 46),
                [a = cost](const AppLocalizations& t) { return t.diceThemeGenerateButton(a); });
            go->setObjectName(u"dice-generate-go"_s);
            // The colours are given as functions of the button, not as fixed values, because the
            // tertiary pair comes from the theme found at the widget and not from the tokens.
            paintRole(go, QPalette::Button, [go](const ZtTokens&) { return diceTertiary(go); });
            paintRole(go, QPalette::ButtonText, [go](const ZtTokens&) { return diceOnTertiary(go); });
            setThemedIcon(
                go, Glyph::casino, [go](const ZtTokens&) { return diceOnTertiary(go); }, 18);
            go->setEnabled(false);
            column->addWidget(go);
            QObject::connect(field, &QLineEdit::textChanged, go, [go, counter](const QString& value) {
                // The button looks at the trimmed text but the counter at the raw one: three
                // spaces show 3/120 and leave the button disabled.
                go->setEnabled(!value.trimmed().isEmpty());
                counter->setText(u"%1/120"_s.arg(value.size()));
            });
            auto submit = [field, answer] {
                const QString trimmed = field->text().trimmed();
                // Checked again here because Enter in the field comes this way too and isn't held
                // back by the disabled button.
                if (!trimmed.isEmpty()) {
                    answer(trimmed);
                }
            };
            QObject::connect(field, &QLineEdit::returnPressed, sheet, submit);
            QObject::connect(go, &QPushButton::clicked, sheet, submit);
            field->setFocus();
        });
    std::optional<QString> prompt = co_await std::move(asked);
    co_return prompt;
}

// Shows the picture on a die and asks for a name. nullopt means that the sheet was dismissed; an
// empty string means "add it, without a name".
QCoro::Task<std::optional<QString>> showDiceUploadPreviewSheet(QWidget* context, QByteArray bytes, int cost,
                                                               DiceAtlasSource atlases) {
    QCoro::Task<std::optional<QString>> asked = askInSheet<QString>(
        context, u"dice-upload"_s, QMargins(20, 0, 20, 20), sheetOptions(),
        [bytes, cost, atlases](QWidget* sheet, QVBoxLayout* column, const AppLocalizations& texts,
                               const ZtTokens& tokens, const std::function<void(QString)>& answer) {
            column->addWidget(
                followMadeText(diceLabel(texts.diceUploadPreviewTitle(), sheet, 1.15, QFont::DemiBold),
                               &AppLocalizations::diceUploadPreviewTitle));
            column->addSpacing(12);
            column->addWidget(new DiceUploadPreview(bytes, 160, sheet, atlases), 0, Qt::AlignHCenter);
            column->addSpacing(12);
            column->addWidget(followMadeText(diceLabel(texts.name2(), sheet, 0.9), &AppLocalizations::name2));
            auto* field = new QLineEdit(sheet);
            field->setObjectName(u"dice-upload-name"_s);
            followPlaceholder(field, &AppLocalizations::diceUploadNameHint);
            field->setMaxLength(32);
            column->addWidget(field);
            column->addWidget(
                followMadeText(diceLabel(texts.diceUploadHint(), sheet, 0.85, -1, tokens.colors.inkMuted),
                               &AppLocalizations::diceUploadHint));
            column->addSpacing(12);
            auto* add = followMadeText(button(texts.diceUploadAdd(cost), "filled", Glyph::addPhoto,
                                              tokens.colors.onPrimary, sheet, 46),
                                       [a = cost](const AppLocalizations& t) { return t.diceUploadAdd(a); });
            add->setObjectName(u"dice-upload-add"_s);
            column->addWidget(add);
            // The text is passed on as typed, neither trimmed nor checked, so the name is optional
            // and the button is enabled from the start.
            QObject::connect(add, &QPushButton::clicked, sheet, [field, answer] { answer(field->text()); });
        });
    std::optional<QString> name = co_await std::move(asked);
    co_return name;
}

// ---- the set sheet ----

DiceSetSheet::DiceSetSheet(SetSheetInputs inputs, DiceAtlasSource atlases, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(u"dice-set-sheet"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    QWidget* inner = nullptr;
    QVBoxLayout* column = sheetColumn(this, inner);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(6);
    pair->addStretch(1);
    // Both swatches take a copy of the atlas source, so it must not be moved into the first.
    // Aligned at the bottom, the 150 and the 104 px swatch stand on one line, and the stretches
    // keep the pair centred.
    pair->addWidget(new DiceThemeSwatch(inputs_.set.theme, 20, 150, true, inner, atlases), 0,
                    Qt::AlignBottom);
    pair->addWidget(new DiceThemeSwatch(inputs_.set.theme, 6, 104, true, inner, atlases), 0, Qt::AlignBottom);
    pair->addStretch(1);
    column->addLayout(pair);
    column->addSpacing(10);
    column->addWidget(diceLabel(inputs_.set.name, inner, 1.35, QFont::DemiBold));
    column->addSpacing(2);
    // The parts are independent: a set that is both owned and in use shows both after the
    // subtitle, each behind its own dot.
    QString status = texts.diceSetSubtitle();
    if (inputs_.set.owned) {
        status += u" · "_s + texts.diceSetOwned();
    }
    if (inputs_.inUse) {
        status += u" · "_s + texts.diceInUse();
    }
    column->addWidget(diceLabel(status, inner, 0.95, -1, tokens.colors.inkMuted));
    column->addSpacing(10);
    column->addWidget(
        followMadeText(diceLabel(texts.diceSetSheetHint(), inner, 0.85, -1, tokens.colors.inkMuted),
                       &AppLocalizations::diceSetSheetHint));
    column->addSpacing(16);
    // Made without text or icon; `refresh` fills them in from the state.
    confirm_ = button(QString(), "filled", std::nullopt, tokens.colors.onPrimary, inner, 46);
    confirm_->setObjectName(u"dice-set-confirm"_s);
    // The spinner lives inside the button: the stretch behind it holds it at the left edge, while
    // the button goes on drawing its own text.
    auto* inside = new QHBoxLayout(confirm_);
    inside->setContentsMargins(16, 0, 16, 0);
    spinner_ = new ProgressSpinner(18, 2, tokens.colors.onPrimary, confirm_);
    spinner_->hide();
    inside->addWidget(spinner_);
    inside->addStretch(1);
    connect(confirm_, &QPushButton::clicked, this,
            [this] { async::detach(confirm(), u"[DiceStudio] set"_s); });
    column->addWidget(confirm_);
    column->addStretch(1);
    // Has to come last, since it uses both `confirm_` and `spinner_`.
    refresh();
}

// Derives the button's text, icon, spinner and enabled state from `inputs_` and `confirming_`.
// Call it after each change of `confirming_`, or the button keeps showing the old state.
void DiceSetSheet::refresh() {
    const ZtTokens tokens = zt(this);
    // Being in use is tested first, since such a set may be owned as well and would otherwise
    // offer to be used again. A price is shown just when neither holds.
    if (inputs_.inUse) {
        followText(confirm_, &AppLocalizations::diceInUse);
    } else if (inputs_.set.owned) {
        followText(confirm_, &AppLocalizations::diceUseThese);
    } else {
        followText(confirm_,
                   [a = inputs_.set.costCredits](const AppLocalizations& t) { return t.diceSetBuy(a); });
    }
    spinner_->setVisible(confirming_);
    // The icon makes way for the spinner while a request runs, so the two are not shown together.
    confirm_->setIcon(confirming_ ? QIcon()
                                  : glyphIcon(inputs_.set.owned ? Glyph::casino : Glyph::cart,
                                              tokens.colors.onPrimary, 18));
    confirm_->setEnabled(!inputs_.inUse && !confirming_);
}

// Runs the take callback once and keeps the button disabled meanwhile. It returns at once if a
// request is under way, the set is in use or there is no callback.
QCoro::Task<> DiceSetSheet::confirm() {
    if (confirming_ || inputs_.inUse || !inputs_.onTake) {
        co_return;
    }
    // The sheet can be closed and destroyed during the wait, so afterwards its members are reached
    // through this pointer alone.
    QPointer<DiceSetSheet> self(this);
    confirming_ = true;
    refresh();
    // Copied into the coroutine's own frame. If the sheet dies during the wait, `inputs_` goes
    // with it, but the callable and what it captured must last until its task has finished.
    std::function<QCoro::Task<bool>()> take = inputs_.onTake;
    try {
        QCoro::Task<bool> taking = take();
        // The returned bool isn't looked at: whatever it says, the button is made ready again
        // below.
        co_await std::move(taking);
    } catch (...) {
        // On a failure the button is released first, so the user can try again, and the exception
        // then goes on to the detached task.
        if (self) {
            self->confirming_ = false;
            self->refresh();
        }
        throw;
    }
    if (self) {
        self->confirming_ = false;
        self->refresh();
    }
}

QCoro::Task<> showDiceSetSheet(QWidget* context, SetSheetInputs inputs, DiceAtlasSource atlases) {
    // Works as in `showDiceDieSheet`: a null parent is allowed, and the builder's captures are
    // moved out, so it serves for one sheet.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [inputs = std::move(inputs), atlases = std::move(atlases), parent]() mutable {
            return new DiceSetSheet(std::move(inputs), std::move(atlases), parent);
        },
        sheetOptions(), u"dice-set"_s);
    // Waits for the sheet to close. Whether the set was taken isn't returned; the caller learns of
    // that in its own `onTake`.
    co_await shown;
}

}  // namespace zt

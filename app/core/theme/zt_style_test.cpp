/*
 * These tests draw widgets through the application style and compare single pixels, or the
 * rectangles the style reports, with the values of the theme in effect. A theme is built from
 * JSON, put in effect for the whole application or for one widget subtree, and the result is read
 * back from a grabbed widget or from an image painted through the style's own draw calls. The
 * application theme is state the tests share, so each test sets its own before it creates widgets.
 * They need a running QApplication whose style is already a ZtStyle.
 */
#include "core/theme/zt_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_test_support.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/menu_glyph.h"

namespace zt {
namespace {

// Starts from the shared test JSON under the given id and replaces only `primary` and `bg`. Two
// themes made here with different primaries can therefore be told apart by the fill of a button.
std::shared_ptr<const ToolkitTheme> theme(const QString& id, const QString& primary) {
    QJsonObject json = testing::themeJson(id);
    QJsonObject colors = json["colors"].toObject();
    colors["primary"] = primary;
    colors["bg"] = "#FAFAFA";
    // `toObject()` returned a copy, so the edited colours take effect only once they are stored
    // back.
    json["colors"] = colors;
    return ThemeEngine::build(ThemeSpec::fromJson(json));
}

// `grab()` paints the widget off screen and also works for one that was never shown. The tests
// index the image in device pixels, so their coordinates equal widget coordinates at a device
// pixel ratio of 1.
QImage render(QWidget& widget) {
    return widget.grab().toImage();
}

// An event filter that counts and never consumes. One instance may watch several widgets, and the
// counts are then sums over all of them.
class Counter : public QObject {
public:
    int polish = 0;
    int styleChange = 0;
    int paletteChange = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Polish:
                ++polish;
                break;
            case QEvent::StyleChange:
                ++styleChange;
                break;
            case QEvent::PaletteChange:
                ++paletteChange;
                break;
            default:
                break;
        }
        // Returning false passes the event on, so the watched widget still reacts to it as usual.
        return false;
    }
};

// The mask character comes from the style's hints, so `displayText()` shows what the style chose:
// six letters in "secret" give six U+2022 bullets.
TEST(ZtStyleTest, PasswordsAreHiddenWithTheBulletOfTheirHints) {
    ThemeScope::setAppTheme(theme("style-app", "#3366CC"));
    QLineEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    edit.setText(QStringLiteral("secret"));
    EXPECT_EQ(edit.displayText(), QString(6, QChar(0x2022)));
}

TEST(ZtStyleTest, ButtonKindsWearTheThemeInEffect) {
    const auto app = theme("style-app", "#3366CC");
    ThemeScope::setAppTheme(app);
    // The later checks mean nothing under another style, so the test stops here if the application
    // runs one.
    ASSERT_NE(qobject_cast<ZtStyle*>(QApplication::style()), nullptr);

    struct Case {
        const char* kind;
        bool filled;
    };
    // The empty kind stands for a button that asks for nothing special, and it is expected to be
    // filled with the primary colour just like "filled". The other two have no fill and show the
    // scaffold background.
    for (const Case c :
         {Case{"", true}, Case{"filled", true}, Case{"outlined", false}, Case{"text", false}}) {
        SCOPED_TRACE(c.kind);
        QPushButton button(QStringLiteral("Go"));
        button.setProperty(ZtStyle::kButtonKind, QString::fromUtf8(c.kind));
        button.resize(140, 52);
        const QImage image = render(button);
        // Half the height of 52 is 26, clear of the rounded corners; 12 pixels in is past the
        // outline and still left of the centred label.
        const QColor inside = image.pixelColor(12, 26);
        EXPECT_EQ(inside, c.filled ? app->scheme.primary : app->scaffoldBackground);
    }
    QPushButton outlined(QStringLiteral("Go"));
    outlined.setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
    outlined.resize(140, 52);
    EXPECT_EQ(render(outlined).pixelColor(1, 26), app->scheme.primary);  // the 1.5 px side
    // An outlined button in the error colour: its own ink colours the side only when it asks.
    QPalette red = outlined.palette();
    red.setColor(QPalette::ButtonText, QColor(0xCC, 0x22, 0x22));
    outlined.setPalette(red);
    EXPECT_EQ(render(outlined).pixelColor(1, 26), app->scheme.primary);
    // The property alone changes the result: the palette is the same as in the check before, where
    // the side kept the primary colour.
    outlined.setProperty(ZtStyle::kSideFromInk, true);
    EXPECT_EQ(render(outlined).pixelColor(1, 26), QColor(0xCC, 0x22, 0x22));

    // Below a chat's own theme the style draws with that theme.
    const auto chat = theme("style-chat", "#CC3366");
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* inChat = new QPushButton(QStringLiteral("Go"));
    layout->addWidget(inChat);
    // The application theme stays in effect elsewhere; only widgets below `screen` get the chat
    // theme. The button is already a child at this point and must still pick it up.
    ThemeScope::install(&screen, chat);
    screen.resize(160, 80);
    // Showing the window polishes the button and runs the layout, so the height used for the
    // sample point below is the final one.
    screen.show();
    EXPECT_EQ(render(*inChat).pixelColor(12, inChat->height() / 2), chat->scheme.primary);
    EXPECT_EQ(inChat->cursor().shape(), Qt::PointingHandCursor);
}

TEST(ZtStyleTest, ScrollBarsAreAThumbOnTheWholeTrack) {
    ThemeScope::setAppTheme(theme("style-scroll", "#3366CC"));
    QScrollBar bar(Qt::Vertical);
    bar.resize(14, 200);
    bar.setRange(0, 300);
    bar.setPageStep(100);  // a quarter of everything is in view
    // The option is filled by hand, and the style is asked about the option, not the bar. Moving
    // the thumb later takes only a new `sliderPosition`; the bar's own value stays at 0.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.pageStep = bar.pageStep();
    option.sliderPosition = 0;
    const QStyle* style = bar.style();
    // Captures `option` by reference, so each call sees the position set just before it.
    const auto rect = [&](QStyle::SubControl sub) {
        return style->subControlRect(QStyle::CC_ScrollBar, &option, sub, &bar);
    };
    EXPECT_TRUE(rect(QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(rect(QStyle::SC_ScrollBarSubLine).isEmpty());
    // The thumb's length is track * page / (range + page): 200 * 100 / (300 + 100) = 50. At
    // position 0 it starts at the very top, as no arrow button takes room there.
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSlider), QRect(0, 0, 14, 50));
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(7, 2), &bar),
              QStyle::SC_ScrollBarSlider)
        << "the top end is the thumb, not an arrow";
    // At the maximum the thumb has moved by the track less its own length, 200 - 50 = 150. The
    // page area above it is then 150 long and nothing is left below.
    option.sliderPosition = 300;
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSlider), QRect(0, 150, 14, 50));
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSubPage), QRect(0, 0, 14, 150));
    EXPECT_TRUE(rect(QStyle::SC_ScrollBarAddPage).isEmpty());
}

// Black and white columns a pixel wide, to see whether a button blurs them.
class Stripes : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int x = 0; x < width(); ++x) {
            // Even columns are black and odd ones white, so any two neighbouring sharp pixels span
            // the full grey range of 255.
            painter.fillRect(QRect(x, 0, 1, height()), x % 2 ? Qt::white : Qt::black);
        }
    }
};

TEST(ZtStyleTest, IconAndOutlinedButtonsCanBlurWhatLiesUnderThem) {
    const auto app = theme("style-blur", "#3366CC");
    ThemeScope::setAppTheme(app);
    // Sigma 0 is the control run: it shows that the stripes come through the same buttons
    // unblurred, so a small spread at sigma 8 is due to the blur.
    for (const double sigma : {0.0, 8.0}) {
        SCOPED_TRACE(sigma);
        // Themes are shared as const, so each run changes a copy and leaves the application theme
        // as it was.
        auto blurring = std::make_shared<ToolkitTheme>(*app);
        // With a transparent background, a low spread cannot come from a fill that simply covers
        // the stripes.
        blurring->iconButton.background = Qt::transparent;
        blurring->iconButton.backdropBlur = sigma;
        blurring->outlinedButton.background = Qt::transparent;
        blurring->outlinedButton.backdropBlur = sigma;
        Stripes window;
        window.resize(200, 60);
        ThemeScope::install(&window, blurring);
        auto* icon = new QToolButton(&window);
        icon->setGeometry(10, 10, 40, 40);
        // The label is a single space, so no glyph adds dark or light pixels to the sampled row.
        auto* outlined = new QPushButton(QStringLiteral(" "), &window);
        outlined->setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
        outlined->setGeometry(80, 10, 100, 40);
        window.show();
        // The window is grabbed, not the buttons, because the stripes are painted by the window
        // and would be absent from a button's own image.
        const QImage shown = window.grab().toImage();
        // The spread of grey levels along a row through each button's middle.
        auto spread = [&shown](int from, int to, int y) {
            int lo = 255;
            int hi = 0;
            for (int x = from; x < to; ++x) {
                lo = std::min(lo, qGray(shown.pixel(x, y)));
                hi = std::max(hi, qGray(shown.pixel(x, y)));
            }
            return hi - lo;
        };
        const bool blurred = sigma > 0;
        // Comparing with `blurred` tests both directions: at sigma 8 the spread must be below 40,
        // at sigma 0 it must be 40 or more. The icon button covers x 10 to 49 and the outlined one
        // 80 to 179, so both samples keep away from the edges.
        EXPECT_EQ(spread(24, 36, 30) < 40, blurred);
        EXPECT_EQ(spread(100, 160, 22) < 40, blurred);
        // Outside the buttons the stripes stay sharp.
        EXPECT_GT(spread(60, 75, 30), 200);
    }
}

TEST(ZtStyleTest, InputsAndChecksFollowTheirState) {
    const auto app = theme("style-input", "#3366CC");
    ThemeScope::setAppTheme(app);
    QStyle* style = QApplication::style();
    // Paints one primitive into a transparent image, with the state passed in directly. Focus or a
    // check mark can so be tested without a shown or active window, and alpha 0 afterwards means
    // that nothing was drawn there.
    auto draw = [&](QStyle::PrimitiveElement element, QStyle::State state, QSize size, const QWidget* w) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOption option;
        option.rect = QRect(QPoint(), size);
        option.state = state;
        style->drawPrimitive(element, &option, &painter, w);
        // The painter must be finished before the image is returned, since it would otherwise
        // still be active on it.
        painter.end();
        return image;
    };
    const QSize field(200, 56);
    QLineEdit edit;
    const QImage idle = draw(QStyle::PE_PanelLineEdit, QStyle::State_Enabled, field, &edit);
    EXPECT_EQ(idle.pixelColor(100, 28), app->input.fill);
    EXPECT_EQ(idle.pixelColor(100, 0), app->input.border);
    const QImage focused =
        draw(QStyle::PE_PanelLineEdit, QStyle::State_Enabled | QStyle::State_HasFocus, field, &edit);
    // Sampled one row further in than the idle border, so the focused border has to reach that
    // second row.
    EXPECT_EQ(focused.pixelColor(100, 1), app->input.focusedBorder);
    // The error flag lives on the widget, not in the option, so the style has to read it from
    // `edit` while drawing.
    edit.setProperty(ZtStyle::kError, true);
    EXPECT_EQ(draw(QStyle::PE_PanelLineEdit, QStyle::State_Enabled, field, &edit).pixelColor(100, 0),
              app->input.errorBorder);
    // A frameless editor (inside a box of its owner's) gets no panel.
    {
        QImage image(field, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionFrame frameless;
        frameless.rect = QRect(QPoint(), field);
        frameless.state = QStyle::State_Enabled;
        // A frame option with line width 0 is how a line edit without a frame presents itself.
        // `edit` still carries the error property here, so the error border has to stay away as
        // well.
        frameless.lineWidth = 0;
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &frameless, &painter, &edit);
        painter.end();
        EXPECT_EQ(image.pixelColor(100, 28).alpha(), 0);
        EXPECT_EQ(image.pixelColor(100, 0).alpha(), 0);
    }
    // So does a frameless combo: its choice starts flush with the box's label, the arrow's place kept
    // at the end for the owner's chevron.
    {
        QComboBox combo;
        QImage image(field, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionComboBox frameless;
        frameless.rect = QRect(QPoint(), field);
        frameless.state = QStyle::State_Enabled;
        frameless.frame = false;
        style->drawComplexControl(QStyle::CC_ComboBox, &frameless, &painter, &combo);
        painter.end();
        // The middle, the top edge, the left edge and the arrow's place: neither panel, border nor
        // arrow may be painted.
        for (const QPoint at : {QPoint(100, 28), QPoint(100, 0), QPoint(0, 28), QPoint(190, 28)}) {
            EXPECT_EQ(image.pixelColor(at).alpha(), 0) << at.x() << "," << at.y();
        }
        const QRect text =
            style->subControlRect(QStyle::CC_ComboBox, &frameless, QStyle::SC_ComboBoxEditField, &combo);
        const QRect arrow =
            style->subControlRect(QStyle::CC_ComboBox, &frameless, QStyle::SC_ComboBoxArrow, &combo);
        EXPECT_EQ(text.left(), 0);
        EXPECT_EQ(arrow.right(), field.width() - 1);
        // `QRect::right()` is the last column inside the rectangle, hence the + 1 here and the - 1
        // above. The text and the arrow's place meet without a gap or an overlap and together fill
        // the width of 200.
        EXPECT_EQ(text.right() + 1, arrow.left());
        frameless.frame = true;  // a combo of its own keeps its button
        QImage framed(field, QImage::Format_ARGB32_Premultiplied);
        framed.fill(Qt::transparent);
        QPainter framedPainter(&framed);
        style->drawComplexControl(QStyle::CC_ComboBox, &frameless, &framedPainter, &combo);
        framedPainter.end();
        EXPECT_GT(framed.pixelColor(100, 28).alpha(), 0);
    }

    // The indicators are drawn with no widget at all. The style must cope with that and is
    // expected to fall back on the application theme.
    const QImage checked =
        draw(QStyle::PE_IndicatorCheckBox, QStyle::State_Enabled | QStyle::State_On, {18, 18}, nullptr);
    EXPECT_EQ(checked.pixelColor(4, 14), app->checkbox.fillSelected);
    const QImage unchecked =
        draw(QStyle::PE_IndicatorCheckBox, QStyle::State_Enabled | QStyle::State_Off, {18, 18}, nullptr);
    EXPECT_EQ(unchecked.pixelColor(9, 9).alpha(), 0);
    const QImage radio =
        draw(QStyle::PE_IndicatorRadioButton, QStyle::State_Enabled | QStyle::State_On, {20, 20}, nullptr);
    EXPECT_EQ(radio.pixelColor(10, 10), app->radio.fillSelected);
}

// Whether any pixel of `image` is `colour` (the full-coverage middle of a glyph's stroke).
bool shows(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // `QColor::rgb()` reports full opacity for any colour, so alpha plays no part in the
            // match. The colour itself must match exactly; antialiased edge pixels do not count.
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

TEST(ZtStyleTest, AButtonsOwnInkAndFillShowOverItsKind) {
    const auto app = theme("style-own", "#3366CC");
    ThemeScope::setAppTheme(app);
    const QColor danger("#C62828");
    // One step off pure white, so a label drawn in plain white would not pass for the button's own
    // ink.
    const QColor onDanger("#FFFFFE");

    struct Case {
        const char* name;
        const char* kind;
        bool ownInk;
        bool ownFill;
        QColor fillAt;  // the colour at the button's left inside
        QColor ink;     // a colour the label shows
    };
    const Case cases[] = {
        {"text button in its own ink", "text", true, false, app->scaffoldBackground, danger},
        {"filled button on its own fill", "filled", true, true, danger, onDanger},
        // A text button has no fill, so a fill of its own is not drawn.
        {"text button keeps no fill", "text", false, true, app->scaffoldBackground, app->scheme.primary},
        {"plain text button", "text", false, false, app->scaffoldBackground, app->scheme.primary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* button = new QPushButton(QStringLiteral("WWW"));
        button->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(c.kind));
        QFont font = button->font();
        // Large letters have strokes wide enough to hold pixels of the pure ink colour, which
        // `shows` needs.
        font.setPixelSize(24);
        button->setFont(font);
        layout->addWidget(button);
        QPalette palette = button->palette();
        if (c.ownInk) {
            // The filled button gets light ink because its fill becomes `danger`; ink in that same
            // colour would vanish on it. `QLatin1String` compares the text of `kind`, not the
            // pointer.
            palette.setColor(QPalette::ButtonText, c.kind == QLatin1String("filled") ? onDanger : danger);
        }
        if (c.ownFill) {
            palette.setColor(QPalette::Button, danger);
        }
        // Roles set on the button's own palette count as its own choice. That is what lets them
        // override the colours of the kind.
        button->setPalette(palette);
        holder.resize(160, 56);
        holder.show();
        const QImage image = render(*button);
        EXPECT_EQ(image.pixelColor(8, image.height() / 2), c.fillAt);
        EXPECT_TRUE(shows(image, c.ink));
    }

    // Colours a parent sets reach its buttons as inherited ones: the kind's ink stays.
    QWidget parent;
    QPalette inherited = parent.palette();
    inherited.setColor(QPalette::ButtonText, danger);
    // The child's palette will hold `danger` too, but only by inheritance. The style therefore
    // cannot go by the colour alone; it has to tell a role set on the button from one handed down.
    parent.setPalette(inherited);
    auto* layout = new QVBoxLayout(&parent);
    auto* child = new QPushButton(QStringLiteral("WWW"));
    child->setProperty(ZtStyle::kButtonKind, QStringLiteral("text"));
    QFont font = child->font();
    font.setPixelSize(24);
    child->setFont(font);
    layout->addWidget(child);
    parent.resize(160, 70);
    parent.show();
    const QImage image = render(*child);
    EXPECT_TRUE(shows(image, app->scheme.primary));
    EXPECT_FALSE(shows(image, danger));
}

// A button's own corner radius, scaled by the theme's radius scale, replaces its kind's.
TEST(ZtStyleTest, AButtonsOwnRadiusShapesItsCorners) {
    const auto app = theme("style-radius", "#3366CC");
    ThemeScope::setAppTheme(app);
    // A theme without tokens counts as scale 1.
    const qreal scale = app->tokens ? app->tokens->radiusScale : 1.0;
    const qreal kind = app->filledButton.radius;
    // If the kind's radius were within 4 pixels of the button's own, the corner checks could not
    // tell the two shapes apart, so the test stops.
    ASSERT_GT(std::abs(kind - 24 * scale), 4);
    QPushButton plain(QStringLiteral("Go"));
    plain.setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    plain.resize(160, 60);
    EXPECT_LE(testing::cornerDifference(render(plain), kind), 24);
    QPushButton own(QStringLiteral("Go"));
    own.setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    // The property holds the designed radius before scaling: 24 under a scale of 1.5, say, is
    // drawn as 36.
    own.setProperty(ZtStyle::kRadius, 24);
    own.resize(160, 60);
    const QImage image = render(own);
    EXPECT_LE(testing::cornerDifference(image, 24 * scale), 24);
    // The same image must also fail to match the kind's radius, which shows that the property
    // replaced it.
    EXPECT_GT(testing::cornerDifference(image, kind), 60);
    // Disabled, it keeps its shape.
    own.setEnabled(false);
    EXPECT_LE(testing::cornerDifference(render(own), 24 * scale), 24);
}

TEST(ZtStyleTest, MenuGlyphsTakeTheIconColourOfTheMenusTheme) {
    ThemeScope::setAppTheme(theme("style-menu", "#3366CC"));
    const QColor red("#D01010");
    const QColor ink("#102030");
    const QColor baked("#10A010");
    struct Case {
        const char* name;
        QColor icon;  // the theme's icon colour (unset: the menu's text colour)
        QColor shown;
    };
    for (const Case& c : {Case{"icon colour", red, red}, Case{"no icon colour: the ink", QColor(), ink}}) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so its icon and text colours can be set without touching the
        // application theme.
        auto owned = std::make_shared<ToolkitTheme>(*theme("style-menu-owner", "#3366CC"));
        owned->icon = c.icon;
        owned->popupMenu.text = ink;
        QWidget owner;
        ThemeScope::install(&owner, owned);
        // A menu is a window of its own, yet it must find the theme installed on its parent
        // widget, not the application's.
        QMenu menu(&owner);
        menu.addAction(menuGlyphIcon(Glyph::check, 24), QStringLiteral("Mark read"));
        // A glyph baked in its own colour keeps it.
        menu.addAction(glyphIcon(Glyph::check, baked, 24), QStringLiteral("Keep"));
        // `popup()` returns at once, where `exec()` would block the test until the menu closed.
        menu.popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        const QImage image = render(menu);
        EXPECT_TRUE(shows(image, c.shown));
        EXPECT_TRUE(shows(image, baked));
        if (c.icon.isValid()) {
            // An icon made by `menuGlyphIcon` can be traced back to its glyph, while one made by
            // `glyphIcon` yields nothing.
            EXPECT_EQ(menuGlyphOf(menu.actions().at(0)->icon())->glyph, Glyph::check);
            EXPECT_FALSE(menuGlyphOf(menu.actions().at(1)->icon()));
        }
        menu.close();
    }
}

TEST(ZtStyleTest, ChangingThemesRepaintsWithoutRepolishing) {
    ThemeScope::setAppTheme(theme("style-before", "#3366CC"));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Go"));
    button->setFocusPolicy(Qt::NoFocus);  // a focused button wears a state layer
    auto* edit = new QLineEdit();
    layout->addWidget(button);
    layout->addWidget(edit);
    window.show();
    // Showing the window brings polish events of its own. They are delivered before the counter is
    // installed, so the counts below belong to the theme change alone.
    QCoreApplication::processEvents();
    Counter counter;
    button->installEventFilter(&counter);
    edit->installEventFilter(&counter);

    const auto after = theme("style-after", "#CC3366");
    ThemeScope::setAppTheme(after);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.polish, 0);
    EXPECT_EQ(counter.styleChange, 0);
    // The counter watches both widgets, so one palette change for each already gives 2; more are
    // allowed.
    EXPECT_GE(counter.paletteChange, 2);
    // The palette events alone do not prove a redraw in the new colours, so the button's fill is
    // compared with the new primary.
    EXPECT_EQ(render(*button).pixelColor(12, button->height() / 2), after->scheme.primary);
}

}  // namespace
}  // namespace zt

// Colours taken from the theme follow it: a palette role and a button's icon are in the new theme's
// colours after the application theme changes and after a chat's theme is installed above them (and
// back when it goes), unless the widget's own code painted the role since; painting a role again
// replaces what it followed, and a style sheet made from the tokens follows (the application theme and
// a chat's theme above it) without feeding on the palette changes it causes itself, unless the widget's
// own code set another sheet since; a colour handed over after it was read from the theme follows the
// token it is (a colour the theme makes from its fields too), and white, black or a colour of no
// token stay.

#include "core/widgets/theme_follow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "core/theme/theme_scope.h"
#include "core/theme/theme_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

QColor inkOf(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}

// The icon's most opaque pixel.
QColor iconInk(const QAbstractButton* button) {
    const QImage image = button->icon().pixmap(20).toImage();
    QColor solid(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > solid.alpha()) {
                solid = image.pixelColor(x, y);
            }
        }
    }
    return solid;
}

class ThemeFollowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeScope::setAppTheme(ThemeEngine::build(ThemeSpec::fromJson(testing::themeJson(u"light"_s))));
        auto* column = new QVBoxLayout(&page_);
        label_ = new QLabel(QStringLiteral("Title"), &page_);
        button_ = new QToolButton(&page_);
        column->addWidget(label_);
        column->addWidget(button_);
        // Qt hands a new application palette down from the windows it shows.
        page_.show();
    }

    QWidget page_;
    QLabel* label_ = nullptr;
    QToolButton* button_ = nullptr;
};

TEST_F(ThemeFollowTest, ARoleAndAnIconFollowTheAppThemeAndAChatThemeAbove) {
    paintRole(label_, QPalette::WindowText, &ThemeColors::inkMuted, 0.5);
    setThemedIcon(button_, Glyph::arrowBack, &ThemeColors::ink, 20);
    const auto faded = [](QColor c) {
        c.setAlphaF(0.5);
        return c;
    };
    const ZtTokens light = zt(&page_);
    EXPECT_EQ(inkOf(label_), faded(light.colors.inkMuted));
    EXPECT_EQ(iconInk(button_).rgb(), light.colors.ink.rgb());
    {
        testing::ScopedDarkAppTheme dark;
        QCoreApplication::processEvents();
        const ZtTokens tokens = zt(&page_);
        ASSERT_NE(tokens.colors.ink, light.colors.ink);
        EXPECT_EQ(inkOf(label_), faded(tokens.colors.inkMuted));
        EXPECT_EQ(iconInk(button_).rgb(), tokens.colors.ink.rgb());
    }
    EXPECT_EQ(inkOf(label_), faded(light.colors.inkMuted)) << "and back";

    // Painted another colour by its own code since: a theme change leaves it so.
    auto* error = new QLabel(&page_);
    paintRole(error, QPalette::WindowText, &ThemeColors::ink);
    QPalette state = error->palette();
    state.setColor(QPalette::WindowText, light.colors.danger);
    error->setPalette(state);
    {
        testing::ScopedDarkAppTheme dark;
        QCoreApplication::processEvents();
        EXPECT_EQ(inkOf(error), light.colors.danger);
    }

    // A chat's own theme over the page, and its removal.
    QJsonObject json = testing::themeJson(u"chat"_s);
    QJsonObject colors = json[u"colors"_s].toObject();
    colors[u"inkMuted"_s] = u"#884400"_s;
    colors[u"ink"_s] = u"#004488"_s;
    json[u"colors"_s] = colors;
    ThemeScope::install(&page_, ThemeEngine::build(ThemeSpec::fromJson(json)));
    EXPECT_EQ(inkOf(label_).rgb(), QColor(u"#884400"_s).rgb());
    EXPECT_EQ(iconInk(button_).rgb(), QColor(u"#004488"_s).rgb());
    ThemeScope::install(&page_, nullptr);
    EXPECT_EQ(inkOf(label_), faded(light.colors.inkMuted));
    EXPECT_EQ(iconInk(button_).rgb(), light.colors.ink.rgb());
}

TEST_F(ThemeFollowTest, PaintingARoleAgainReplacesItAndAStyleSheetFollowsToo) {
    paintRole(label_, QPalette::WindowText, &ThemeColors::inkMuted);
    paintRole(label_, QPalette::WindowText, &ThemeColors::primary);
    int sheets = 0;
    setThemedStyleSheet(button_, [&](const ZtTokens& tokens) {
        ++sheets;
        return u"QToolButton { background: %1; }"_s.arg(tokens.colors.surface.name());
    });
    // A sheet the widget's own code swaps in later (a state) is left to it.
    auto* chip = new QLabel(&page_);
    setThemedStyleSheet(chip,
                        [](const ZtTokens& tokens) { return u"color: %1;"_s.arg(tokens.colors.ink.name()); });
    chip->setStyleSheet(u"color: #123456;"_s);
    // A role painted on a widget that has a style sheet of its own, which a new theme sets again.
    auto* entry = new QPushButton(u"8 hours"_s, &page_);
    entry->setStyleSheet(u"text-align: left; padding-left: 8px; border: none;"_s);
    paintRole(entry, QPalette::ButtonText, &ThemeColors::ink);
    entry->show();
    EXPECT_EQ(sheets, 1);
    {
        testing::ScopedDarkAppTheme dark;
        QCoreApplication::processEvents();
        const ZtTokens tokens = zt(label_);
        EXPECT_EQ(inkOf(label_), tokens.colors.primary) << "the later colour, not the first";
        const int settled = sheets;
        QCoreApplication::processEvents();
        EXPECT_EQ(sheets, settled) << "the palette changes the style sheet itself causes are not new themes";
        EXPECT_TRUE(button_->styleSheet().contains(tokens.colors.surface.name()));
        EXPECT_EQ(chip->styleSheet(), u"color: #123456;"_s);
        EXPECT_EQ(entry->palette().color(QPalette::ButtonText), tokens.colors.ink);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(entry->palette().color(QPalette::ButtonText), zt(&page_).colors.ink) << "and back";
    // A chat's theme installed above the sheet's widget.
    QJsonObject json = testing::themeJson(u"chat"_s);
    QJsonObject colors = json[u"colors"_s].toObject();
    colors[u"surface"_s] = u"#224466"_s;
    json[u"colors"_s] = colors;
    ThemeScope::install(&page_, ThemeEngine::build(ThemeSpec::fromJson(json)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(button_->styleSheet().contains(u"#224466"_s)) << button_->styleSheet().toStdString();
    ThemeScope::install(&page_, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button_->styleSheet().contains(zt(&page_).colors.surface.name()));
}

TEST_F(ThemeFollowTest, AColourTakenFromTheThemeFollowsItsTokenAndOthersStay) {
    const ZtTokens light = zt(&page_);
    QColor faded = light.colors.inkMuted;
    faded.setAlphaF(0.6);
    followRole(label_, QPalette::WindowText, faded);
    auto* art = new QLabel(&page_);
    followRole(art, QPalette::WindowText, QColor(Qt::white));
    auto* own = new QLabel(&page_);
    followRole(own, QPalette::WindowText, QColor(0x12, 0x34, 0x56));
    testing::ScopedDarkAppTheme dark;
    QCoreApplication::processEvents();
    QColor expected = zt(&page_).colors.inkMuted;
    expected.setAlphaF(0.6);
    EXPECT_EQ(inkOf(label_), expected);
    EXPECT_EQ(inkOf(art), QColor(Qt::white)) << "white is the picture's, not the theme's";
    EXPECT_EQ(inkOf(own), QColor(0x12, 0x34, 0x56));
}

TEST_F(ThemeFollowTest, AColourMadeFromTheTokensFollowsAsAFieldDoes) {
    // Colours the theme makes from its fields rather than holds (the overlay of dialogs, the unread
    // mark and its ink, the ink on the warning colour, the scheme's error container), each taken in
    // the theme where it is a colour of its own (not white, not equal to a field) and looked at in
    // the other.
    struct Case {
        const char* name;
        QColor (*of)(const QWidget*);
        bool takenInDark;
    };
    const Case cases[] = {
        {"overlay", [](const QWidget* w) { return zt(w).overlay(); }, false},
        {"notice", [](const QWidget* w) { return zt(w).notice(); }, false},
        {"on notice", [](const QWidget* w) { return zt(w).onNotice(); }, true},
        {"on warning", [](const QWidget* w) { return ThemeScope::of(w)->scheme.onTertiary; }, true},
        {"error container", [](const QWidget* w) { return ThemeScope::of(w)->scheme.errorContainer; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* label = new QLabel(&page_);
        std::optional<testing::ScopedDarkAppTheme> dark;
        if (c.takenInDark) {
            dark.emplace();
            QCoreApplication::processEvents();
        }
        followRole(label, QPalette::Window, c.of(&page_));
        if (c.takenInDark) {
            dark.reset();
        } else {
            dark.emplace();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(label->palette().color(QPalette::Window), c.of(&page_));
    }
}

}  // namespace
}  // namespace zt

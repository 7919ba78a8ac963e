/*
 * Checks how theme files are read: colour texts first, then palettes, then whole specs. Most tests
 * take a fixture object, spoil or add one key, and look at the value or at the failure message
 * that comes back. Messages are compared word for word where the text is part of the contract,
 * otherwise only the fact of a failure counts. The last test covers equality and hashing, which
 * lookups by spec depend on.
 */
#include "core/theme/theme_spec.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/errors/format_exception.h"
#include "core/theme/theme_test_support.h"

namespace zt {
namespace {

using testing::lightColorsJson;
using testing::themeJson;

// Turns a thrown FormatException into its message, so that failures can be compared like values.
// The fixed text at the end stands for a run that threw nothing; an exception of another type
// passes through and fails the test.
QString failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const FormatException& failure) {
        return failure.message();
    }
    return QStringLiteral("<no failure>");
}

TEST(ParseHexColorTest, AcceptsTheFileFormsAndRefusesTheRest) {
    struct Case {
        const char* input;
        quint32 argb;
        const char* failure;  // null: parses
    };
    // The failing rows stop at different checks. "#F00" leaves three characters and fails on
    // length. "0x1234" has six, so it passes the length check, gets "FF" in front and fails at the
    // "x"; that is why its message shows the extended text.
    const Case cases[] = {
        {" #ff0000 ", 0xFFFF0000, nullptr},
        {"80FF0000", 0x80FF0000, nullptr},
        {"#00ff00", 0xFF00FF00, nullptr},
        {"FF#0000FF", 0xFF0000FF, nullptr},  // the first "#" goes wherever it stands
        {"\t#12345678\n", 0x12345678, nullptr},
        {"#F00", 0, "Bad colour \"#F00\""},
        {"", 0, "Bad colour \"\""},
        {" #1234567 ", 0, "Bad colour \" #1234567 \""},  // the message names the untrimmed input
        {"0x1234", 0, "Invalid hexadecimal number \"FF0x1234\""},
        {"-F0000", 0, "Invalid hexadecimal number \"FF-F0000\""},
        {"#GG0000", 0, "Invalid hexadecimal number \"FFGG0000\""},
    };
    for (const Case& c : cases) {
        // Names the input in the output of a failing row, since all rows share the same two
        // checks.
        SCOPED_TRACE(c.input);
        const QString input = QString::fromUtf8(c.input);
        if (c.failure == nullptr) {
            EXPECT_EQ(parseHexColor(input).rgba(), c.argb);
        } else {
            EXPECT_EQ(failureOf([&] { parseHexColor(input); }), QString::fromUtf8(c.failure));
        }
    }
}

TEST(ThemeColorsTest, NamesTheFirstMissingOrNonTextColour) {
    QJsonObject colors = lightColorsJson();
    // A number in place of a text is reported as missing, not as a wrong type.
    colors["bg"] = 12;
    EXPECT_EQ(failureOf([&] { ThemeColors::fromJson(colors); }), u"Theme colour \"bg\" missing");

    colors = lightColorsJson();
    // "navBar" is removed first, yet "line" must be named, because it comes earlier in palette
    // order.
    colors.remove("navBar");
    colors.remove("line");
    EXPECT_EQ(failureOf([&] { ThemeColors::fromJson(colors); }), u"Theme colour \"line\" missing");

    colors = lightColorsJson();
    // The last key on its own shows that the loop reaches the end of the list.
    colors.remove("navBar");
    EXPECT_EQ(failureOf([&] { ThemeColors::fromJson(colors); }), u"Theme colour \"navBar\" missing");

    colors = lightColorsJson();
    // A text that is present but malformed brings up the parser's own message, which does not name
    // the key.
    colors["warning"] = "#F00";
    EXPECT_EQ(failureOf([&] { ThemeColors::fromJson(colors); }), u"Bad colour \"#F00\"");
}

TEST(ThemeColorsTest, NoticeColoursAreOptional) {
    QJsonObject colors = lightColorsJson();
    EXPECT_EQ(ThemeColors::fromJson(colors).notice, std::nullopt);
    colors["notice"] = "#FF4FA3";
    colors["onNotice"] = 7;  // not a string: absent
    const ThemeColors parsed = ThemeColors::fromJson(colors);
    EXPECT_EQ(parsed.notice, QColor::fromRgba(0xFFFF4FA3));
    EXPECT_EQ(parsed.onNotice, std::nullopt);
    // `notice` takes part in equality: it is all that separates these two palettes.
    EXPECT_NE(parsed, ThemeColors::fromJson(lightColorsJson()));
}

TEST(ThemeColorsTest, CopyWithReplacesOnlyTheTextColours) {
    const ThemeColors colors = ThemeColors::fromJson(lightColorsJson());
    ThemeColors::TextColors replaced;
    replaced.ink = QColor::fromRgba(0xFF000000);
    replaced.onSecondary = QColor::fromRgba(0xFF010101);
    const ThemeColors next = colors.copyWith(replaced);
    EXPECT_EQ(next.ink.rgba(), 0xFF000000u);
    EXPECT_EQ(next.onSecondary.rgba(), 0xFF010101u);
    // Putting the two replaced colours back must restore the original, which shows that no other
    // field was touched.
    ThemeColors back = next;
    back.ink = colors.ink;
    back.onSecondary = colors.onSecondary;
    EXPECT_EQ(back, colors);
}

TEST(ThemeSpecTest, ReadsDefaultsAndFileRules) {
    // The smallest file that parses: everything other than "id" and "colors" has a default.
    QJsonObject json{{"id", "plain"}, {"colors", lightColorsJson()}};
    const ThemeSpec plain = ThemeSpec::fromJson(json);
    EXPECT_EQ(plain.name, u"plain");
    EXPECT_EQ(plain.brightness, Brightness::light);
    EXPECT_EQ(plain.brand, ThemeSpec::defaultBrand());
    EXPECT_EQ(plain.price, 0);
    EXPECT_TRUE(plain.isFree());
    EXPECT_EQ(plain.radiusScale, 1.0);
    EXPECT_EQ(plain.font, std::nullopt);

    json["name"] = "Plain";
    json["brightness"] = "Dark";  // only the exact word makes a dark theme
    // The fraction is cut, not rounded: 2 is expected, not 3.
    json["price"] = 2.9;
    json["radiusScale"] = 1.5;
    json["font"] = "Noto Serif";
    json["gradients"] = QJsonObject{{"brand", QJsonArray{"#FF0000"}}};
    const ThemeSpec styled = ThemeSpec::fromJson(json);
    EXPECT_EQ(styled.name, u"Plain");
    EXPECT_EQ(styled.brightness, Brightness::light);
    EXPECT_EQ(styled.price, 2);
    EXPECT_EQ(styled.radiusScale, 1.5);
    EXPECT_EQ(styled.font, u"Noto Serif");
    EXPECT_EQ(styled.brand, ThemeSpec::defaultBrand());  // one stop is not a gradient

    // `json` still carries the changes made above; only the brightness and the stops are replaced.
    // All three stops must survive in file order.
    json["brightness"] = "dark";
    json["gradients"] = QJsonObject{{"brand", QJsonArray{"#FF0000", "#00FF00", "#0000FF"}}};
    const ThemeSpec dark = ThemeSpec::fromJson(json);
    EXPECT_TRUE(dark.isDark());
    EXPECT_EQ(dark.brand, (QList<QColor>{QColor::fromRgba(0xFFFF0000), QColor::fromRgba(0xFF00FF00),
                                         QColor::fromRgba(0xFF0000FF)}));
}

TEST(ThemeSpecTest, AWrongJsonTypeFailsTheFile) {
    // One wrong type for each key. The empty array for "gradients" shows that only an object is
    // accepted there, even when there is nothing inside.
    const std::pair<const char*, QJsonValue> broken[] = {
        {"id", 5},        {"name", 5},           {"colors", "#FFFFFF"}, {"gradients", QJsonArray{}},
        {"price", "100"}, {"radiusScale", true}, {"font", 3},
    };
    for (const auto& [key, value] : broken) {
        SCOPED_TRACE(key);
        // Built afresh on each pass, so that only one key is broken at a time and an earlier fault
        // cannot cause the failure.
        QJsonObject json = themeJson("t");
        json[QString::fromUtf8(key)] = value;
        EXPECT_NE(failureOf([&] { ThemeSpec::fromJson(json); }), u"<no failure>");
    }
    QJsonObject json = themeJson("t");
    // A single colour text is not taken as a list of one stop.
    json["gradients"] = QJsonObject{{"brand", "#FF0000"}};
    EXPECT_NE(failureOf([&] { ThemeSpec::fromJson(json); }), u"<no failure>");
    // The first stop is fine, so the check has to go through the whole array to find the 3.
    json["gradients"] = QJsonObject{{"brand", QJsonArray{"#FF0000", 3}}};
    EXPECT_NE(failureOf([&] { ThemeSpec::fromJson(json); }), u"<no failure>");
    json = themeJson("t");
    // Unlike the optional keys, a missing id is an error and has no default.
    json.remove("id");
    EXPECT_NE(failureOf([&] { ThemeSpec::fromJson(json); }), u"<no failure>");
    json = themeJson("t");
    json["price"] = 1e300;  // no credit count holds it
    EXPECT_NE(failureOf([&] { ThemeSpec::fromJson(json); }), u"<no failure>");
}

TEST(ThemeSpecTest, EqualFilesGiveEqualSpecsAndHashes) {
    // Parsed separately, so equality has to come from the values and not from a shared object.
    const ThemeSpec a = ThemeSpec::fromJson(themeJson("same"));
    const ThemeSpec b = ThemeSpec::fromJson(themeJson("same"));
    EXPECT_EQ(a, b);
    // Equal specs must hash alike or a hash lookup would miss. The unequal ones below are not
    // compared by hash, since collisions are allowed.
    EXPECT_EQ(qHash(a), qHash(b));
    ThemeSpec priced = b;
    priced.price = 100;
    EXPECT_NE(a, priced);
    ThemeColors recoloured = a.colors;
    recoloured.ink = QColor::fromRgba(0xFF000000);
    // Only the palette differs between the two, so this also shows that equality looks into the
    // colours.
    EXPECT_NE(a.copyWith(recoloured), a);
    EXPECT_EQ(a.copyWith(recoloured).colors, recoloured);
}

}  // namespace
}  // namespace zt

/*
 * Exercises the loader at two levels: parse on its own, with a table of single lines and one mixed
 * file, and then DotEnv with its loading, reading and failure rules. The DotEnv tests build their
 * own objects, so nothing loaded in one test is seen by another. The process-wide loader is only
 * compared by address and never filled here.
 */
#include "libs/dotenv/dotenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zt::dotenv {
namespace {

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores, as GoogleTest requires.
struct LineCase {
    const char* name;
    const char* line;
    std::optional<QString> value;  // nothing: the line is skipped with a warning
};

class DotenvLine : public ::testing::TestWithParam<LineCase> {};

// A line that should parse must also give no warning, and a line that should be skipped must leave
// no value behind.
TEST_P(DotenvLine, ParsesOneLine) {
    const LineCase& c = GetParam();
    const Parsed parsed = parse(QString::fromUtf8(c.line));
    if (c.value) {
        // Checked ahead of the value because value() returns an empty string for a missing key,
        // which would pass for the cases that expect an empty one.
        ASSERT_TRUE(parsed.values.contains(QStringLiteral("KEY"))) << c.line;
        EXPECT_EQ(parsed.values.value(QStringLiteral("KEY")), *c.value) << c.line;
        EXPECT_TRUE(parsed.warnings.isEmpty()) << c.line;
    } else {
        EXPECT_TRUE(parsed.values.isEmpty()) << c.line;
        // An ASSERT, since front() on an empty list is not allowed.
        ASSERT_EQ(parsed.warnings.size(), 1) << c.line;
        EXPECT_EQ(parsed.warnings.front().line, 1);
    }
}

// Cases with backslashes mostly use raw string literals, so the parser receives them exactly as a
// file would hold them. In "C:\dir" the pair \d is no known escape and both characters stay.
// "export KEY" loses its prefix first and then fails for want of an equals sign, while "MY KEY"
// fails on the blank inside the key. An expected QString() matches any empty value, because Qt
// compares null and empty strings as equal.
INSTANTIATE_TEST_SUITE_P(
    Lines, DotenvLine,
    ::testing::Values(
        LineCase{"plain", "KEY=value", QStringLiteral("value")},
        LineCase{"blanks_trimmed", "  KEY =  value with spaces  ", QStringLiteral("value with spaces")},
        LineCase{"blank_value", "KEY=", QString()},
        LineCase{"blank_value_with_comment", "KEY= # nothing", QString()},
        LineCase{"export_prefix", "export KEY=value", QStringLiteral("value")},
        LineCase{"export_with_tab", "export\tKEY=value", QStringLiteral("value")},
        LineCase{"trailing_comment", "KEY=value # note", QStringLiteral("value")},
        LineCase{"hash_right_after_equals", "KEY=#x", QStringLiteral("#x")},
        LineCase{"hash_inside_value", "KEY=https://host/#frag", QStringLiteral("https://host/#frag")},
        LineCase{"equals_in_value", "KEY=a=b=c", QStringLiteral("a=b=c")},
        LineCase{"dollar_not_expanded", "KEY=$HOME", QStringLiteral("$HOME")},
        LineCase{"double_quoted", "KEY=\"a b # c\"", QStringLiteral("a b # c")},
        LineCase{"double_quoted_escapes", R"(KEY="line1\nline2\t\"q\"\\")",
                 QStringLiteral("line1\nline2\t\"q\"\\")},
        LineCase{"double_quoted_unknown_escape", R"(KEY="C:\dir")", QStringLiteral("C:\\dir")},
        LineCase{"double_quoted_then_comment", "KEY=\"v\"   # note", QStringLiteral("v")},
        LineCase{"double_quoted_empty", "KEY=\"\"", QString()},
        LineCase{"single_quoted_literal", R"(KEY='a\nb "c"')", QStringLiteral("a\\nb \"c\"")},
        LineCase{"single_quoted_then_comment", "KEY='v' #c", QStringLiteral("v")},
        LineCase{"windows_line_end", "KEY=value\r", QStringLiteral("value")},
        LineCase{"unicode", "KEY=Grüße ✓", QStringLiteral("Grüße ✓")},
        LineCase{"no_equals", "KEY value", std::nullopt},
        LineCase{"export_without_assignment", "export KEY", std::nullopt},
        LineCase{"empty_key", "=value", std::nullopt},
        LineCase{"key_starts_with_digit", "1KEY=value", std::nullopt},
        LineCase{"key_with_space", "MY KEY=value", std::nullopt},
        LineCase{"unterminated_double", "KEY=\"open", std::nullopt},
        LineCase{"unterminated_single", "KEY='open", std::nullopt},
        LineCase{"text_after_double_quote", "KEY=\"a\"b", std::nullopt},
        LineCase{"text_after_single_quote", "KEY='a' b", std::nullopt}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(Dotenv, WholeFileKeepsGoodLinesAndReportsBadOnesByLine) {
    const Parsed parsed =
        parse(QStringLiteral("\xFEFF# service addresses\r\n"
                             "\r\n"
                             "CHAT_API_URL=https://chat.example\r\n"
                             "this line is garbage\r\n"
                             "SENTRY_DSN=\r\n"
                             "  # indented comment\n"
                             "ENVIRONMENT=staging\n"
                             "ENVIRONMENT=production\n"
                             "SECRET=\"unterminated\n"));
    EXPECT_EQ(parsed.values.size(), 3);
    EXPECT_EQ(parsed.values.value(QStringLiteral("CHAT_API_URL")), QStringLiteral("https://chat.example"));
    EXPECT_EQ(parsed.values.value(QStringLiteral("SENTRY_DSN")), QString());
    EXPECT_EQ(parsed.values.value(QStringLiteral("ENVIRONMENT")), QStringLiteral("production"));
    // Stops the test when the count is off, as the at() calls below need three entries.
    ASSERT_EQ(parsed.warnings.size(), 3);
    EXPECT_EQ(parsed.warnings.at(0).line, 4);
    EXPECT_EQ(parsed.warnings.at(1).line, 8);
    EXPECT_TRUE(parsed.warnings.at(1).message.contains(QStringLiteral("ENVIRONMENT")));
    EXPECT_EQ(parsed.warnings.at(2).line, 9);
    for (const Warning& warning : parsed.warnings) {
        EXPECT_FALSE(warning.message.contains(QStringLiteral("unterminated\""))) << "values never reported";
        EXPECT_FALSE(warning.message.contains(QStringLiteral("garbage")));
    }
}

// Walks one loader through its states: not loaded, loaded but empty, and cleared. Both get
// overloads and contains must throw in the first state.
TEST(Dotenv, ReadingBeforeLoadingIsAnError) {
    DotEnv env;
    EXPECT_FALSE(env.isLoaded());
    EXPECT_THROW(env.get(QStringLiteral("A")), NotInitializedError);
    EXPECT_THROW(env.get(QStringLiteral("A"), QStringLiteral("x")), NotInitializedError);
    EXPECT_THROW(env.contains(QStringLiteral("A")), NotInitializedError);

    env.loadFromString(QString());
    EXPECT_TRUE(env.isLoaded()) << "an empty file is still a loaded file";
    EXPECT_EQ(env.get(QStringLiteral("A")), std::nullopt);

    // clear also resets the loaded flag, so reading throws again and does not just report the key
    // as absent.
    env.clear();
    EXPECT_THROW(env.get(QStringLiteral("A")), NotInitializedError);
}

TEST(Dotenv, GetWithFallbackAndReplacementOnReload) {
    DotEnv env;
    env.loadFromString(QStringLiteral("A=1\nEMPTY=\n"));
    EXPECT_EQ(env.get(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(env.get(QStringLiteral("MISSING"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(env.get(QStringLiteral("EMPTY"), QStringLiteral("dflt")), QString()) << "empty is not absent";
    EXPECT_TRUE(env.contains(QStringLiteral("EMPTY")));
    EXPECT_FALSE(env.contains(QStringLiteral("MISSING")));

    // The second line has no equals sign, so this load gives one value and one warning, and the
    // warning list is replaced along with the values.
    env.loadFromString(QStringLiteral("B=2\nbroken\n"));
    EXPECT_FALSE(env.contains(QStringLiteral("A"))) << "a load replaces what was loaded before";
    EXPECT_EQ(env.get(QStringLiteral("B")), QStringLiteral("2"));
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(env.warnings(), (QList<Warning>{{2, QStringLiteral("not a KEY=VALUE line")}}));
}

TEST(Dotenv, LoadsFilesAndFailsCleanlyOnUnreadableOnes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral(".env.prod"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("export WEBSOCKET_URL='wss://socket.example/ws'\nENVIRONMENT=test # here\n");
    // Closing flushes the buffered text; load opens the file by its path and would otherwise
    // possibly find it incomplete.
    file.close();

    DotEnv env;
    env.load(path);
    EXPECT_EQ(env.get(QStringLiteral("WEBSOCKET_URL")), QStringLiteral("wss://socket.example/ws"));
    EXPECT_EQ(env.get(QStringLiteral("ENVIRONMENT")), QStringLiteral("test"));

    // The two paths fail at different points in load: the missing file when it is opened, the
    // folder at the check before that.
    for (const QString& bad : {dir.filePath(QStringLiteral("missing.env")), dir.path()}) {
        try {
            env.load(bad);
            // Reached only when load did not throw; FAIL also leaves the test at once.
            FAIL() << "expected LoadError for " << bad.toStdString();
        } catch (const LoadError& error) {
            EXPECT_EQ(error.path(), bad);
        }
        EXPECT_EQ(env.get(QStringLiteral("ENVIRONMENT")), QStringLiteral("test"))
            << "a failed load keeps what was loaded";
    }

    // With no earlier load to fall back on, a failure must leave the loader unloaded, not loaded
    // and empty.
    DotEnv fresh;
    EXPECT_THROW(fresh.load(dir.filePath(QStringLiteral("missing.env"))), LoadError);
    EXPECT_FALSE(fresh.isLoaded());
}

// What start-up loads is visible elsewhere only if each call returns the same object.
TEST(Dotenv, GlobalLoaderIsOneObject) {
    EXPECT_EQ(&env(), &env());
}

}  // namespace
}  // namespace zt::dotenv

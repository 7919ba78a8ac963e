/*
 * Checks that key() and idFromKey() undo each other and that an id cannot shape the key outside
 * its own part. The first test compares exact spellings in both directions, the second looks for
 * collisions between similar ids, and the third feeds in keys that key() would not have written.
 */
#include "libs/prefs/keys.h"

#include <gtest/gtest.h>

#include <QSet>

namespace zt::prefs {
namespace {

struct KeyCase {
    QString id;
    QString expected;
};

TEST(PrefsKeys, EncodesEverythingButLettersDigitsAndDash) {
    const QList<KeyCase> cases = {
        {QStringLiteral("3f2c8a4e-91b0-4c4e-a0f1-0c7d2a1b9e55"),
         QStringLiteral("p.3f2c8a4e-91b0-4c4e-a0f1-0c7d2a1b9e55")},
        {QStringLiteral("user42"), QStringLiteral("p.user42")},
        {QString(), QStringLiteral("p.")},
        {QStringLiteral("x.synced"), QStringLiteral("p.x%2Esynced")},
        {QStringLiteral("a_b"), QStringLiteral("p.a%5Fb")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("p.%2E%2E%2F%2E%2E%2Fetc%2Fpasswd")},
        {QStringLiteral("C:\\x"), QStringLiteral("p.C%3A%5Cx")},
        {QStringLiteral("100%"), QStringLiteral("p.100%25")},
        {QStringLiteral("a b\n~"), QStringLiteral("p.a%20b%0A%7E")},
        {QStringLiteral("ü"), QStringLiteral("p.%C3%BC")},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(key(u"p.", c.id), c.expected) << c.id.toStdString();
        // The way back is tested from the expected text, not from what key() returned, so a
        // mistake in one direction cannot hide one in the other.
        EXPECT_EQ(idFromKey(u"p.", c.expected), c.id) << c.expected.toStdString();
    }
}

TEST(PrefsKeys, IdsCannotReachIntoOtherKeys) {
    // Ids that, concatenated naively, would collide with each other or with a neighbouring key family.
    const QStringList ids = {QStringLiteral("u1"),          QStringLiteral("u1.synced"),
                             QStringLiteral("u1%2Esynced"), QStringLiteral("u1_extra"),
                             QStringLiteral("u1%5Fextra"),  QStringLiteral("U1"),
                             QStringLiteral("u1/"),         QStringLiteral("u1\\")};
    QSet<QString> keys;
    for (const QString& id : ids) {
        const QString made = key(u"app_locale.", id);
        // The prefix "app_locale." is 11 characters long and has both separators itself, so just
        // the part after it is examined.
        EXPECT_FALSE(made.mid(11).contains(u'.')) << made.toStdString();
        EXPECT_FALSE(made.mid(11).contains(u'_')) << made.toStdString();
        keys.insert(made);
    }
    // Eight ids must give eight keys. "u1.synced" becomes "u1%2Esynced", while the id
    // "u1%2Esynced" becomes "u1%252Esynced", because the percent sign is encoded as well.
    EXPECT_EQ(keys.size(), ids.size());
    EXPECT_FALSE(keys.contains(QStringLiteral("app_locale.u1.synced")));
}

TEST(PrefsKeys, IdFromKeyRejectsForeignKeys) {
    EXPECT_EQ(idFromKey(u"outbox_", QStringLiteral("inbox_u1")), std::nullopt);
    EXPECT_EQ(idFromKey(u"outbox_", QStringLiteral("outbox_a.b")), std::nullopt) << "bare separator";
    EXPECT_EQ(idFromKey(u"outbox_", QStringLiteral("outbox_a%2eb")), std::nullopt) << "non-canonical hex";
    EXPECT_EQ(idFromKey(u"outbox_", QStringLiteral("outbox_%zz")), std::nullopt);
    // The byte FF decodes to the replacement character, which encodes as "%EF%BF%BD" and so
    // differs from the input.
    EXPECT_EQ(idFromKey(u"outbox_", QStringLiteral("outbox_%FF")), std::nullopt) << "not UTF-8";
    EXPECT_EQ(idFromKey(u"outbox_", QStringLiteral("outbox_ü")), std::nullopt);
    // An empty rest is a valid, empty id, not a missing one.
    EXPECT_EQ(idFromKey(u"outbox_", QStringLiteral("outbox_")), QString());
}

}  // namespace
}  // namespace zt::prefs

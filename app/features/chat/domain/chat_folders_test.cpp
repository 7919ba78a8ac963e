/*
 * Tests the folder sets and their edits. Small sets built with the helpers are passed through one
 * edit at a time, and the result is compared as a whole, by folder order or by item ids. The
 * reading test feeds in JSON that breaks the rules on ids and checks what is left. Names are
 * tested separately, because their limit counts graphemes and not code units.
 */
#include "features/chat/domain/chat_folders.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "features/chat/domain/json_values.h"

namespace zt {
namespace {

// The default version is not 0, so an edit that lost the version would show up in comparisons.
ChatFolderSet setOf(std::initializer_list<ChatFolder> folders, qint64 version = 7) {
    return ChatFolderSet{QList<ChatFolder>(folders), version};
}

// The name is the id in capitals, which keeps the two fields apart in comparisons.
ChatFolder folder(const char* id, QStringList ids = {}) {
    return ChatFolder{QString::fromUtf8(id), QString::fromUtf8(id).toUpper(), ids};
}

// Reduces a set to its folder ids, for tests in which only the order matters.
QStringList order(const ChatFolderSet& set) {
    QStringList ids;
    for (const ChatFolder& f : set.folders) {
        ids.append(f.id);
    }
    return ids;
}

TEST(ChatFolders, ReadingKeepsTheInvariants) {
    // The second f1 and the folder without an id are dropped together with their items. The first
    // f1 loses its repeated "a" and the number 3, and f2 loses "b", which f1 already holds.
    const QJsonObject json = QJsonDocument::fromJson(R"({"folders":[
        {"id":"f1","name":"One","chat_ids":["a","b","a",3]},
        {"id":"f1","name":"Again","chat_ids":["c"]},
        {"id":"","name":"Nameless","chat_ids":["d"]},
        {"id":"f2","chat_ids":["b","e"]},
        "not a folder"
    ],"updated_at":"12"})")
                                 .object();
    const ChatFolderSet set = ChatFolderSet::fromJson(json);
    ASSERT_EQ(order(set), QStringList({"f1", "f2"}));
    EXPECT_EQ(set.folders[0].chatIds, QStringList({"a", "b"}));
    EXPECT_EQ(set.folders[1].chatIds, QStringList({"e"}));
    EXPECT_EQ(set.folders[1].name, QString());
    // The version was given as the text "12", which is not taken as a number.
    EXPECT_EQ(set.updatedAt, 0);
    // A set that has been read already keeps the rules, so writing and reading it again changes
    // nothing.
    EXPECT_EQ(ChatFolderSet::fromJson(set.toJson()), set);

    // The same code serves folders of characters; only the key of the id list differs.
    const QJsonObject characters{
        {"folders", QJsonArray{QJsonObject{{"id", "f"}, {"character_ids", QJsonArray{"c1"}}}}}};
    EXPECT_EQ(ChatFolderSet::fromJson(characters, QStringLiteral("character_ids")).folders[0].chatIds,
              QStringList({"c1"}));

    // Wrong types for an id or for the list of ids throw, unlike the stray entries above, which
    // are skipped.
    EXPECT_THROW(ChatFolderSet::fromJson(QJsonObject{{"folders", QJsonArray{QJsonObject{{"id", 4}}}}}),
                 JsonTypeError);
    EXPECT_THROW(ChatFolderSet::fromJson(
                     QJsonObject{{"folders", QJsonArray{QJsonObject{{"id", "f"}, {"chat_ids", "a"}}}}}),
                 JsonTypeError);
    // The version takes part in equality, so the comparisons below also prove that it was kept.
    EXPECT_NE(set, set.withVersion(99));
}

TEST(ChatFolders, CreateAndRename) {
    const ChatFolderSet base = setOf({folder("f1")});
    EXPECT_EQ(ChatFolderEdits::create(QStringLiteral("f1"), QStringLiteral("dup"))(base), base);
    const ChatFolderSet created =
        ChatFolderEdits::create(QStringLiteral("f2"), QStringLiteral(" New\tfolder "))(base);
    EXPECT_EQ(created.folders.last().name, QStringLiteral("New folder"));
    EXPECT_EQ(created.updatedAt, 7);

    // Filled directly rather than through create, up to the exact limit, so one more folder must
    // be refused.
    ChatFolderSet full;
    for (int i = 0; i < ChatFolderEdits::kMaxFolders; ++i) {
        full.folders.append(ChatFolder{QString::number(i), QString(), {}});
    }
    EXPECT_EQ(ChatFolderEdits::create(QStringLiteral("x"), QStringLiteral("x"))(full), full);
    EXPECT_EQ(ChatFolderEdits::rename(QStringLiteral("nope"), QStringLiteral("x"))(base), base);
    // Renaming to blanks is accepted and leaves the name empty.
    EXPECT_EQ(ChatFolderEdits::rename(QStringLiteral("f1"), QStringLiteral("  "))(base).folders[0].name,
              QString());
}

TEST(ChatFolders, CleanNameCountsGraphemes) {
    EXPECT_EQ(ChatFolderEdits::cleanName(QStringLiteral("a\tb\ncd  e")), QStringLiteral("a b cd e"));
    EXPECT_EQ(ChatFolderEdits::cleanName(QStringLiteral("    ")), QString());
    // U+0007 and U+0085 come from the two separate ranges of control characters.
    EXPECT_EQ(ChatFolderEdits::cleanName(QString::fromUtf8("a\u0007b\u0085c")), QStringLiteral("a b c"));
    QString fifty;
    for (int i = 0; i < 50; ++i) {
        // Three emoji of two code units and two joiners of one make eight, so a cut that counted
        // code units or code points would split a family.
        fifty += QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one grapheme each
    }
    const QString cut = ChatFolderEdits::cleanName(fifty);
    EXPECT_EQ(cut, fifty.left(cut.size()));
    EXPECT_EQ(cut.size(), 40 * 8);  // 40 families of eight code units, none split
    EXPECT_EQ(ChatFolderEdits::cleanName(QString(39, QLatin1Char('a')) + QStringLiteral(" bcd")),
              QString(39, QLatin1Char('a')));  // cut at 40, then trimmed again
}

TEST(ChatFolders, MovesAndMembership) {
    const ChatFolderSet three = setOf({folder("a", {"x"}), folder("b", {"y"}), folder("c")});
    // Folder a is taken out before it is put back, so gap 3 becomes index 2. For c below, gap 0
    // lies before its old place and needs no shift.
    EXPECT_EQ(order(ChatFolderEdits::moveToGap(QStringLiteral("a"), 3)(three)), QStringList({"b", "c", "a"}));
    EXPECT_EQ(order(ChatFolderEdits::moveToGap(QStringLiteral("a"), 1)(three)), QStringList({"a", "b", "c"}));
    EXPECT_EQ(order(ChatFolderEdits::moveToGap(QStringLiteral("c"), 0)(three)), QStringList({"c", "a", "b"}));
    // Indexes outside the list are clamped to its ends.
    EXPECT_EQ(order(ChatFolderEdits::move(QStringLiteral("c"), -4)(three)), QStringList({"c", "a", "b"}));
    EXPECT_EQ(order(ChatFolderEdits::move(QStringLiteral("a"), 99)(three)), QStringList({"b", "c", "a"}));

    // "x" must also stay in folder a: a missing target changes nothing at all.
    EXPECT_EQ(ChatFolderEdits::addChats(QStringLiteral("zz"), {QStringLiteral("x")})(three), three);
    const ChatFolderSet moved =
        ChatFolderEdits::addChats(QStringLiteral("c"), {QStringLiteral("x"), QStringLiteral("n")})(three);
    // "x" has left folder a, while "n", which was in no folder before, is simply added to c.
    EXPECT_TRUE(moved.folders[0].chatIds.isEmpty());
    EXPECT_EQ(moved.folders[2].chatIds, QStringList({"x", "n"}));
    EXPECT_EQ(moved.folderOf(QStringLiteral("x"))->id, QStringLiteral("c"));
    EXPECT_EQ(moved.filed(), QSet<QString>({"x", "n", "y"}));

    const ChatFolderSet removed = ChatFolderEdits::removeChat(QStringLiteral("y"))(three);
    // Folder b stays although its only item is gone.
    EXPECT_EQ(removed.folders.size(), 3);
    EXPECT_FALSE(removed.folderOf(QStringLiteral("y")));
    EXPECT_EQ(order(ChatFolderEdits::delete_(QStringLiteral("b"))(three)), QStringList({"a", "c"}));

    // An empty set of ids empties the folders but removes none of them.
    const ChatFolderSet pruned = three.prunedTo({});
    EXPECT_EQ(pruned.folders.size(), 3);
    EXPECT_TRUE(pruned.filed().isEmpty());
}

}  // namespace
}  // namespace zt

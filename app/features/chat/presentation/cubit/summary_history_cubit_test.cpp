// The summary history holder over an in-memory store: newest first, deleting the last entry ends
// empty, clearing keeps nothing, and failures carry their texts; nothing is published after close.

#include "features/chat/presentation/cubit/summary_history_cubit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors/app_exception.h"
#include "core/services/testing/held_gate.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// A SummaryStore over a plain list with two switches for the tests: failing makes the history
// reads and deletions throw, and gate can hold a read in the middle. The calls for the latest
// summary do nothing here.
class MemorySummaryStore : public SummaryStore {
public:
    QCoro::Task<std::optional<SummaryRecord>> latest(QString) override { co_return std::nullopt; }
    QCoro::Task<void> saveLatest(SummaryRecord) override { co_return; }
    QCoro::Task<void> addToHistory(SummaryHistoryRecord record) override {
        // Ids count up from 1 in the order of adding and replace whatever id the caller passed;
        // the tests name entries by that order.
        record.id = ++lastId;
        entries.append(record);
        co_return;
    }
    QCoro::Task<QList<SummaryHistoryRecord>> history(QString chatId) override {
        // The gate comes before the failure check and the read, so a held load sees the entries
        // and the flag as they are at its release.
        co_await gate.pass();
        failIfAsked();
        QList<SummaryHistoryRecord> found;
        for (const auto& r : entries) {
            if (r.chatId == chatId) {
                found.append(r);
            }
        }
        // The order follows the time, not the adding: entries added at 10 and then 30 come back as
        // 30, 10.
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.generatedAtMs > b.generatedAtMs; });
        co_return found;
    }
    QCoro::Task<void> deleteHistory(QString chatId) override {
        failIfAsked();
        entries.removeIf([&](const SummaryHistoryRecord& r) { return r.chatId == chatId; });
        co_return;
    }
    QCoro::Task<void> deleteHistoryEntry(qint64 id) override {
        failIfAsked();
        entries.removeIf([&](const SummaryHistoryRecord& r) { return r.id == id; });
        co_return;
    }
    QCoro::Task<void> clearAll() override {
        entries.clear();
        co_return;
    }
    void failIfAsked() const {
        if (failing) {
            throw Exception(u"disk full"_s);
        }
    }

    QList<SummaryHistoryRecord> entries;
    qint64 lastId = 0;
    bool failing = false;
    testing::HeldGate gate;
};

class SummaryHistoryTest : public ::testing::Test {
protected:
    void add(const QString& chatId, qint64 at) {
        testing::await(
            store_.addToHistory(SummaryHistoryRecord{0, chatId, u"at %1"_s.arg(at), u"venice"_s, at, 3}));
    }
    // Empty in every state but the loaded one, so matching a non-empty list also proves the state.
    QStringList shown() const {
        QStringList texts;
        if (const auto* loaded = std::get_if<SummaryHistoryLoaded>(&history_.state())) {
            for (const auto& r : loaded->records) {
                texts.append(r.summary);
            }
        }
        return texts;
    }

    MemorySummaryStore store_;
    // Declared after store_ because it keeps a reference to it: built later, destroyed first.
    SummaryHistoryCubit history_{u"c1"_s, store_};
};

TEST_F(SummaryHistoryTest, ListsNewestFirstAndDeletingTheLastEntryEndsEmpty) {
    add(u"c1"_s, 10);
    add(u"c1"_s, 30);
    add(u"c2"_s, 20);
    testing::await(history_.loadHistory());
    EXPECT_EQ(shown(), (QStringList{u"at 30"_s, u"at 10"_s}));
    // Id 2 is the entry at 30, the second one added.
    testing::await(history_.deleteEntry(2));
    EXPECT_EQ(shown(), QStringList{u"at 10"_s});
    testing::await(history_.deleteEntry(1));
    EXPECT_TRUE(std::holds_alternative<SummaryHistoryEmpty>(history_.state()));

    // This add goes around the holder, whose state is still empty, so the deletion below has to
    // reach the store and not just the state.
    add(u"c1"_s, 40);
    testing::await(history_.deleteAll());
    EXPECT_TRUE(std::holds_alternative<SummaryHistoryEmpty>(history_.state()));
    EXPECT_EQ(store_.entries.size(), 1);  // the other chat's entry stays
}

TEST_F(SummaryHistoryTest, FailuresCarryTheirTexts) {
    store_.failing = true;
    struct Case {
        // QCoro tasks start running when they are created, so the table keeps functions and each
        // operation begins only on its turn in the loop.
        std::function<QCoro::Task<void>()> run;
        QString message;
    } cases[] = {
        {[this] { return history_.loadHistory(); }, u"Exception: disk full"_s},
        {[this] { return history_.deleteAll(); }, u"Failed to clear history: Exception: disk full"_s},
        {[this] { return history_.deleteEntry(1); }, u"Failed to delete: Exception: disk full"_s},
    };
    for (const Case& c : cases) {
        testing::await(c.run());
        ASSERT_TRUE(std::holds_alternative<SummaryHistoryError>(history_.state()));
        EXPECT_EQ(std::get<SummaryHistoryError>(history_.state()).message, c.message);
    }
}

TEST_F(SummaryHistoryTest, ALoadStillRunningAtClosePublishesNothing) {
    add(u"c1"_s, 10);
    store_.gate.hold = true;
    auto load = testing::started(history_.loadHistory());
    history_.close();
    store_.gate.releaseAll();
    // The coroutine did run to its end; the state below still being the loading one shows that its
    // result was dropped.
    EXPECT_TRUE(load->done);
    EXPECT_TRUE(std::holds_alternative<SummaryHistoryLoading>(history_.state()));
}

}  // namespace
}  // namespace zt

#include "core/services/cache/sqlite_chat_local_cleanup_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <string>
#include <vector>

#include "core/storage/cache_log.h"
#include "core/storage/cache_schema.h"
#include "features/chat/data/datasources/sync_markers.h"
#include "features/chat/data/models/cache_json.h"
#include "libs/image_cache/cache_manager.h"
#include "libs/prefs/preferences.h"
#include "libs/sqlite/database.h"
#include "libs/sqlite/write_queue.h"

namespace zt {

namespace {

using namespace Qt::StringLiterals;

bool qualifies(const QString& url) {
    return url.startsWith("http"_L1);
}

class UrlSet {
public:
    void add(const QString& url) {
        if (qualifies(url) && !seen_.contains(url)) {
            seen_.insert(url);
            ordered_.append(url);
        }
    }
    const QStringList& list() const { return ordered_; }

private:
    QSet<QString> seen_;
    QStringList ordered_;
};

// The attachment URLs of one message's column; a key holding something other than text ends the
// reading of that column (what came before stays).
void addAttachmentUrls(const QByteArray& json, UrlSet& urls) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return;
    }
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject attachment = element.toObject();
        for (const auto key : {"url"_L1, "thumbnail_url"_L1, "preview_url"_L1}) {
            const QJsonValue value = attachment.value(key);
            if (value.isUndefined() || value.isNull()) {
                continue;
            }
            if (!value.isString()) {
                return;
            }
            urls.add(value.toString());
        }
    }
}

}  // namespace

ChatLocalCleanupService::~ChatLocalCleanupService() = default;

SqliteChatLocalCleanupService::SqliteChatLocalCleanupService(std::shared_ptr<sqlite::Database> db,
                                                             image_cache::CacheManager& images,
                                                             prefs::Preferences& preferences,
                                                             std::shared_ptr<sqlite::WriteQueue> writes)
    : db_(std::move(db)), images_(images), preferences_(preferences), writes_(std::move(writes)) {}

QCoro::Task<void> SqliteChatLocalCleanupService::writesDone() {
    if (writes_) {
        co_await writes_->drainedFor(lifetime_);
    }
}

QCoro::Task<bool> SqliteChatLocalCleanupService::write(QString diagnostic,
                                                       std::function<void(sqlite::Database&)> job) {
    // Set on the writer's thread, read here after the queue has reported the job done. Should the
    // turn's commit fail after the job ran, the markers are forgotten while rows stay: that only
    // fetches the history again, never leaves a gap.
    auto ran = std::make_shared<bool>(false);
    const auto logged = [diagnostic, ran, job = std::move(job)](sqlite::Database& db) {
        try {
            job(db);
            *ran = true;
        } catch (const std::exception& e) {
            qCDebug(lcCache).noquote() << diagnostic + QString::fromUtf8(e.what());
            throw;
        }
    };
    if (writes_) {
        writes_->post(logged);
        co_await writesDone();
    } else {
        try {
            sqlite::inTransaction(*db_, [&] { logged(*db_); });
        } catch (const std::exception&) {
            // Logged in the job.
        }
    }
    co_return *ran;
}

QStringList SqliteChatLocalCleanupService::collectChatImageUrls(const QString& chatId) {
    UrlSet urls;
    try {
        {
            auto q =
                db_->prepare("SELECT thumbnail, backgroundImages FROM CachedChat WHERE chatId = ?1 LIMIT 1");
            q.bind(1, chatId);
            if (q.next()) {
                if (auto thumbnail = q.optText(0)) {
                    urls.add(*thumbnail);
                }
                const QJsonDocument images = QJsonDocument::fromJson(q.text(1).toUtf8());
                for (const QJsonValue& image : images.array()) {
                    urls.add(image.toString());
                }
            }
            q.reset();
        }
        auto q = db_->prepare(
            "SELECT attachmentsJson FROM CachedMessage WHERE chatId = ?1 AND attachmentsJson IS NOT NULL "
            "AND attachmentsJson <> '' ORDER BY id");
        q.bind(1, chatId);
        while (q.next()) {
            addAttachmentUrls(q.utf8(0), urls);
        }
    } catch (const std::exception& e) {
        qCDebug(lcCache).noquote() << "[ChatLocalCleanup] Error collecting URLs for " + chatId + ": " +
                                          QString::fromUtf8(e.what());
    }
    return urls.list();
}

QCoro::Task<void> SqliteChatLocalCleanupService::purgeChat(QString chatId) {
    // The URLs come from the rows, so they are gathered before the rows go (and after the rows handed
    // to the writer before are in the file); pictures are evicted even when the row deletion then fails.
    co_await writesDone();
    const QStringList urls = collectChatImageUrls(chatId);
    int evicted = 0;
    for (const QString& url : urls) {
        try {
            co_await images_.removeFile(url);
            ++evicted;
        } catch (const std::exception&) {
            // Skipped; the image cache's own limits will drop it later.
        }
    }
    std::vector<std::string> deletes;
    for (const QString& table : cache_schema::chatScopedTables()) {
        deletes.push_back(QString("DELETE FROM " + table + " WHERE chatId = ?1").toStdString());
    }
    // Named first: a temporary callable handed to a coroutine inside co_await is not safe with GCC 12.
    std::function<void(sqlite::Database&)> job = [chatId, deletes](sqlite::Database& db) {
        for (const std::string& sql : deletes) {
            db.prepare(sql).bind(1, chatId).run();
        }
    };
    QString diagnostic = "[ChatLocalCleanup] Error deleting rows for " + chatId + ": ";
    const bool deleted = co_await write(std::move(diagnostic), std::move(job));
    if (deleted) {
        // The chat's history is gone, so must be the record of having fetched it.
        sync_markers::forgetChat(preferences_, chatId);
    }
    qCDebug(lcCache).noquote() << QStringLiteral(
                                      "[ChatLocalCleanup] Purged chat %1 — evicted %2/%3 cached images")
                                      .arg(chatId)
                                      .arg(evicted)
                                      .arg(urls.size());
}

QCoro::Task<void> SqliteChatLocalCleanupService::purgeChats(QStringList chatIds) {
    for (const QString& chatId : chatIds) {
        co_await purgeChat(chatId);
    }
}

QCoro::Task<void> SqliteChatLocalCleanupService::purgeOrphanedRows(QSet<QString> liveChatIds,
                                                                   LiveChatCoverage coverage) {
    if (liveChatIds.isEmpty() || !coverage.complete()) {
        // An empty or partial set would make live chats look orphaned.
        co_return;
    }
    const QString live =
        cache_json::text(QJsonArray::fromStringList(QStringList(liveChatIds.begin(), liveChatIds.end())));
    std::vector<std::string> deletes;
    for (const QString& table : cache_schema::chatScopedTables()) {
        deletes.push_back(
            QString("DELETE FROM " + table + " WHERE chatId NOT IN (SELECT value FROM json_each(?1))")
                .toStdString());
    }
    auto total = std::make_shared<qint64>(0);  // written on the writer's thread, read after it ran
    std::function<void(sqlite::Database&)> job = [live, deletes, total](sqlite::Database& db) {
        qint64 deleted = 0;
        for (const std::string& sql : deletes) {
            db.prepare(sql).bind(1, live).run();
            deleted += db.changes();
        }
        *total = deleted;
    };
    QString diagnostic = QStringLiteral("[ChatLocalCleanup] Error purging orphaned rows: ");
    const bool purged = co_await write(std::move(diagnostic), std::move(job));
    if (!purged) {
        co_return;
    }
    sync_markers::forgetAllBut(preferences_, liveChatIds);
    if (*total > 0) {
        qCDebug(lcCache).noquote()
            << QStringLiteral("[ChatLocalCleanup] Purged %1 orphaned chat-scoped rows").arg(*total);
    }
}

}  // namespace zt

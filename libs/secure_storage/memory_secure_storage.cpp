/*
 * Serves each operation from a hash in memory without ever suspending, so the work is done within
 * the call, and a refused key shows up as an exception when the task is awaited.
 */
#include "libs/secure_storage/memory_secure_storage.h"

namespace zt::secure_storage {

QCoro::Task<std::optional<QString>> MemorySecureStorage::read(QString key) {
    requireValidKey(key);
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) {
        co_return std::nullopt;
    }
    co_return *it;
}

QCoro::Task<void> MemorySecureStorage::write(QString key, QString value) {
    requireValidKey(key);
    values_.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStorage::remove(QString key) {
    requireValidKey(key);
    // Removing a missing key does nothing, so it succeeds.
    values_.remove(key);
    co_return;
}

QCoro::Task<void> MemorySecureStorage::removeAll() {
    values_.clear();
    co_return;
}

}  // namespace zt::secure_storage

#pragma once
// A secure storage that keeps values in this process's memory only: nothing survives the process.
// Useful as a fake in tests of code that stores secrets.

#include <QHash>

#include "libs/secure_storage/secure_storage.h"

namespace zt::secure_storage {

class MemorySecureStorage : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> removeAll() override;

    // What is held now (tests).
    const QHash<QString, QString>& values() const { return values_; }

private:
    QHash<QString, QString> values_;
};

}  // namespace zt::secure_storage

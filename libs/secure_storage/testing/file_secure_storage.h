#pragma once
// FOR TESTS ONLY. A secure storage kept as a plain JSON file: values are stored IN THE CLEAR.
//
// It lets tests see secrets survive a "restart" (a new instance over the same file). It lives in the
// separate library zt_secure_storage_testing, which only test executables link; the application cannot
// reach it by any setting.

#include <QHash>

#include "libs/secure_storage/secure_storage.h"

namespace zt::secure_storage::testing {

class FileSecureStorage : public SecureStorage {
public:
    explicit FileSecureStorage(QString filePath);

    // A broken or unreadable file throws SecureStorageError(failed) and is left as it is.
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> removeAll() override;

    const QString& filePath() const { return filePath_; }

private:
    QHash<QString, QString> load() const;
    void save(const QHash<QString, QString>& values) const;

    QString filePath_;
};

}  // namespace zt::secure_storage::testing

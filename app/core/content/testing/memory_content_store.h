#pragma once
// A ContentStore in memory for tests: files by name, with a count of writes.

#include <QHash>

#include "core/content/content_store.h"

namespace zt::testing {

class MemoryContentStore final : public ContentStore {
public:
    std::optional<QByteArray> read(const QString& name) override {
        if (!files.contains(name)) {
            return std::nullopt;
        }
        return files.value(name);
    }
    void write(const QString& name, const QByteArray& bytes) override {
        ++writes;
        files.insert(name, bytes);
    }
    bool exists(const QString& name) override { return files.contains(name); }
    void remove(const QString& name) override { files.remove(name); }
    QStringList names() override { return files.keys(); }

    QHash<QString, QByteArray> files;
    int writes = 0;
};

}  // namespace zt::testing

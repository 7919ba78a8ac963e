// The sender's role tag for 5,000 message rows in a chat of 25 roles and 2,000 members: each row asks
// for its sender's top role and the pill's size (what a row needs to lay the tag out), against a plain
// hash lookup of the same user ids. The roles value is the one the scope holds, its lookups built on
// the first row.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>

#include "bench/bench_support.h"
#include "features/chat/roles/domain/chat_roles.h"
#include "features/chat/roles/presentation/role_tag.h"

namespace {

constexpr int kRoles = 25;
constexpr int kMembers = 2000;
constexpr int kRows = 5000;

struct Fixture {
    Fixture() {
        QList<zt::ChatRole> roles;
        for (int i = 0; i < kRoles; ++i) {
            zt::ChatRole role;
            role.id = QStringLiteral("role_%1").arg(i);
            role.name = QStringLiteral("Role number %1").arg(i);
            role.perms = {QStringLiteral("kick")};
            roles.append(role);
        }
        QMap<QString, QStringList> members;
        for (int i = 0; i < kMembers; ++i) {
            const QString user = QStringLiteral("user_%1").arg(i);
            // Most members hold one or two roles; every tenth none.
            if (i % 10 != 0) {
                members.insert(user, {QStringLiteral("role_%1").arg(i % kRoles),
                                      QStringLiteral("role_%1").arg((i * 7) % kRoles)});
            }
            topById.insert(user, QStringLiteral("role_%1").arg(i % kRoles));
        }
        value = zt::ChatRoles(members, QStringLiteral("owner"), roles);
        for (int r = 0; r < kRows; ++r) {
            senders.append(QStringLiteral("user_%1").arg((r * 37) % kMembers));
        }
    }
    zt::ChatRoles value;
    QHash<QString, QString> topById;
    QStringList senders;
    QFont font;
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_SenderRoleTags(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const zt::ChatRoles& roles = f.value;
        qreal width = 0;
        for (const QString& sender : f.senders) {
            if (const std::optional<zt::ChatRole> top = zt::ChatRoleTag::tagFor(roles, sender)) {
                width += zt::RoleTag::sizeFor(top->name, 10, f.font).width();
            }
        }
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_SenderRoleTags)->MeasureProcessCPUTime();

void BM_PlainHashLookup(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        qsizetype found = 0;
        for (const QString& sender : f.senders) {
            found += f.topById.value(sender).size();
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainHashLookup)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::timeByCpu();
    return zt::bench::runWithRatio(argc, argv, "BM_SenderRoleTags", "BM_PlainHashLookup");
}

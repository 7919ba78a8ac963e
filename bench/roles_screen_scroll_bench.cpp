// Paint cost of the roles screen scrolling 25 roles at 900 × 500 as the owner: each frame moves the
// list by 24 px (back to the top at the end) and paints the page into an image, against a plain fill
// of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "bench/paint_floor.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/data/roles_service.h"
#include "features/chat/roles/presentation/roles_screen.h"
#include "l10n/localizations.h"

namespace {

// Puts generated roles into a store, opens the roles page on them and times scrolling and
// repainting the whole page against filling the same image. The store is filled before the page is
// made, under the id of the chat the page is given. Both cases go through one fixture, built on
// first use, once the application object exists.
constexpr QSize kArea(900, 500);

zt::ChatRoles manyRoles() {
    QList<zt::ChatRole> roles;
    QMap<QString, QStringList> members;
    for (int i = 0; i < 25; ++i) {
        zt::ChatRole role;
        role.id = QStringLiteral("role_%1").arg(i);
        role.name = QStringLiteral("Role number %1").arg(i);
        // The OR keeps the colour opaque even when the sum outgrows 24 bits: for i = 21 it is
        // 0x1019567, whose carry falls on a bit already set, giving 0xFF019567.
        role.color = 0xFF000000u | quint32(0x2EAD6B + i * 0x0A0B0C);
        if (i % 3 == 0) {
            role.perms = {QStringLiteral("kick")};
        }
        roles.append(role);
        members.insert(QStringLiteral("user_%1").arg(i), {role.id});
    }
    return zt::ChatRoles(members, QStringLiteral("owner"), roles);
}

struct Fixture {
    Fixture() : store(std::make_shared<zt::NoRolesApi>()) {
        new zt::LocalizationScope(u"en", &window);
        store.put(QStringLiteral("c"), manyRoles());
        zt::Chat chat;
        chat.id = QStringLiteral("c");
        chat.createdBy = QStringLiteral("owner");
        screen = new zt::RolesScreen(chat, QStringLiteral("owner"), &store, zt::RolesPeople{}, &window);
        window.resize(kArea);
        // The window has no layout here, so resizing it does not resize the page, which needs its
        // own call to match the frame and the filled area.
        screen->resize(kArea);
        window.show();
        QCoreApplication::processEvents();
    }
    QWidget window;
    zt::ChatRolesStore store;
    zt::RolesScreen* screen = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_RolesScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    QScrollBar* bar = f.screen->scrollArea()->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + 24;
        // A step past the end starts over instead of stopping at the maximum: with a maximum of
        // 100 the positions run 0, 24, 48, 72, 96, 0.
        bar->setValue(next > bar->maximum() ? 0 : next);
        f.screen->render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_RolesScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, kArea);
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_RolesScrollFrame");
}

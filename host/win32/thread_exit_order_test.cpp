// The order of a thread's end under wine with the cross-built run-time and Qt: a thread_local object's
// destructor still finds the object's storage as it left it, on every kind of thread the program ends
// (a thread of its own, a QThread, an idle QThreadPool thread that expires, the global pool's threads
// ended with the application object). Without the order, the same program shows the run-time freeing
// the storage first. Prints one line per test and "N passed, N failed".

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "host/win32/thread_exit_order.h"
#include "testing/wine/wine_check.h"

namespace {

// What the last destructor found: bytes of its object changed since the object was made, and whether
// the heap handed the object's storage out again (it is free). -1: no destructor ran.
std::atomic<int> changed{-1};
std::atomic<int> reused{-1};

// A thread_local object as the painters keep them (a scratch buffer), which only reads itself as it
// goes: a destructor that wrote into freed storage would corrupt this program's heap.
struct Kept {
    static constexpr int kBytes = 4096;
    unsigned char bytes[kBytes];

    Kept() { std::memset(bytes, 0x5A, kBytes); }
    ~Kept() {
        int differ = 0;
        for (const unsigned char b : bytes) {
            differ += b != 0x5A;
        }
        int handedOut = 0;
        void* blocks[16];
        for (void*& block : blocks) {
            block = std::malloc(kBytes + 64);
            const auto* at = static_cast<const unsigned char*>(block);
            handedOut += at < bytes + kBytes && at + kBytes + 64 > bytes;
        }
        for (void* block : blocks) {
            std::free(block);
        }
        changed = differ;
        reused = handedOut;
    }
};

void useKept() {
    thread_local Kept kept;
    kept.bytes[0] = 0x5A;
}

// Runs `end` (which ends a thread that used a Kept) and tells what the Kept's destructor found.
bool keptIntact(const char* thread, const std::function<void()>& end) {
    changed = -1;
    reused = -1;
    end();
    std::printf("    %s: the destructor %s; %d bytes changed, storage handed out again %d times\n", thread,
                changed >= 0 ? "ran" : "did not run", changed.load(), reused.load());
    return changed == 0 && reused == 0;
}

bool everyThreadKeepsItsStorage() {
    bool intact = keptIntact("std::thread", [] { std::thread(useKept).join(); });
    intact &= keptIntact("QThread", [] {
        QThread* thread = QThread::create(useKept);
        thread->start();
        thread->wait();
        delete thread;
    });
    intact &= keptIntact("an idle pool thread expiring", [] {
        QThreadPool pool;
        pool.setExpiryTimeout(20);
        pool.start(useKept);
        pool.waitForDone();
        for (int i = 0; i < 200 && changed < 0; ++i) {
            QThread::msleep(10);
        }
    });
    intact &= keptIntact("a pool's threads ended with the pool", [] {
        QThreadPool pool;
        pool.start(useKept);
        pool.waitForDone();
    });
    return intact;
}

void ThreadLocalDestructorsRunBeforeTheStorageGoes() {
    CHECK(everyThreadKeepsItsStorage());
}

void WithoutTheOrderTheStorageGoesFirst() {
    // The same threads in a process of this program that does not set the order up: the reason for it.
    QProcess plain;
    plain.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--plain")});
    CHECK(plain.waitForFinished(120'000));
    const QByteArray out = plain.readAllStandardOutput();
    std::printf("%s", out.constData());
    CHECK(plain.exitCode() == 1);
}

}  // namespace

int main(int argc, char** argv) {
    const bool plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
    if (!plain) {
        zt::host::runThreadLocalDestructorsFirst();
    }
    QApplication app(argc, argv);
    if (plain) {
        // 1 when the run-time freed some thread's storage before its destructor ran.
        std::printf("    without the order:\n");
        const bool intact = everyThreadKeepsItsStorage();
        std::fflush(stdout);
        return intact ? 0 : 1;
    }
    return zt::wine::runChecks(
        {{"thread_local destructors run before the storage goes", ThreadLocalDestructorsRunBeforeTheStorageGoes},
         {"without the order the storage goes first", WithoutTheOrderTheStorageGoesFirst}});
}

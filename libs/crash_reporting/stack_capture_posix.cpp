/*
 * Walks the calling thread's stack with glibc and turns each symbol line into a module path and,
 * where one is given, a readable function name.
 */
#include <execinfo.h>

#include <cstdlib>

#include "libs/crash_reporting/stack_capture.h"

namespace zt::crash_reporting {

QList<StackFrame> currentStack(int skip) {
    void* addresses[64];
    const int count = ::backtrace(addresses, 64);
    char** symbols = ::backtrace_symbols(addresses, count);
    QList<StackFrame> frames;
    if (!symbols) {
        return frames;
    }
    // Frame 0 is this function.
    for (int i = count - 1; i >= 1 + skip; --i) {
        StackFrame frame;
        const QString line = QString::fromLocal8Bit(symbols[i]);
        // A line looks like "module(symbol+0x1f) [address]". With "(+0x1f)" there is no symbol,
        // and the function stays empty.
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
        frame.absPath = open > 0 ? line.left(open) : line;
        if (open > 0 && plus > open + 1) {
            frame.function = demangle(line.mid(open + 1, plus - open - 1).toLatin1().constData());
        }
        frames.append(frame);
    }
    // The strings live in the same block as the array, so one free releases them all.
    std::free(symbols);
    return frames;
}

}  // namespace zt::crash_reporting

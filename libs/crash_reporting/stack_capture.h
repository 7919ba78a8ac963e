#pragma once
// The calling thread's stack for crash events: only the modules and symbol names of the frames, never
// arguments or data. Glibc's backtrace on Linux, DbgHelp on Windows.

#include <QList>
#include <QString>

#include "libs/crash_reporting/event.h"

namespace zt::crash_reporting {

// The caller's stack, outermost call first, without the innermost `skip` frames (this function's own
// frame is never among them).
QList<StackFrame> currentStack(int skip);

// The readable form of a C++ symbol name; the name itself when it is not a mangled one (shared with the
// exception type names).
QString demangle(const char* name);

}  // namespace zt::crash_reporting

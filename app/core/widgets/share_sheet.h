#pragma once
// The desktop's share sheet: a dialog showing the text to share with a Copy button that puts it on
// the clipboard (and says so in a snackbar) and a Close button. Every share action of the app opens
// it; the result settles when the dialog closes (true when the text was copied).
//
//     co_await AppLock::trip([&] { return showShareSheet(this, text).task(); });

#include <QString>
#include <QVariant>

#include "libs/async/shared_result.h"

class QWidget;

namespace zt {

async::SharedResult<QVariant> showShareSheet(QWidget* context, const QString& text);

}  // namespace zt

#pragma once
// The platform image picker: one picture from the user's files, through the system's file dialog
// (window-modal over `context`). Completes with none when the user cancels or the context goes away.

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/utils/picked_file.h"

class QWidget;

namespace zt {

QCoro::Task<std::optional<PickedFile>> pickPicture(QWidget* context);

}  // namespace zt

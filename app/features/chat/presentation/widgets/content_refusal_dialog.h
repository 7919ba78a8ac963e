#pragma once
// The dialog that explains a moderation refusal of what the user submitted (a character's texts, a
// chat's, a message): a block mark, a title (the edit title when an existing item was being changed,
// else the message or content title), the explanation for the subject and one button that closes it.
//
//     co_await showContentRefusalDialog(this, refusal, RefusalSubject::character, true);
//
// Completes when it is closed; without a navigator above `context` it completes at once. UI thread only.

#include <qcoro/qcorotask.h>

#include "features/chat/domain/content_refusal.h"

class QWidget;

namespace zt {

QCoro::Task<> showContentRefusalDialog(QWidget* context, ContentRefusal refusal, RefusalSubject subject,
                                       bool isEdit);

}  // namespace zt

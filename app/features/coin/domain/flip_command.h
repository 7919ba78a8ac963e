#pragma once
// Recognising a flip command typed in the composer: "/flip", "/coin" or "/toss" in any case, after
// optional leading white space, as the whole command word ("/flipper" and "/toss-up" are not). Only
// the command word is looked at; the composer takes the label itself.

#include <QStringView>

namespace zt {

bool isFlipCommand(QStringView text);

}  // namespace zt

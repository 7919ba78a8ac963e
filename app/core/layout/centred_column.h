#pragma once
// The column of a full-window notice page (an update that must be installed, a code update ready to
// restart into): `host` gets a frameless scroll area filling it, and in it a column no wider than
// `maxWidth`, centred across, inside `margins`. The column's items go into the answered layout (its
// parent widget is the column); stretches at both ends centre them down the page while they fit and
// let the page scroll once they do not. The scroll area paints no background of its own.

#include <QMargins>

class QVBoxLayout;
class QWidget;

namespace zt {

QVBoxLayout* scrollingCentredColumn(QWidget* host, QMargins margins, int maxWidth, int spacing);

}  // namespace zt

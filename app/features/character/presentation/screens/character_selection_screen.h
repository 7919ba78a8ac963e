#pragma once
// Choosing which of the user's characters take part in a chat, in its least form: a page with one
// tick row per character (in the given order) and Done, which answers the chosen ids it does not list
// (other people's characters, unchanged) followed by the ticked ids in list order.
// Going back answers nothing. The characters pages complete this class in place.
//
//     const std::optional<QStringList> ids = co_await showCharacterSelection(this, characters, current);
//
// Names are plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "features/character/domain/character.h"

class QCheckBox;

namespace zt {

class CharacterSelectionScreen : public QWidget {
    Q_OBJECT
public:
    // `from`: the screen it opens over (texts and colours before it is placed).
    CharacterSelectionScreen(QList<Character> characters, QStringList selected, QWidget* from,
                             QWidget* parent = nullptr);
    QStringList selected() const;
    QList<QCheckBox*> rows() const { return rows_; }
    void done();

private:
    QList<Character> characters_;
    QStringList unlisted_;
    QList<QCheckBox*> rows_;
};

QCoro::Task<std::optional<QStringList>> showCharacterSelection(QWidget* context, QList<Character> characters,
                                                               QStringList selected);

}  // namespace zt

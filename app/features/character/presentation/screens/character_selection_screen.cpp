#include "features/character/presentation/screens/character_selection_screen.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/theme/zt_tokens.h"
#include "features/chat_list/presentation/list_page_bar.h"
#include "l10n/app_localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

CharacterSelectionScreen::CharacterSelectionScreen(QList<Character> characters, QStringList selected,
                                                   QWidget* from, QWidget* parent)
    : QWidget(parent), characters_(std::move(characters)) {
    setObjectName(u"character-selection-screen"_s);
    // Chosen ids the page does not list (other people's characters in a chat) come back as they were.
    for (const QString& id : std::as_const(selected)) {
        const bool listed = std::any_of(characters_.cbegin(), characters_.cend(),
                                        [&](const Character& c) { return c.id == id; });
        if (!listed) {
            unlisted_.append(id);
        }
    }
    const QWidget* context = from ? from : parent;
    const AppLocalizations& texts = AppLocalizations::of(context);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, zt(context).colors.bg);
    setPalette(p);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(listPageBar(this, texts.selectCharacters(), u"character-selection"_s, 720));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 8, 16, 8);
    for (const Character& character : std::as_const(characters_)) {
        auto* row = new QCheckBox(character.name, list);
        row->setObjectName(u"character-select-"_s + character.id);
        row->setChecked(selected.contains(character.id));
        row->setMinimumHeight(44);
        rows->addWidget(row);
        rows_.append(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto* doneButton = new QPushButton(texts.done(), this);
    doneButton->setObjectName(u"character-selection-done"_s);
    doneButton->setMinimumHeight(48);
    connect(doneButton, &QPushButton::clicked, this, [this] { done(); });
    column->addWidget(doneButton);
}

QStringList CharacterSelectionScreen::selected() const {
    QStringList ids = unlisted_;
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i)->isChecked()) {
            ids.append(characters_.at(i).id);
        }
    }
    return ids;
}

void CharacterSelectionScreen::done() {
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->pop(selected());
    }
}

QCoro::Task<std::optional<QStringList>> showCharacterSelection(QWidget* context, QList<Character> characters,
                                                               QStringList selected) {
    const QPointer<QWidget> from(context);
    const async::SharedResult<QVariant> shown =
        NavigatorUtils::pushPage(context, u"character_selection"_s, [characters, selected, from] {
            return new CharacterSelectionScreen(characters, selected, from.data());
        });
    const QVariant answer = co_await shown;
    if (!answer.isValid()) {
        co_return std::nullopt;
    }
    co_return answer.toStringList();
}

}  // namespace zt

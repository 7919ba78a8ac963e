#pragma once
// The one page on which the user ticks any number of their own characters and confirms: chat
// creation, the composer's speaker picker and the chat settings open it with the ids already chosen.
//
//     const std::optional<QStringList> ids = co_await showCharacterSelection(this, sources, current);
//
// - The answer (Done) is every chosen id in the order it was added: the initial ids first (ids that are
//   not among the user's characters stay, but are not counted in the labels), then the ticked ones;
//   an id unticked and ticked again moves to the end. Going back answers nothing.
// - The list reads CharacterBloc: a spinner while the first load runs, the failure with Retry (also
//   over cached characters), the empty view, else the banner, the search and the rows by name. Coming
//   back online retries a failed or missing load.
// - Select-all works on the characters that pass the search only.
// - "Create New Character" opens the form (`openForm`, replaceable); a character it made comes back
//   ticked, the search cleared, scrolled to the middle of the view.
// Names and descriptions are plain text. Every step after a wait checks the page is still there.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/character/domain/character.h"
#include "features/character/presentation/form/character_form_screen.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zt {

class AppLocalizations;
class ConnectivityService;
class SearchField;
struct CharacterState;

class CharacterSelectionScreen : public QWidget {
    Q_OBJECT
public:
    // Opens the character form for a new character and completes when it closes; none: the form on
    // the page's sources.
    static std::function<QCoro::Task<void>(QWidget* context)>& openForm();

    // `sources.characters` is the list read; `from`: the screen it opens over (texts and colours
    // before it is placed).
    CharacterSelectionScreen(CharacterFormSources sources, QStringList initialSelection, QWidget* from,
                             ConnectivityService* connectivity = nullptr, QWidget* parent = nullptr);
    // A fixed list without a state holder (no loading, failure or creation).
    CharacterSelectionScreen(QList<Character> characters, QStringList selected, QWidget* from,
                             QWidget* parent = nullptr);
    ~CharacterSelectionScreen() override;

    // The answer as it stands.
    QStringList selected() const { return selected_; }
    // The selected characters among the user's (ids not among them are not counted).
    int selectedCount() const;
    void toggle(const QString& id);
    void setQuery(const QString& query);
    const QString& query() const { return query_; }
    // The characters passing the search, by name.
    QList<Character> shown() const;
    // Select-all's press.
    void toggleAll();
    void done();
    QCoro::Task<> createAndSelect();

    // "loading", "failure", "empty", "no-results" or "list".
    QString shownPage() const;
    QPushButton* doneButton() const { return done_; }
    QPushButton* createButton() const { return fab_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QLabel* bannerLabel() const { return banner_; }
    SearchField* searchField() const { return search_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The row of a character (object name "character-select-" + id); null when not shown.
    QWidget* rowOf(const QString& id) const { return rows_.value(id); }
    const std::optional<QString>& pendingRevealId() const { return pendingRevealId_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(QWidget* from);
    void show();
    void rebuildRows();
    void refreshLabels();
    QList<Character> characters() const;
    QCoro::Task<> revealSoon();
    void onOnline(bool online);

    const AppLocalizations& texts() const;

    CharacterFormSources sources_;
    QPointer<QWidget> from_;
    std::optional<QList<Character>> fixed_;
    QPointer<ConnectivityService> connectivity_;
    QStringList selected_;
    QString query_;
    std::optional<QString> pendingRevealId_;
    bool revealScheduled_ = false;

    QPushButton* done_ = nullptr;
    QPushButton* fab_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* listPage_ = nullptr;
    QWidget* bannerBox_ = nullptr;
    QLabel* banner_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    SearchField* search_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* noResults_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rowsColumn_ = nullptr;
    QHash<QString, QWidget*> rows_;
    QList<Character> shownRows_;
};

// Pushes the page over `context` and answers the chosen ids, none when the user went back.
QCoro::Task<std::optional<QStringList>> showCharacterSelection(QWidget* context, CharacterFormSources sources,
                                                               QStringList selected,
                                                               ConnectivityService* connectivity = nullptr);
QCoro::Task<std::optional<QStringList>> showCharacterSelection(QWidget* context, QList<Character> characters,
                                                               QStringList selected);

}  // namespace zt

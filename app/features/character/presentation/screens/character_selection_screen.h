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
//   over cached characters, when a read of them failed, until one succeeds), the empty view, else the banner,
//   the search and the rows by name (rows of the painted list, their backdrops moving on the page's 30 fps
//   clock scope). Coming back online retries a failed or missing load.
// - The banner's tint and text, a row's tint and its mark ease between their two looks (200 and
//   150 ms, on the injectable clock).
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
#include <memory>
#include <optional>

#include "features/character/domain/character.h"
#include "features/character/presentation/form/character_form_screen.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace zt {

namespace async {
class Timer;
}

class AppLocalizations;
class CharacterPictureAddresses;
class ConnectivityService;
class DressedRowTicker;
class DressedRows;
class PaintedList;
class PaintedListModel;
class SearchField;
struct CharacterSelectRowData;
struct CharacterState;

// The strip above the list: tinted while something is selected, its text cross-fading when the
// count changes, select-all at its end.
class CharacterSelectionBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kFadeMs = 200;

    explicit CharacterSelectionBanner(QWidget* parent = nullptr);
    ~CharacterSelectionBanner() override;

    // The text and whether it reads as a count (emphasised, on the tint); a change eases over 200 ms.
    void setText(const QString& text, bool counted);
    const QString& text() const { return text_; }
    QPushButton* selectAll() const { return selectAll_; }
    // How far the last change has come (0 … 1).
    double progress() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString previous_;
    bool counted_ = false;
    bool wasCounted_ = false;
    qint64 changedAtMs_ = -1;
    QPushButton* selectAll_;
    std::unique_ptr<async::Timer> frames_;
};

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
    QPushButton* selectAllButton() const;
    CharacterSelectionBanner* banner() const { return banner_; }
    SearchField* searchField() const { return search_; }
    PaintedList* list() const { return list_; }
    // The row of a character (key "character-select-" + id); null when not shown.
    const CharacterSelectRowData* rowOf(const QString& id) const;
    const std::optional<QString>& pendingRevealId() const { return pendingRevealId_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(QWidget* from);
    void show();
    void rebuildRows();
    std::shared_ptr<CharacterSelectRowData> rowFor(const Character& character) const;
    void replaceRow(const QString& id);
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
    CharacterSelectionBanner* banner_ = nullptr;
    SearchField* search_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* noResults_ = nullptr;
    PaintedList* list_ = nullptr;
    QWidget* listBox_ = nullptr;
    std::unique_ptr<PaintedListModel> model_;
    std::unique_ptr<DressedRows> dressed_;
    DressedRowTicker* ticker_ = nullptr;
    CharacterPictureAddresses* pictures_ = nullptr;
    QHash<QString, qint64> changedAt_;  // id → the list's time its tick last changed
    QList<Character> shownRows_;
};

// Pushes the page over `context` and answers the chosen ids, none when the user went back.
QCoro::Task<std::optional<QStringList>> showCharacterSelection(QWidget* context, CharacterFormSources sources,
                                                               QStringList selected,
                                                               ConnectivityService* connectivity = nullptr);
QCoro::Task<std::optional<QStringList>> showCharacterSelection(QWidget* context, QList<Character> characters,
                                                               QStringList selected);

}  // namespace zt

#pragma once
// The characters tab's content: the signed-in user's characters from CharacterBloc with a search
// field, three sorts, letter sections, the user's character folders and a menu per character, on the
// app's painted list (cards as grid rows of one to three columns), and the entry to creating one
// behind the character-slot gate.
//
//     auto* list = new CharactersListScreen(CharactersListServices::fromLocator(...));
//     CharactersListScreen::newCharacterRequests().increment();  // a shown list starts a new character
//
// Folders: each folder a card with its members below it while open, the gaps between folders (shown
// only while a folder is dragged, never beside it), "Other characters" and the characters in no folder.
// A card or a folder card held 500 ms is dragged: a card onto another folder files it, onto "Other
// characters" or the bar over the list's bottom takes it out of its folder, a folder card into a gap
// moves it; a drop that would change nothing is not offered, and near the list's edges the list scrolls.
// While searching (any text, spaces too) the list is flat: no folders, gaps or drags, and each card of
// a filed character names its folder.
//
// A new character is revealed: the search is cleared when it hides it, the list scrolls to it within
// 12 frames at most and its card is tinted for 4 s. The folder set keeps only ids of the list as
// freshly read from the service. Every asynchronous step checks the screen is still there. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/widgets/folders/folder_dialogs.h"
#include "core/widgets/folders/folder_parts.h"
#include "features/character/domain/character.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/list/characters_list_order.h"

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class CharacterBloc;
class CharacterPictureAddresses;
class DressedRowTicker;
class DressedRows;
class CharacterFoldersService;
class ContentAppBar;
class MediaService;
class PaintedList;
class PaintedListModel;
class RefreshableColumn;
class SearchField;
struct CharacterState;

// A counter for the process: every increment asks a shown characters list for a new character.
class NewCharacterRequests : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }
    void increment() { Q_EMIT valueChanged(++value_); }
Q_SIGNALS:
    void valueChanged(int value);

private:
    int value_ = 0;
};

// The payload of a dragged character card: the folder whose section it was dragged out of.
struct CharacterDrag {
    QString characterId;
    std::optional<QString> fromFolderId;
    bool operator==(const CharacterDrag&) const = default;
};
using CharacterListDrag = std::variant<CharacterDrag, FolderDrag>;

// What the list reaches outside itself.
struct CharactersListServices {
    CharacterBloc* characters = nullptr;
    CharacterFoldersService* folders = nullptr;
    MediaService* media = nullptr;
    async::Clock* clock = nullptr;  // none: the system clock
    // The form and the duplicate flow.
    CharacterFormSources form;
    // The character-slot gate; none: always free.
    std::function<QCoro::Task<bool>(QWidget* context)> slotGate;
    // Opens the character form (none: a new character); none: `openCharacterForm` with `form`.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, std::optional<Character>)> openForm;
    // The folder id of a new folder; none: a random UUID.
    std::function<QString()> newFolderId;
};

// The header of one folder section over the shared folder card: the mosaic of its first three
// members (their pictures or initials), its name, "Empty", "1 character" or "N characters".
struct CharacterFolderRow {
    ChatFolder folder;
    QList<Character> members;
    bool open = true;
    // The first three members' picture addresses ("" while unknown or without one) and initials.
    QStringList pictures;
    QStringList initials;
    qint64 turnedAtMs = -1;
    PaintedRow row(const AppLocalizations& texts) const;
};

class CharactersListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRevealFrames = 12;
    static constexpr qint64 kRevealTintMs = 4000;
    static constexpr qint64 kHoldMs = 500;
    static constexpr double kFolderIndent = 18;
    static constexpr double kBottomRoom = 96;

    explicit CharactersListScreen(CharactersListServices services, QWidget* parent = nullptr);
    ~CharactersListScreen() override;

    static NewCharacterRequests& newCharacterRequests();

    // The content column's width for a window: 1040 on a large layout, else 720.
    static double contentWidthFor(double windowWidth);

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    CharacterSortBy sortBy() const { return sortBy_; }
    void setSortBy(CharacterSortBy sortBy);
    int columns() const { return columns_; }
    QStringList shownOrder() const;
    // "loading", "failure", "empty" or "list" (with "no-results" while nothing passes the search).
    QString shownPage() const;
    const std::optional<QString>& revealedId() const { return revealedId_; }
    int revealFramesTried() const { return revealFrames_; }

    PaintedList* list() const { return list_; }
    const DressedRowTicker* ticker() const { return ticker_; }
    SearchField* searchField() const { return search_; }
    QToolButton* newFolderButton() const { return newFolder_; }
    QToolButton* sortButton() const { return sortButton_; }
    QPushButton* fab() const { return fab_; }

    // The flows (buttons, menus and drops call these; tests may too).
    QCoro::Task<> newCharacter();
    QCoro::Task<> reveal(QString id);
    QCoro::Task<std::optional<QString>> createFolder();
    QCoro::Task<> onFolderAction(ChatFolder folder, FolderAction action);
    QCoro::Task<> addCharactersTo(ChatFolder folder);
    QCoro::Task<> chooseFolderFor(Character character);
    QCoro::Task<> confirmDelete(Character character);
    void openCharacter(const Character& character);
    // The card menu's entries for a character (object names are the entries' keys).
    void fillCharacterMenu(QMenu* menu, const Character& character);

    // The drag bookkeeping (the pointer gesture calls these; tests may too).
    void dragStarted(const CharacterListDrag& payload);
    void dragMoved(QPointF viewportPos, QPointF global);
    // Drops at the pointer's last place when `dropped`.
    void dragEnded(bool dropped);
    const std::optional<CharacterListDrag>& drag() const { return drag_; }
    const std::optional<QString>& hoverTarget() const { return hoverTarget_; }
    bool showsUnfileBar() const;
    // The drop target's identity under a viewport point, when it takes the running drag.
    std::optional<QString> acceptingTargetAt(QPointF viewportPos) const;
    // The viewport point of a row part (a card's or a folder card's centre), for tests.
    std::optional<QPointF> pointOfCard(const QString& characterId) const;
    std::optional<QPointF> pointOfRow(const QString& rowKey) const;
    FolderDragScroller& edges();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Target {
        QString identity;
        std::optional<ChatFolder> folder;
        std::optional<int> gap;
        bool unfile = false;
    };
    struct CardPlace {
        QString rowKey;
        int cell = 0;
        std::optional<QString> folderId;
    };

    void build();
    void installDragging();
    void show(const CharacterState& state);
    void rebuild();
    void placeFab();
    void updateColumns();
    QList<PaintedRow> rowsFor(const QList<Character>& sorted);
    void appendCards(QList<PaintedRow>& rows, const QList<Character>& run,
                     const std::optional<QString>& folderId, double indent, bool searching);
    void appendSections(QList<PaintedRow>& rows, const QList<Character>& sorted, bool searching);
    std::optional<QString> avatarUrlOf(const Character& character);
    const Character* characterById(const QString& id) const;
    void onRowClicked(qsizetype index, int part);
    void onRowMenu(qsizetype index, QPointF local, bool pointer);
    void openCardMenu(const Character& character, QPoint global);
    void openFolderMenu(const ChatFolder& folder, QPoint global);
    Target targetAt(QPointF viewportPos) const;
    bool accepts(const Target& target) const;
    void hover(const QString& identity);
    void drop(QPointF viewportPos);
    void holdFired();
    void cancelHold();
    QString chipLabel() const;
    QCoro::Task<> runNewCharacter();
    const AppLocalizations& texts() const;

    class Overlay;

    CharactersListServices services_;
    bool built_ = false;
    QString query_;
    CharacterSortBy sortBy_ = CharacterSortBy::name;
    int columns_ = 1;
    int seenRequests_ = 0;
    bool requestPending_ = false;

    ContentAppBar* appBar_ = nullptr;
    QToolButton* newFolder_ = nullptr;
    QToolButton* sortButton_ = nullptr;
    QPushButton* fab_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    RefreshableColumn* empty_ = nullptr;
    QWidget* listPage_ = nullptr;
    SearchField* search_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* noResults_ = nullptr;
    QWidget* listBox_ = nullptr;
    QList<QWidget*> capped_;
    PaintedList* list_ = nullptr;
    std::unique_ptr<PaintedListModel> model_;
    std::unique_ptr<DressedRows> dressed_;
    DressedRowTicker* ticker_ = nullptr;  // a child of the list
    std::unique_ptr<PaintedListOverlay> overlay_;
    FolderDropState dropState_;

    // Row bookkeeping of the last build.
    QHash<QString, ChatFolder> folderKeys_;             // folder card row key → folder
    QHash<QString, QStringList> cardRows_;              // cards row key → the ids of its cards
    QHash<QString, std::optional<QString>> rowFolder_;  // cards row key → the folder of its run
    QHash<QString, QString> cardRowOf_;                 // character id → its cards row key
    QHash<QString, bool> expandedBefore_;
    QHash<QString, qint64> turnedAt_;
    CharacterPictureAddresses* pictures_ = nullptr;

    // Reveal.
    std::optional<QString> revealedId_;
    qint64 revealChangedMs_ = -1;
    std::optional<QString> untintedId_;  // the card whose tint is fading out
    int revealFrames_ = 0;
    quint64 revealRun_ = 0;
    std::unique_ptr<async::Timer> revealTimer_;

    // Dragging.
    std::optional<CharacterListDrag> drag_;
    std::optional<QString> hoverTarget_;
    QPointF pointer_;
    qint64 dragStartedMs_ = -1;
    std::unique_ptr<FolderDragScroller> edges_;
    std::optional<CharacterListDrag> holdPayload_;
    QPointF holdPos_;
    bool dragging_ = false;
    bool swallowClick_ = false;
    std::unique_ptr<async::Timer> holdTimer_;
};

}  // namespace zt

#pragma once
// Choosing who speaks in a chat: the faces the composer's speaker button shows, the picker the
// speaker panel hosts, and the label and order rules both use.
//
//     auto* picker = new SpeakerPicker(source, {.isDirect = false, .onClose = close, .onAdd = add,
//                                               .autofocus = true, .chatId = id}, clock, panel);
//
// The picker lists the user's own characters by recent use (`byUse`), in group chats also the other
// players' public characters under a heading per player (largest group first), a narrator button
// where narration is allowed, "Unselect" while a character or the narrator is chosen, and the add
// or create actions. A choice goes to the chat characters holder (through the source), shows at once
// and closes the picker after a hold of 220 ms (100 ms with reduced motion) during which taps and
// Escape are ignored. The rows are rows of the app's painted list; at least 220 px high the header
// stays put over them, lower it scrolls away with them. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/character/domain/character.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/speaker.h"
#include "features/chat/presentation/widgets/speaker_picker_rows.h"

class QToolButton;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class AppLocalizations;
class CharacterPictureAddresses;
class CosmeticsCatalog;
class DressedRowTicker;
class DressedRows;
class MediaService;
class PaintedListModel;

// "Speaking as the Narrator", "Speaking as yourself (OOC)" or "Speaking as " + the name ("…" unknown).
QString speakingAsLabel(const AppLocalizations& l10n, const Speaker& speaker,
                        const std::optional<QString>& name);

class ChatCharactersBloc;

// Lets the user pick which of their characters are in the chat (the selection page, the chat's
// characters preselected): adds the new ones (the first becomes the speaker), removes the unselected
// ones. Answers the first added id; none when dismissed or when the holder closed meanwhile.
QCoro::Task<std::optional<QString>> pickCharactersForChat(QWidget* context, ChatCharactersBloc& characters,
                                                          QList<Character> own, QString chatId);

// True when `a` comes before `b`: both recently used by position, a used one before an unused one,
// two unused ones newest added first.
bool byUse(const ChatCharacter& a, const ChatCharacter& b, const QStringList& recentlyUsed);

// What the picker reads, through functions so it follows the holders it is given.
struct SpeakerPickerSource {
    std::function<QList<ChatCharacter>()> chatCharacters;
    std::function<bool()> chatCharactersLoading;  // initial or loading
    std::function<Speaker()> speaker;
    std::function<bool()> canNarrate;
    std::function<QStringList()> recentlyUsed;
    std::function<QString()> myUserId;  // empty when unknown
    std::function<QList<Character>()> ownCharacters;
    std::function<bool()> ownCharactersLoading;  // initial or loading
    // The participant who owns a group of characters, if known.
    std::function<std::optional<ChatParticipant>(const QString& userId)> participant;
    // A character by id (own first, then the shared cache, which starts loading an unknown id).
    std::function<std::optional<Character>(const QString& id)> character;
    // Sends the choice to the chat characters holder; false when the holder is closed.
    std::function<bool(const Speaker& speaker)> choose;
    MediaService* media = nullptr;
    std::function<void(QWidget* context, const Character& character)> showCharacterCard;
    // The cosmetics the rows' nameplates come from (none: rows without backdrops).
    const CosmeticsCatalog* catalog = nullptr;
};

// The rows the picker shows, worked out from the source alone.
struct SpeakerPickerRows {
    struct Group {
        QString ownerId;
        QList<ChatCharacter> rows;
    };
    QList<ChatCharacter> own;
    QList<Group> groups;
    bool loading = false;
    bool empty = false;
    std::optional<QString> focusTarget;  // a character id; none with the narrator focused or nothing
    bool narratorFocused = false;
    bool addYourCharacterTile = false;
    bool addCharacterRow = false;
};
SpeakerPickerRows speakerPickerRows(const SpeakerPickerSource& source, bool isDirect, bool hasAdd,
                                    bool autofocus);

class SpeakerPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFixedHeaderFrom = 220;
    static constexpr int kNarratorReserve = 60;
    static constexpr qint64 kHoldMs = 220;
    static constexpr qint64 kReducedHoldMs = 100;

    struct Options {
        bool isDirect = false;
        std::function<void()> onNewCharacter;  // direct chats
        std::function<void()> onClose;
        std::function<void()> onAdd;  // group chats
        bool autofocus = true;
        QString chatId;
        std::function<bool()> reducedMotion;
    };

    SpeakerPicker(SpeakerPickerSource source, Options options, async::Clock& clock,
                  QWidget* parent = nullptr);
    ~SpeakerPicker() override;

    // Rebuilds from the source (the composer calls it when a watched holder changes).
    void refresh();
    void setMaxHeight(int height);

    // A choice, as a tap makes it.
    void speakAs(const Speaker& speaker);
    void add();
    void newCharacter();
    bool busy() const { return pendingSet_; }
    // The speaker shown: a pending choice, else the chat's.
    Speaker shownSpeaker() const;

    // The header: "Speaking as …", and whether it offers "Unselect".
    QString headerText() const;
    bool offersUnselect() const;
    QToolButton* narratorButton() const { return narrator_; }
    const SpeakerPickerRows& rows() const { return rows_; }
    // The rows on the app's painted list (keys in speaker_picker_rows.h); at least 220 px high the
    // header stands on a list of its own above it, lower it is the rows' first row.
    PaintedList* list() const { return list_; }
    PaintedList* headerList() const { return headerList_; }
    bool headerScrolls() const { return maxHeight_ < kFixedHeaderFrom; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Shows `choice` (none: the adding marker) for the hold, then runs `then`; `previous` is the
    // speaker before the choice.
    void choose(std::optional<Speaker> choice, Speaker previous, std::function<void()> then);
    void held();
    void rebuild();
    QList<PaintedRow> bodyRows(const SpeakerRowLook& look) const;
    PaintedRow headerRow(const SpeakerRowLook& look) const;
    SpeakerRowLook look() const;
    void activate(const PaintedRow& row);
    void hold(const PaintedRow& row);
    void applyFocus();
    void placeNarrator();
    qint64 holdMs() const;

    SpeakerPickerSource source_;
    Options options_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> hold_;
    bool pendingSet_ = false;
    std::optional<Speaker> pending_;  // none with pendingSet_: the adding marker
    Speaker previous_;
    std::function<void()> then_;
    SpeakerPickerRows rows_;
    int maxHeight_ = 560;
    bool focusGiven_ = false;
    double contentHeight_ = -1;

    PaintedListModel* headerModel_ = nullptr;
    PaintedList* headerList_ = nullptr;
    PaintedListModel* model_ = nullptr;
    PaintedList* list_ = nullptr;
    QToolButton* narrator_ = nullptr;
    CharacterPictureAddresses* pictures_ = nullptr;
    std::unique_ptr<DressedRows> dressed_;
    DressedRowTicker* ticker_ = nullptr;
};

// A face with the speaker chevron badge at its bottom-end corner, turned while the picker is open.
class SpeakerFace : public QWidget {
    Q_OBJECT
public:
    SpeakerFace(QWidget* child, int size, bool open, QWidget* parent = nullptr);
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    QWidget* child() const { return child_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* child_;
    int size_;
    bool open_;
};

// The narrator's face: a circle of radius 15 in the primary container colour with an open book.
class NarratorFace : public QWidget {
    Q_OBJECT
public:
    explicit NarratorFace(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zt

#pragma once
// What the emoji pages share: the services they reach (the emoji state holder, the emoji service,
// the picture picker and the slot gate, replaceable in tests), the page bar with a back button and
// a centred title, and the name validator of the create and edit pages.
//
//     EmojiScreenServices services = EmojiScreenServices::fromLocator();
//     auto* bar = new EmojiPageBar(l10n.myEmojis(), 1040, page);
//     bar->addAction(Glyph::refresh, l10n.refresh(), [this] { reload(); });

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/utils/picked_file.h"
#include "core/widgets/glyphs.h"
#include "features/emojis/domain/custom_emoji.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace zt::async {
class Clock;
}

namespace zt {

class AppLocalizations;
class FloatingLabelField;
class EmojiBloc;
class EmojiService;

struct EmojiScreenServices {
    EmojiBloc* bloc = nullptr;
    EmojiService* emojis = nullptr;
    async::Clock* clock = nullptr;  // none: the default clock
    // One picture from the user's files; none when cancelled. Empty: the file dialog inside an
    // app-lock trip.
    std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* context)> pickPicture;
    // Whether an emoji slot is free (or was bought). Empty: the slot gate over the emoji service.
    std::function<QCoro::Task<bool>(QWidget* context)> ensureSlot;

    // The registered state holder and service, the default picker and gate.
    static EmojiScreenServices fromLocator();

    async::Clock& clockOrDefault() const;
    QCoro::Task<std::optional<PickedFile>> pick(QWidget* context) const;
    QCoro::Task<bool> slotFree(QWidget* context) const;
};

// The text the create and edit pages show for a name the rules refuse; "" for a usable one.
QString emojiNameError(const AppLocalizations& l10n, const QString& text);

// The framed picture of an emoji, `side` square: fitted inside, a ring while it loads, the
// broken-picture mark on failure.
QWidget* emojiPictureBox(const CustomEmoji& emoji, int side, QWidget* parent);

// Shows `hint` in the field only while it has the focus (the label stands where the hint would).
void setFocusHint(FloatingLabelField* field, const QString& hint);

// A page's bar: back (pops the page), the title centred, actions at the end; lined up with content
// `maxWidth` wide on large windows.
class EmojiPageBar : public QWidget {
    Q_OBJECT
public:
    EmojiPageBar(const QString& title, double maxWidth, QWidget* page);

    QToolButton* addAction(Glyph glyph, const QString& tooltip, std::function<void()> onPressed);
    // Puts a widget (a text button) at the end of the bar.
    void addTrailing(QWidget* widget);
    QLabel* title() const { return title_; }
    // The widget to add to the page's layout (the bar inside its content frame).
    QWidget* frame() const { return frame_; }

private:
    QWidget* frame_ = nullptr;
    QLabel* title_ = nullptr;
    QHBoxLayout* trailing_ = nullptr;
};

}  // namespace zt

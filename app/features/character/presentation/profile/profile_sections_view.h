#pragma once
// A character's profile sections, read-only, inside its profile card: facts as a two-column table
// (2 : 3), people as rows that may lead to the linked character's own card, a timeline on one rail of
// dots, and free text as paragraphs. Sections without entries are left out; with none left the view
// takes no room. A spoiler section shows its header and Reveal until revealed, then its body and Hide.
//
//     ProfileSectionsView::Inputs in;
//     in.sections = sections;                               // display order, prose already folded in
//     in.loadCharacter = [repo](QString id) { return repo->getCharacterCached(id); };
//     in.onOpenCharacter = [this](const QString& id) { open(id); };   // none in the preview
//     auto* view = new ProfileSectionsView(std::move(in), parent);
//
// A people row with a character id reads it once, when it is made: it is followable (a tap anywhere
// opens the character) while the read runs and after it found the character, never once it is known
// to be missing, and never without `onOpenCharacter`; in the preview a linked row keeps its link mark
// but does not react. Every text is plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/glyphs.h"
#include "features/character/domain/character.h"

class QLabel;
class QPushButton;

namespace zt {

class MediaService;

class ProfileSectionsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSectionGap = 20;

    struct Inputs {
        QList<ProfileSection> sections;
        std::function<void(const QString& characterId)> onOpenCharacter;
        std::function<QCoro::Task<std::optional<Character>>(QString characterId)> loadCharacter;
        std::function<std::optional<QString>(const Character& linked)> ownerNameOf;
        QHash<QString, Glyph> icons;  // by section title
        bool preview = false;
        MediaService* media = nullptr;
    };

    explicit ProfileSectionsView(Inputs inputs, QWidget* parent = nullptr);

    // The sections drawn (those with entries), in order.
    const QList<ProfileSection>& shownSections() const { return shown_; }
    bool isEmpty() const { return shown_.isEmpty(); }
    // Redraws the owner lines (the friends' rosters arrived).
    void refreshOwners();

    static Glyph defaultIconOf(ProfileSectionKind kind);

private:
    Inputs inputs_;
    QList<ProfileSection> shown_;
};

// One people entry; the view makes one per entry (exposed for tests).
class ProfilePersonRow : public QWidget {
    Q_OBJECT
public:
    enum class LinkStatus { unchecked, resolving, found, missing };

    ProfilePersonRow(ProfileEntry entry, const ProfileSectionsView::Inputs& inputs,
                     QWidget* parent = nullptr);

    LinkStatus status() const { return status_; }
    bool followable() const;
    bool looksLinked() const;
    QString displayName() const;
    const std::optional<Character>& resolved() const { return resolved_; }
    void refreshOwner();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QCoro::Task<> resolve();
    void redraw();

    ProfileEntry entry_;
    std::function<void(const QString&)> onOpen_;
    std::function<QCoro::Task<std::optional<Character>>(QString)> load_;
    std::function<std::optional<QString>(const Character&)> ownerNameOf_;
    bool preview_;
    MediaService* media_;
    LinkStatus status_ = LinkStatus::unchecked;
    std::optional<Character> resolved_;
    bool hovered_ = false;
    QWidget* avatarBox_ = nullptr;
    QLabel* name_ = nullptr;
    QWidget* link_ = nullptr;
    QLabel* owner_ = nullptr;
};

}  // namespace zt

#pragma once
// The mention panel's content: two tabs, "People" and "Characters", each with its count, over the
// rows of the current tab (60 px each), or one line when the tab has none.
//
//     auto* picker = new MentionPicker(query, candidates, [&](const Mention& m) { pick(m); }, maxHeight);
//     picker->setInputs(newQuery, newCandidates);          // on every change of the typed query
//     if (picker->handleKey(ComposerKey::of(*event), close)) return true;   // the composer asks first
//
// The highlight moves with the arrow keys and crosses from the last person to the first character
// and back; Enter, numpad Enter and Tab pick the highlighted row, Escape closes. Until the user
// chooses a tab (a tap, or arrows carried into the other tab) the picker shows the tab that has
// matches. The picker lives as long as the panel shows; its tab, highlight and choice with it.
// Faces are the people's pictures and the characters' avatars (the player's tiny face beside a
// character someone plays), each its initial until the picture is at hand.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "features/chat/presentation/mentions/mention_candidates.h"

class QLabel;

namespace zt::async {
class Clock;
}

namespace zt {

struct ComposerKey;
class CharacterPictureAddresses;
class MediaService;
class MentionTabBar;
class PaintedList;
class PaintedListModel;

class MentionPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;
    static constexpr int kTabHeight = 40;
    enum Tab { people = 0, characters = 1 };

    using OnPick = std::function<void(const Mention& mention)>;

    // `media` (may be null: characters show their initials) gives characters' picture addresses.
    MentionPicker(QString query, MentionCandidates candidates, OnPick onPick, int maxHeight,
                  async::Clock& clock, QWidget* parent = nullptr, MediaService* media = nullptr);
    ~MentionPicker() override;

    // New inputs from the composer (a changed query, candidates loaded meanwhile).
    void setInputs(QString query, MentionCandidates candidates);
    void setMaxHeight(int maxHeight);

    // True when the picker used the key.
    bool handleKey(const ComposerKey& event, const std::function<void()>& onClose);

    int tab() const { return tab_; }
    int highlighted() const { return highlighted_; }
    bool tabChosen() const { return tabChosen_; }
    const QList<MentionCandidate>& rows() const { return rowsOf(tab_); }
    const QString& query() const { return query_; }
    // Taps a tab as the user would.
    void chooseTab(int tab);
    // The row's key: "mention_" + kind + "_" + id.
    static QString rowKey(const MentionCandidate& candidate);
    // The address of the candidate's face as the rows draw it: a person's picture, a character's
    // avatar once its address is known; none draws the initial.
    std::optional<QString> faceUrl(const MentionCandidate& candidate);
    // The rows on the app's painted list, and the empty line (shown while the tab has no rows).
    PaintedList* rowsView() const { return rowsView_; }
    QLabel* emptyLine() const { return empty_; }
    MentionTabBar* tabBar() const { return tabs_; }

    QSize sizeHint() const override;

private:
    const QList<MentionCandidate>& rowsOf(int tab) const;
    void followMatches(bool queryChanged);
    void switchTo(int tab);
    void move(int delta);
    void reveal(int index);
    void refresh();
    void fillRows();

    QString query_;
    MentionCandidates candidates_;
    OnPick onPick_;
    int maxHeight_;
    int tab_ = people;
    int highlighted_ = 0;
    bool tabChosen_ = false;
    MentionTabBar* tabs_ = nullptr;
    PaintedListModel* rowsModel_ = nullptr;
    PaintedList* rowsView_ = nullptr;
    QLabel* empty_ = nullptr;
    CharacterPictureAddresses* pictures_ = nullptr;
};

}  // namespace zt

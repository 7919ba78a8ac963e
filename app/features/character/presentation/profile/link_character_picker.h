#pragma once
// The sheet in which the owner picks the character a people entry links to: their own characters (by
// the sort key of the name) and, grouped by friend, the friends' characters, with a search field once
// there are more than five in all. A query matching a friend's username lists all of that friend's
// characters; otherwise a friend is listed with the matching characters only.
//
//     const std::optional<LinkChoice> choice = co_await showCharacterPicker(this, own, rosters, failed,
//     media);
//
// Names and usernames are plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/character/domain/character.h"
#include "features/character/presentation/profile/profile_entry_sheet.h"
#include "features/friends/data/friends_models.h"

class QVBoxLayout;

namespace zt {

class AppLocalizations;
class MediaService;
class SearchField;

class CharacterPickerSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchFrom = 6;

    CharacterPickerSheet(QList<Character> own, std::optional<QList<FriendRoster>> rosters, bool failed,
                         MediaService* media, std::function<void(LinkChoice)> chosen, QWidget* context,
                         QWidget* parent = nullptr);

    int total() const;
    QList<Character> mine() const;
    QList<QPair<FriendRoster, QList<FriendCharacter>>> friends() const;
    void setQuery(const QString& query);
    void choose(const LinkChoice& choice);
    SearchField* searchField() const { return search_; }
    // The muted line under each header ("" when the section lists rows).
    QString mineNote() const { return mineNote_; }
    QString friendsNote() const { return friendsNote_; }
    bool friendsLoading() const;

private:
    void rebuild();
    QString query() const;
    const AppLocalizations& texts() const;

    QPointer<const QWidget> context_;
    QList<Character> sorted_;
    std::optional<QList<FriendRoster>> rosters_;
    bool failed_;
    MediaService* media_;
    std::function<void(LinkChoice)> chosen_;
    QString typed_;
    SearchField* search_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QString mineNote_;
    QString friendsNote_;
};

QCoro::Task<std::optional<LinkChoice>> showCharacterPicker(QWidget* context, QList<Character> own,
                                                           std::optional<QList<FriendRoster>> rosters,
                                                           bool failed, MediaService* media);

}  // namespace zt

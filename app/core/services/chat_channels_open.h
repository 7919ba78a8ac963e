#pragma once
// Which group rows of the chat list have their channel and thread list expanded, for the signed-in
// user and in memory only. Loading another user empties the set (and removes the form an earlier
// version saved under "chat_threads_open." + user id). UI thread only.

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace zt::prefs {
class Preferences;
}

namespace zt {

class ChatChannelsOpen : public QObject {
    Q_OBJECT
public:
    // Without a preferences store nothing is removed on load (a list screen's own instance).
    explicit ChatChannelsOpen(prefs::Preferences* prefs = nullptr, QObject* parent = nullptr);

    static QString legacyKey(const QString& userId);

    void load(const QString& userId);
    bool isOpen(const QString& rowId) const { return openIds_.contains(rowId); }
    void toggle(const QString& rowId);

    const QSet<QString>& openIds() const { return openIds_; }

Q_SIGNALS:
    void openIdsChanged();

private:
    prefs::Preferences* prefs_;
    std::optional<QString> userId_;
    QSet<QString> openIds_;
};

}  // namespace zt

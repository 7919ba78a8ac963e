#pragma once
// The reactions the signed-in user used last (at most 12, newest first), which the hold menu offers
// before the defaults, followed by the emoji picker's recently picked emojis. One account at a time;
// the list of an account is kept in the preferences store under "recent_reactions_" + account id.
// UI thread only.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zt::prefs {
class Preferences;
}

namespace zt {

class RecentReactions {
public:
    static constexpr int kMax = 12;

    // Reads the emoji picker's recently picked emojis; it may throw, which is logged and ignored.
    using PickedReader = std::function<QStringList()>;

    // `store` must outlive this object (or be null: nothing is read or kept then).
    explicit RecentReactions(prefs::Preferences* store = nullptr, PickedReader picked = {});

    // The process-wide instance the screens use; the composition root gives it its store.
    static RecentReactions& shared();
    void useStore(prefs::Preferences* store) { store_ = store; }
    void usePickedReader(PickedReader picked) { picked_ = std::move(picked); }

    // Switches to an account (the empty text for none) and reads its recent list and the picked
    // emojis. Never fails.
    void load(const QString& accountId);
    // Puts the reaction first, without repeating it, keeping 12; nothing without an account.
    void used(const QString& reaction);
    // Sign-out: forgets the account and its list; the picked emojis stay.
    void forgetAccount();

    // The recent list followed by the picked emojis that are not in it.
    QStringList current() const;
    const QStringList& recent() const { return recent_; }
    const std::optional<QString>& account() const { return account_; }

    // "recent_reactions_" + the account id, composed so that an id cannot reach into other keys.
    static QString keyFor(const QString& accountId);

private:
    prefs::Preferences* store_;
    PickedReader picked_;
    std::optional<QString> account_;
    QStringList recent_;
    QStringList pickedList_;
};

}  // namespace zt

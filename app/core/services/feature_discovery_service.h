#pragma once
// The "new feature" marks: fourteen fixed places of the interface show a dot until the user has
// visited them once. The marks live in the preferences store ("feature_seen_" + id) and are per
// device; listeners hear `changed` whenever a mark was written.
//
// A fresh install shows no dots at all (everything is new to a new user): the first start
// without the baseline key and without any trace of an earlier run marks all fourteen seen. An
// install that ran before gets the dots of the features that came with the update.
//
// New items: the catalogue items the release lists as new (NewItems) are badged inside their
// catalogue page, and buttons that lead to such a page (leads) show a dot until followed. Those
// marks belong to one account: the one signed in when an existing install first ran with the list
// ("new_items_for"); a fresh install and every other account see none. A page's marks are consumed
// by its first visit; a lead's dot comes back only when the list of its page's kinds changes.
//
// Store failures are swallowed: reads fail towards no mark. UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/onboarding/new_items.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

// A catalogue page whose items can carry new marks.
struct NewItemsPage {
    QString id;
    QStringList kinds;
    bool operator==(const NewItemsPage&) const = default;
};

// A button whose dot leads to a page.
struct NewItemsLead {
    QString id;
    NewItemsPage page;
    bool operator==(const NewItemsLead&) const = default;
};

class FeatureDiscoveryService : public QObject {
    Q_OBJECT

public:
    explicit FeatureDiscoveryService(prefs::Preferences& preferences, QObject* parent = nullptr);

    // The fourteen known feature ids, in order.
    static const QStringList& knownFeatures();
    static QString seenKey(const QString& featureId) { return QStringLiteral("feature_seen_") + featureId; }
    static inline const QString kBaselineKey = QStringLiteral("feature_discovery_baseline");
    static inline const QString kReleaseKey = QStringLiteral("new_items_release");
    static inline const QString kOwnerKey = QStringLiteral("new_items_for");
    static QString pageSeenKey(const QString& pageId) { return QStringLiteral("new_items_seen_") + pageId; }
    static QString leadKey(const QString& leadId) { return QStringLiteral("new_items_lead_") + leadId; }

    // "customize": every cosmetic kind but name fonts and frames; "name_fonts": those two, with the
    // picker's button "name_fonts.button" leading to it.
    static const NewItemsPage& customizePage();
    static const NewItemsPage& nameFontsPage();
    static const NewItemsLead& nameFontsLead();

    // Takes the first-run decision once per install (see above), loads the new items (through
    // `source`, default the start-up content) and decides their owner; awaited once at start.
    QCoro::Task<> initialize(AssetSource* source = nullptr);

    const NewItems& newItems() const { return newItems_; }

    // True for a known id whose seen mark is not set.
    bool isUnseen(const QString& featureId) const;
    bool anyUnseen(const QStringList& featureIds) const;
    // Marks a known, unseen id seen and notifies; anything else does nothing.
    void markSeen(const QString& featureId);
    // Marks every known, unseen id of the list and notifies once (not at all when none was).
    void markAllSeen(const QStringList& featureIds);

    // The page's new items that this visit shows as new (none on a second visit); consumes them.
    QSet<QString> visitNewItems(const NewItemsPage& page);
    // Whether the lead shows its dot: its page has unseen items and the lead was not followed for
    // the page's current list.
    bool showsLead(const NewItemsLead& lead) const;
    void followLead(const NewItemsLead& lead);

Q_SIGNALS:
    void changed();

private:
    QStringList pageItems(const NewItemsPage& page) const;
    QStringList unseenItems(const NewItemsPage& page) const;
    void decideOwner(const std::optional<QString>& userId, bool existingInstall);

    prefs::Preferences& preferences_;
    NewItems newItems_;
};

}  // namespace zt

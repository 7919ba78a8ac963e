#pragma once
// The "new feature" marks: fourteen fixed places of the interface show a dot until the user has
// visited them once. The marks live in the preferences store ("feature_seen_" + id) and are per
// device; listeners hear `changed` whenever a mark was written.
//
// A fresh install shows no dots at all (everything is new to a new user): the first start
// without the baseline key and without any trace of an earlier run marks all fourteen seen. An
// install that ran before gets the dots of the features that came with the update.
//
// This holds the feature marks; the new-item marks of catalogue pages come with the new-items
// list. UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>

namespace zt::prefs {
class Preferences;
}

namespace zt {

class FeatureDiscoveryService : public QObject {
    Q_OBJECT

public:
    explicit FeatureDiscoveryService(prefs::Preferences& preferences, QObject* parent = nullptr);

    // The fourteen known feature ids, in order.
    static const QStringList& knownFeatures();
    static QString seenKey(const QString& featureId) { return QStringLiteral("feature_seen_") + featureId; }
    static inline const QString kBaselineKey = QStringLiteral("feature_discovery_baseline");

    // Takes the first-run decision once per install (see above); awaited once at start.
    QCoro::Task<> initialize();

    // True for a known id whose seen mark is not set.
    bool isUnseen(const QString& featureId) const;
    bool anyUnseen(const QStringList& featureIds) const;
    // Marks a known, unseen id seen and notifies; anything else does nothing.
    void markSeen(const QString& featureId);
    // Marks every known, unseen id of the list and notifies once (not at all when none was).
    void markAllSeen(const QStringList& featureIds);

Q_SIGNALS:
    void changed();

private:
    prefs::Preferences& preferences_;
};

}  // namespace zt

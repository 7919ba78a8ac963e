#pragma once
// The stand-in's lasting state: the states that should outlive a run register here, and the store
// writes them all to one file of a state folder after changes and reads them back at start. Without a
// folder (every test unless it asks for one) nothing is written and the states live in memory only.
//
// A state registers once, from its route file, with a name and its JSON forms:
//
//     service.persist<ChatsState>(u"chats"_s, chatsToJson, chatsFromJson);
//     // QJsonObject chatsToJson(const ChatsState&); void chatsFromJson(ChatsState&, const QJsonObject&)
//
// Only what a user made belongs in the JSON (accounts, chats, messages); test knobs, held frames and
// connection ids stay out. fromJson reads into the state as it is at start (default-constructed: the
// folder is opened before anything else runs) and should be lenient: a missing key leaves the default,
// an unknown one is ignored. Names are the file's keys: never rename one.
//
// Changes: every HTTP answer and every socket frame marks the state changed, as does
// `FakeService::stateChanged()` (for work done outside a request, e.g. the scheduler). A short while
// after a change the whole state is written, atomically (a temporary file renamed over the old one) and
// owner-only, and only when its text differs from what was last written. `save()` writes at once.
//
// Start: `open(folder)` reads "<folder>/state.json". A missing file is a new world (`Opened::empty`: the
// caller seeds it); a file that is not readable JSON of the expected shape is moved aside to
// "state.json.damaged-<time>" with a warning and also answers `Opened::damaged`.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QTimer;

namespace zt::fake {

class StateStore : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        std::function<QJsonObject()> save;
        // Reads `json` into the state.
        std::function<void(const QJsonObject& json)> load;
    };

    enum class Opened { loaded, empty, damaged };

    explicit StateStore(QObject* parent = nullptr);
    ~StateStore() override;

    // A later entry with the same name replaces the earlier one.
    void add(Entry entry);
    bool has(const QString& name) const;

    // Takes the folder (made owner-only when missing) and reads its state file into the registered
    // states. `error` is set when the folder cannot be had at all (then nothing is written).
    Opened open(const QString& folder, QString* error = nullptr);
    bool isOpen() const { return !folder_.isEmpty(); }
    QString folder() const { return folder_; }
    QString filePath() const;
    // Where the last damaged file went (empty when none).
    QString movedAside() const { return movedAside_; }

    // Marks the state changed; the write follows after `debounceMs`.
    void changed();
    // Writes now when the state differs from the file. False (with a warning) when writing failed.
    bool save();
    void setDebounceMs(int ms);

    // The whole state as it would be written.
    QJsonObject snapshot() const;

private:
    void moveAside(const QString& why);

    std::vector<Entry> entries_;
    QString folder_;
    QString movedAside_;
    QByteArray lastWritten_;
    QTimer* debounce_;
};

}  // namespace zt::fake

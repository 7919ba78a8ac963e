#pragma once
// The stand-in's GIF service, under a base of its own (base::klipy, the "/api/v1" of the real one).
// One instance per service (`service.state<GifsState>()`); a generated catalogue and knobs, nothing
// a user makes, so nothing is kept in the state folder.
//
//   GET base::klipy/<key>/gifs/trending  page, per_page=30, customer_id, locale, content_filter,
//                                        format_filter=gif,webp → {"result": true, "data": {"data":
//                                        [items], "current_page", "per_page", "has_next"}}
//   GET base::klipy/<key>/gifs/search    the same with q (the catalogue's titles and tags that
//                                        contain the trimmed query, any letter case)
//   GET base::klipy/media/<slug>-<size>.<gif|webp>  a small generated picture of that item
// A key other than `key` answers 401; a missing or malformed query value 400. Each item carries
// "file": {"hd"|"md"|"sm"|"xs": {"gif"|"webp": {"url", "width", "height", "size"}}}.
// Knobs for tests: `failStatus` (answered instead, 0: none), `notJson`, `nonObjectElements` (a number
// and a text among the items), `itemWithoutPictures` (one item whose "file" is empty). A slow answer
// or a hang are scripted: `service.script("GET", base::klipy + "/<key>/gifs/search",
// {Step::pass().after(800)})` or `{Step::hang()}`.

#include <QString>
#include <QStringList>
#include <vector>

namespace zt::fake {

struct GifsState {
    struct Gif {
        QString slug;
        QString title;
        QStringList tags;
    };

    static inline const QString kTestKey = QStringLiteral("zantu-local-klipy-key");

    QString key = kTestKey;
    std::vector<Gif> catalogue = {{"cat-wave", "Cat waving hello", {"cat", "hello", "wave"}},
                                  {"cat-nap", "Sleepy cat", {"cat", "sleep", "tired"}},
                                  {"cat-box", "Cat in a box", {"cat", "box", "funny"}},
                                  {"cat-jump", "Cat jump fail", {"cat", "fail", "funny"}},
                                  {"dog-run", "Dog running on the beach", {"dog", "beach", "happy"}},
                                  {"dog-tilt", "Confused dog", {"dog", "confused", "what"}},
                                  {"party-time", "Party time", {"party", "celebrate", "dance"}},
                                  {"dance-floor", "Dance floor", {"dance", "party", "music"}},
                                  {"thumbs-up", "Thumbs up", {"yes", "ok", "good"}},
                                  {"facepalm", "Facepalm", {"fail", "sigh", "no"}},
                                  {"dragon-fire", "Dragon breathing fire", {"dragon", "fire", "fantasy"}},
                                  {"wizard-spell", "Wizard casting a spell", {"magic", "wizard", "fantasy"}},
                                  {"knight-bow", "Knight bows", {"knight", "respect", "fantasy"}},
                                  {"dice-roll", "Rolling dice", {"dice", "luck", "game"}},
                                  {"tea-time", "Tea time", {"tea", "relax", "cozy"}},
                                  {"rain-window", "Rain on the window", {"rain", "cozy", "sad"}},
                                  {"slow-clap", "Slow clap", {"clap", "bravo", "applause"}},
                                  {"mind-blown", "Mind blown", {"wow", "shock", "amazing"}},
                                  {"laughing", "Laughing out loud", {"lol", "laugh", "funny"}},
                                  {"crying", "Crying", {"sad", "tears", "cry"}},
                                  {"hug", "Big hug", {"hug", "love", "friends"}},
                                  {"heart-eyes", "Heart eyes", {"love", "crush", "cute"}},
                                  {"shrug", "Shrug", {"whatever", "idk", "meh"}},
                                  {"wave-bye", "Waving goodbye", {"bye", "wave", "farewell"}}};

    int failStatus = 0;
    bool notJson = false;
    bool nonObjectElements = false;
    bool itemWithoutPictures = false;
};

}  // namespace zt::fake

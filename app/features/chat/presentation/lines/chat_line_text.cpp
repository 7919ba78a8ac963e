/*
 * Turns a chat event message into one localized sentence, and separately lists the people and
 * characters the event mentions. `of` resolves actor and target through `person`, works out how
 * the reader relates to them, and hands both to the localized text for the event's kind. `ofRun`
 * reduces a run to its distinct authors and falls back on `of` for the last message when no group
 * sentence fits. `ChatLineDetails::of` does no lookups and no localizing: it copies ids, carried
 * names and times, so whoever shows them resolves the names. The lookup callbacks and the clock
 * may be left unset, and each has a fallback.
 */
#include "features/chat/presentation/lines/chat_line_text.h"

#include <QLocale>
#include <QRegularExpression>

#include "core/utils/date_formats.h"
#include "core/utils/username_rules.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

// The whitespace on both sides of a break goes with it, so "Night\n    watch" becomes "Night
// watch" and a run of several breaks still leaves one space. Spaces inside a line with no break
// stay as they are.
QString oneLine(const QString& title) {
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return QString(title).replace(breaks, QStringLiteral(" ")).trimmed();
}

}  // namespace

// The looked-up name comes before the carried one, so a line shows a person's present name rather
// than the one stored with the event.
QString ChatLineText::person(const QString& userId, const std::optional<QString>& carried) const {
    if (userName)
        if (const std::optional<QString> name = userName(userId)) {
            // The empty fallback makes a rejected name recognizable: an empty result falls through
            // to the carried name instead of ending at "Unknown User" too early.
            const QString clean = sanitizeUsername(*name, QString());
            if (!clean.isEmpty())
                return clean;
        }
    return sanitizeUsername(carried, l10n.unknownUser());
}

QString ChatLineText::when(const QDateTime& time) const {
    const QDateTime local = time.toLocalTime();
    // Both times are turned to local time before their years are compared. Near New Year the UTC
    // year can differ from the reader's, and comparing across zones would show or drop the year
    // wrongly.
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    const bool thisYear = local.date().year() == now.toLocalTime().date().year();
    // The skeletons "MMMEd" / "yMMMEd" and "jm" in the locale's own order of pieces ("Sat, Dec 19",
    // "Sa., 19. Dez.").
    return skeletonDate(thisYear ? QStringLiteral("MMMEd") : QStringLiteral("yMMMEd"), localeName, local) +
           QLatin1Char(' ') + skeletonDate(QStringLiteral("jm"), localeName, local);
}

namespace {

// Names as a line says them: one alone, two or three joined, more as the first two and how many else.
QString listed(const AppLocalizations& l10n, const QStringList& names,
               QString (AppLocalizations::*two)(const QString&, const QString&) const,
               QString (AppLocalizations::*three)(const QString&, const QString&, const QString&) const,
               QString (AppLocalizations::*more)(const QString&, const QString&, qint64) const) {
    // The member pointers let people and characters share this counting while keeping their own
    // wording. The open-ended form starts at four names, so its number is at least 2: five names
    // give the first two and 3.
    switch (names.size()) {
        case 0:
            return {};
        case 1:
            return names[0];
        case 2:
            return (l10n.*two)(names[0], names[1]);
        case 3:
            return (l10n.*three)(names[0], names[1], names[2]);
        default:
            return (l10n.*more)(names[0], names[1], names.size() - 2);
    }
}

}  // namespace

QString ChatLineText::characters(const QStringList& names) const {
    return listed(l10n, names, &AppLocalizations::chatLineCharactersTwo,
                  &AppLocalizations::chatLineCharactersThree, &AppLocalizations::chatLineCharactersMore);
}

QString ChatLineText::people(const QStringList& names) const {
    return listed(l10n, names, &AppLocalizations::chatLinePeopleTwo, &AppLocalizations::chatLinePeopleThree,
                  &AppLocalizations::chatLinePeopleMore);
}

std::optional<QString> ChatLineText::of(const Message& m) const {
    if (m.messageType != MessageType::system || !m.chatEvent)
        return std::nullopt;
    const ChatEvent& e = *m.chatEvent;
    // With no current user nobody is "you", and the line reads as a third person would see it.
    // This test also comes before the target test below, so a reader who is both actor and target
    // is addressed as the actor.
    const bool byMe = currentUserId && *currentUserId == m.userId;
    const QString who = byMe ? QStringLiteral("you") : QStringLiteral("other");
    // The three kinds that name a second person also know "target": the reader is the one acted upon.
    const QString whoWithTarget =
        byMe ? QStringLiteral("you")
             : (currentUserId && e.targetId && *e.targetId == *currentUserId ? QStringLiteral("target")
                                                                             : QStringLiteral("other"));
    const QString actor = person(m.userId, m.username);
    // Without a target id there is nobody to look up, so only the name carried by the event can be
    // used.
    const QString target =
        e.targetId ? person(*e.targetId, e.targetName) : sanitizeUsername(e.targetName, l10n.unknownUser());
    // A missing flag counts as off: a picture event without it reads as a removal.
    const bool on = e.on.value_or(false);
    // The lambda hides the member of the same name, hence `this->` for the callback. An empty name
    // counts as missing at both steps, so the sentence never gets a blank character.
    auto characterName = [&](const ChatEventCharacter& c) {
        if (c.name && !c.name->isEmpty())
            return *c.name;
        if (this->characterName)
            if (const auto loaded = this->characterName(c.id); loaded && !loaded->isEmpty())
                return *loaded;
        return l10n.character();
    };
    // Same order and length as `e.characters`; the single AI character case relies on this when it
    // takes `names[0]`.
    QStringList names;
    for (const ChatEventCharacter& c : e.characters)
        names.append(characterName(c));
    const QLocale locale(localeName);
    const QString title = oneLine(e.title.value_or(QString()));
    switch (e.kind) {
        case ChatEventKind::chatCreated:
            return l10n.chatLineCreated(who, actor);
        case ChatEventKind::memberJoined:
            return l10n.chatLineJoined(who, actor);
        case ChatEventKind::memberLeft:
            return l10n.chatLineLeft(who, actor);
        case ChatEventKind::memberRemoved:
            return l10n.chatLineRemoved(whoWithTarget, actor, target);
        case ChatEventKind::titleChanged:
            return l10n.chatLineTitleChanged(who, actor, title);
        case ChatEventKind::startedFrom:
            return l10n.chatLineStartedFrom(who, actor, title);
        case ChatEventKind::descriptionChanged:
            return l10n.chatLineDescriptionChanged(who, actor);
        case ChatEventKind::storyChanged:
            return l10n.chatLineStoryChanged(who, actor);
        case ChatEventKind::pictureChanged:
            return on ? l10n.chatLinePictureChanged(who, actor) : l10n.chatLinePictureRemoved(who, actor);
        case ChatEventKind::worldListing:
            return on ? l10n.chatLineWorldOn(who, actor) : l10n.chatLineWorldOff(who, actor);
        case ChatEventKind::public_:
            return on ? l10n.chatLinePublic(who, actor) : l10n.chatLinePrivate(who, actor);
        case ChatEventKind::nsfw:
            return on ? l10n.chatLineNsfwOn(who, actor) : l10n.chatLineNsfwOff(who, actor);
        case ChatEventKind::moderationNsfw:
            return l10n.chatLineModerationNsfw();
        case ChatEventKind::aiCharacters:
            return on ? l10n.chatLineAiOn(who, actor) : l10n.chatLineAiOff(who, actor);
        case ChatEventKind::narratorForEveryone:
            return on ? l10n.chatLineNarratorOn(who, actor) : l10n.chatLineNarratorOff(who, actor);
        case ChatEventKind::sessionScheduled:
            return l10n.chatLineSessionScheduled(who, actor, e.at ? when(*e.at) : QString());
        case ChatEventKind::sessionCancelled:
            return l10n.chatLineSessionCancelled(who, actor, e.at ? when(*e.at) : QString());
        case ChatEventKind::charactersAdded:
            // Only a lone AI character gets the special sentence. Among several the mark is
            // dropped, since the list form has no place for it.
            if (e.characters.size() == 1 && e.characters[0].ai)
                return l10n.chatLineAiCharacterAdded(who, actor, names[0]);
            return l10n.chatLineCharactersAdded(who, actor, characters(names));
        case ChatEventKind::charactersRemoved:
            return l10n.chatLineCharactersRemoved(who, actor, characters(names));
        case ChatEventKind::roleGiven:
            return l10n.chatLineRoleGiven(whoWithTarget, actor, target, e.role ? e.role->name : QString());
        case ChatEventKind::roleTaken:
            return l10n.chatLineRoleTaken(whoWithTarget, actor, target, e.role ? e.role->name : QString());
        case ChatEventKind::messageDeleted:
            return l10n.chatLineDeletedByModerator();
        case ChatEventKind::game: {
            if (!e.game)
                return std::nullopt;
            // The locale groups the digits, 1250 becoming "1,250" in en_US. Missing numbers are
            // written as 0.
            const QString points = locale.toString(e.game->points.value_or(0));
            const QString total = locale.toString(e.game->total.value_or(0));
            switch (e.game->event) {
                case GameLineEvent::joined:
                    return l10n.chatLineGameJoined(who, actor);
                case GameLineEvent::banked:
                    return l10n.chatLineGameBanked(who, actor, points, total);
                case GameLineEvent::farkled:
                    // Missing points count as 0 here too, so a farkle names a number only when at
                    // least 1 point was lost.
                    if (e.game->points.value_or(0) >= 1)
                        return l10n.chatLineGameFarkled(who, actor, points);
                    return l10n.chatLineGameFarkledNothing(who, actor);
                case GameLineEvent::timedOut:
                    return l10n.chatLineGameTimedOut(who, actor);
                case GameLineEvent::won:
                    return l10n.chatLineGameWon(who, actor, total);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<QString> ChatLineText::ofRun(const QList<Message>& run) const {
    if (run.isEmpty())
        return std::nullopt;
    QStringList ids, names;
    // People are told apart by id, not by name, so two users with the same name both stay. Order
    // is that of first appearance: Ann, Bob, Ann, Cid gives three names.
    for (const Message& m : run)
        if (!ids.contains(m.userId)) {
            ids.append(m.userId);
            names.append(person(m.userId, m.username));
        }
    // The last message alone decides the kind, so the caller must group only messages of one kind
    // into a run.
    const Message& last = run.last();
    // One person joining twice leaves a single name, which takes the ordinary sentence below and
    // can therefore read "You joined".
    if (names.size() >= 2 && last.chatEvent) {
        if (last.chatEvent->kind == ChatEventKind::memberJoined)
            return l10n.chatLineManyJoined(people(names));
        if (last.chatEvent->kind == ChatEventKind::memberLeft)
            return l10n.chatLineManyLeft(people(names));
    }
    return of(last);
}

ChatLineDetails ChatLineDetails::of(const Message& m, const std::optional<QList<Message>>& run) {
    ChatLineDetails out;
    if (!m.chatEvent)
        return out;
    auto add = [&](const QString& id, const std::optional<QString>& name,
                   const std::optional<QDateTime>& at) {
        // "system" stands as the author of lines nobody wrote, so it must not become a person in
        // the list.
        if (id.isEmpty() || id == QLatin1String("system"))
            return;
        // A repeated id is dropped along with its time, so a person in a run keeps the time of
        // their first line.
        for (const ChatLinePerson& p : out.people)
            if (p.userId == id)
                return;
        out.people.append({id, name, at});
    };
    const ChatEventKind kind = m.chatEvent->kind;
    // A given run replaces the actor and target logic altogether; an empty one yields no people.
    if (run) {
        for (const Message& r : *run)
            add(r.userId, r.username, r.createdAt);
    } else if (kind != ChatEventKind::moderationNsfw && kind != ChatEventKind::messageDeleted) {
        add(m.userId, m.username, std::nullopt);
        if ((kind == ChatEventKind::memberRemoved || kind == ChatEventKind::roleGiven ||
             kind == ChatEventKind::roleTaken) &&
            m.chatEvent->targetId)
            add(*m.chatEvent->targetId, m.chatEvent->targetName, std::nullopt);
    }
    // Characters come from `m` alone, also when a run is given.
    out.characters = m.chatEvent->characters;
    return out;
}

}  // namespace zt

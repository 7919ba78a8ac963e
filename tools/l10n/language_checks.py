"""Checks of one language beyond the shared ones, in one table keyed by language code.

The validator runs the shared checks (validate_catalogue.py) on every language in the manifest's
`complete` list, then the entry of this table for that language:

  CHECKS["de"] = LanguageChecks(
      exempt={"digits": {"farkleGuideScoreThreeOnes"}},    # the written texts allow these
      checks=[no_straight_apostrophe],                     # extra rules of the language
  )

  exempt   keys a shared check passes over, by check: "digits" (digit runs against English),
           "ellipsis" (the final "..." or "…"), "nbsp" (no-break spaces against English),
           "productName" (where "Zantux" stands)
  checks   functions (key, text, english, given) -> list of fault lines (empty when it fits);
           `text` and `english` are the message sources, `given` the language's given data
           with "mended" (the language's @@mended map) beside it

Each language fills its entry when its texts land.
"""

from __future__ import annotations

import re
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

sys.path.insert(0, str(Path(__file__).resolve().parent))
import catalogue as cat  # noqa: E402

Check = Callable[[str, str, str, dict], list[str]]


@dataclass
class LanguageChecks:
    exempt: dict[str, set[str]] = field(default_factory=dict)
    checks: list[Check] = field(default_factory=list)

    def exempts(self, check: str, key: str) -> bool:
        return key in self.exempt.get(check, set())


def no_blank_before_mark(key: str, text: str, english: str, given: dict) -> list[str]:
    """German and Spanish set "?", "!", ":" and ";" straight after the word, never after a blank."""
    found = re.search(r"[ \u00a0\u202f][?!:;]", text)
    return [f"a blank before {found.group(0)[-1]!r}"] if found else []


def no_ai_word(key: str, text: str, english: str, given: dict) -> list[str]:
    """German says "KI"; "AI" standing as a word is English left behind."""
    return [f"\"AI\" as a word (German says \"KI\")"] if re.search(r"\bAI\b", text) else []


def opening_marks_match(key: str, text: str, english: str, given: dict) -> list[str]:
    """Spanish opens every question with "¿" and every exclamation with "¡", lower-case lines too."""
    faults = []
    for opening, closing in (("¿", "?"), ("¡", "!")):
        if text.count(opening) != text.count(closing):
            faults.append(f"{text.count(opening)} {opening!r} for {text.count(closing)} {closing!r}")
    return faults


def no_ampersand(key: str, text: str, english: str, given: dict) -> list[str]:
    """Spanish writes "y" for "&"."""
    return ['"&" (Spanish writes "y")'] if "&" in text else []


def no_ampersand_it(key: str, text: str, english: str, given: dict) -> list[str]:
    """Italian writes "e" (or "ed") for "&"."""
    return ['"&" (Italian writes "e")'] if "&" in text else []


def typographic_apostrophe_only_where_given(key: str, text: str, english: str, given: dict) -> list[str]:
    """Italian keeps the straight apostrophe; the curly one stands only in the text that asks for it."""
    if key == "worldGuidelinesWarning":
        return []
    return ['a curly apostrophe "\u2019"'] if "\u2019" in text else []


def one_space_before_mark(key: str, text: str, english: str, given: dict) -> list[str]:
    """French plain texts set exactly one ordinary space before "?", "!", ":" and ";"."""
    if "{" in text:
        return []  # messages place their no-break spaces as written, checked against the given forms
    faults = []
    for found in re.finditer(r"[?!:;]", text):
        at = found.start()
        before = text[:at]
        if re.search(r"\d$", before) and re.match(r"\d", text[at + 1 :]):
            continue  # a time or ratio, not a sentence mark
        if not before.endswith(" ") or before.endswith("  ") or re.search(r"[\u00a0\u202f] ?$", before):
            faults.append(f"not one ordinary space before {found.group(0)!r}")
    return faults


def typographic_apostrophe_once(key: str, text: str, english: str, given: dict) -> list[str]:
    """French plain texts elide with the straight apostrophe; one written text keeps the typographic one."""
    if "{" not in text and "\u2019" in text and key != "worldGuidelinesBrowseBody":
        return ["a typographic apostrophe"]
    return []


def no_ampersand_fr(key: str, text: str, english: str, given: dict) -> list[str]:
    """French writes "et" where English writes "&"."""
    return ["\"&\" instead of \"et\""] if "&" in text else []


# Portuguese joins the article to a preposition before the product name ("do", "ao", "no", "pelo",
# "pro"); only after "app" does the name stand bare.
_PT_BEFORE_PRODUCT = {"o", "do", "ao", "no", "pelo", "pro", "app"}


def article_before_product_name(key: str, text: str, english: str, given: dict) -> list[str]:
    """Portuguese says "o Zantux", "do Zantux", "no app Zantux", never a bare "Zantux"."""
    faults = []
    for found in re.finditer(r"Zantux", text):
        before = re.search(r"(\w+)\s+$", text[: found.start()])
        if not before or before.group(1).lower() not in _PT_BEFORE_PRODUCT:
            faults.append('"Zantux" without its article (o, do, ao, no, pelo, pro) or "app" before it')
    return faults


def no_guillemets(key: str, text: str, english: str, given: dict) -> list[str]:
    """Portuguese quotes with straight or curly double quotes, never with guillemets."""
    return ["guillemets"] if re.search("[\u00ab\u00bb\u2039\u203a]", text) else []


def english_argument_order(key: str, text: str, english: str, given: dict) -> list[str]:
    """The arguments first appear in English's order, given texts included (a name may repeat)."""
    if "{" not in english:
        return []
    got = cat.arg_order(cat.parse_message(text))
    want = cat.arg_order(cat.parse_message(english))
    if [a for a in got if a in want] != [a for a in want if a in got]:
        return [f"arguments first appear in the order {got}, English {want}"]
    return []


# Russian texts that stay in Latin letters: outside names and formats standing alone, and the
# English-only GIF label written the English way.
_RU_LATIN = {"attachmentGif", "attachmentKindGifs", "attachmentKindPdfs"}


def cyrillic_text(key: str, text: str, english: str, given: dict) -> list[str]:
    """A Russian text with letters holds Cyrillic ones, save those equal to English by nature."""
    if key in _RU_LATIN or key in given.get("sameAsEnglish", []):
        return []
    literal = cat.literal_text(cat.parse_message(text))
    if re.search(r"[^\W\d_]", literal) and not re.search("[\u0400-\u04ff]", literal):
        return ["no Cyrillic letter"]
    return []


def category_words(key: str, text: str, english: str, given: dict) -> list[str]:
    """Each form of a plural part holds the word the written texts give for its category ("кредит",
    "кредита", "кредитов"); a mended key may say its count otherwise."""
    rows = given.get("categoryWords", {}).get(key, [])
    if not rows or key in given.get("mended", {}):
        return []
    parts = [n for n in cat.walk(cat.parse_message(text)) if isinstance(n, cat.Plural)]
    faults = []
    for words in rows:
        def holds(part: cat.Plural) -> bool:
            return all(c in part.forms and re.search(rf"(?<!\w){re.escape(w)}(?!\w)",
                                                     cat.format_message(part.forms[c]))
                       for c, w in words.items())
        if not any(holds(p) for p in parts):
            faults.append("no plural part declines as " + ", ".join(f"{c} {w!r}" for c, w in words.items()))
    return faults


# Japanese texts that stay in Latin letters: formats standing alone, the English-only GIF label
# written the English way, and the game's own name in its guide's heading.
_JA_LATIN = {"attachmentGif", "attachmentKindGifs", "attachmentKindPdfs", "farkleGuideFarkleTitle"}


def japanese_text(key: str, text: str, english: str, given: dict) -> list[str]:
    """A Japanese text with letters holds kana or kanji, save those equal to English by nature (a list
    of names joined by "、" has no letters of its own)."""
    if key in _JA_LATIN or key in given.get("sameAsEnglish", []):
        return []
    literal = cat.literal_text(cat.parse_message(text))
    if re.search(r"[^\W\d_]", literal) and not re.search("[\u3041-\u30ff\u4e00-\u9fff]", literal):
        return ["no kana or kanji"]
    return []


def japanese_marks(key: str, text: str, english: str, given: dict) -> list[str]:
    """Japanese asks and exclaims with the full-width "？" and "！"; plain texts have no ASCII comma or
    double quote; no text has an ideographic space, half-width katakana or full-width Latin."""
    literal = cat.literal_text(cat.parse_message(text))
    faults = [f"ASCII {mark!r}" for mark in "?!" if mark in literal]
    if "{" not in english:
        faults += [f"ASCII {mark!r} in a plain text" for mark in ',"' if mark in literal]
    for pattern, what in (("\u3000", "an ideographic space"), ("[\uff65-\uff9f]", "half-width katakana"),
                          ("[\uff10-\uff19\uff21-\uff3a\uff41-\uff5a]", "full-width Latin")):
        if re.search(pattern, literal):
            faults.append(what)
    return faults


# The counter word after each count, by key and argument.
_JA_COUNTERS: dict[str, dict[int, str]] = {
    **{k: {1: "人"} for k in ("channelPeopleCount", "rolesMemberCount", "approveIntoThreadPeople",
                             "friendsCount", "messageInfoReadBy", "messageInfoNotReadYet", "sessionGoing",
                             "chatSeatsAdded", "chatCharacterCount", "folderCharacterCount",
                             "slotsCharactersAdded")},
    "channelPeopleOfChat": {1: "人", 2: "人"}, "chatLinePeopleMore": {3: "人"},
    "chatSeatsSheetBody": {1: "人", 2: "席", 3: "人"}, "earnInviteBody": {2: "人"},
    "earnInviteProgress": {1: "人", 2: "人"},
    "slotsCharactersSheetBody": {1: "人", 2: "人", 3: "枠", 4: "人"},
    **{k: {1: "体"} for k in ("charactersSelected", "nCharactersSelected")},
    "chatLineCharactersMore": {3: "体"},
    **{k: {1: "件"} for k in ("folderChatCount", "notifMutedChatsCount", "addToFolderButton",
                             "folderActiveToday", "folderChatsNotRemoved", "deleteFolderJoinedDetail",
                             "deleteFolderOwnedDetail", "deleteFolderWithChats", "slotsChatsAdded",
                             "chatThreadCount", "threadGroupMainAndThreads", "deleteChatThreadsNote",
                             "leaveChatThreadsNote", "deleteThreadsConfirmation", "leaveThreadsConfirmation",
                             "channelGroupMainAndChannels", "messagesCount", "messagesLoaded",
                             "searchNMessages", "nResults", "invitationsSent", "invitesSkippedFull",
                             "joinRequestsShowAll", "translateMoreAdded")},
    "slotsChatsSheetBody": {1: "件", 2: "件", 3: "枠", 4: "件"}, "translateLimitBody": {1: "件", 2: "件"},
    **{k: {1: "個"} for k in ("channelLimitReached", "slotsEmojisAdded", "diceThemeLimitReached")},
    "slotsEmojisSheetBody": {1: "個", 2: "個", 3: "枠", 4: "個"}, "farkleKeepAndRoll": {1: "個", 2: "個"},
    "imagesReadyToUpload": {1: "枚"}, "slotsImagesAdded": {2: "枚"},
    "slotsImagesSheetBody": {2: "枚", 3: "枚", 4: "枠", 5: "枚"},
    **{k: {1: "枠", 2: "枠"} for k in ("slotsUsed", "slotsImagesUsed", "slotsSheetPartial")},
    **{k: {1: "つ"} for k in ("slotsSheetConfirm", "slotsAddHint", "unlockNameToSaveBody")},
    **{k: {1: "席", 2: "席"} for k in ("chatSeatsTaken", "farkleSeatsTaken")},
    **{k: {1: "席"} for k in ("chatSeatsAddHint", "chatSeatsMaxReached", "chatSeatsSheetConfirm")},
    **{k: {1: "点"} for k in ("shopPieceCount", "shopPackAllFor", "shopPackRestFor", "shopRestOneByOne")},
    "shopPiecesOwned": {1: "点", 2: "点"}, "tourPageOf": {1: "ページ", 2: "ページ"},
    **{k: {1: "分"} for k in ("durationMinutes", "farkleMinutes", "sessionReminderBody",
                             "sessionStartsInMinutes", "sessionTooSoon")},
    "durationHoursMinutes": {1: "時間", 2: "分"}, "worldBoostDescription": {1: "時間"},
    "activityLastMessageDays": {1: "日"}, "activityLastMessageWeeks": {1: "週間"},
    "activityLastMessageMonths": {1: "か月"}, "activityLastMessageYears": {1: "年"}, "sessionTooFar": {1: "日"},
}


def japanese_counters(key: str, text: str, english: str, given: dict) -> list[str]:
    """Each count is followed by the counter word of what it counts ("{1}件", "{1}人"), also where
    a plural part follows the count and holds the counter in each form."""
    return counters_follow(_JA_COUNTERS, key, text, given)


def counters_follow(table: dict[str, dict[int, str]], key: str, text: str, given: dict) -> list[str]:
    """The faults of a message whose counts of `table` do not run straight into their counters."""
    counters = table.get(key)
    if not counters or key in given.get("mended", {}):
        return []
    faults: list[str] = []

    def starts(node, counter: str) -> bool:
        if isinstance(node, cat.Text):
            return node.value.startswith(counter)
        if isinstance(node, cat.Plural):
            return all(form and starts(form[0], counter) for form in node.forms.values())
        return False

    def visit(seq: list) -> None:
        for i, node in enumerate(seq):
            if isinstance(node, cat.Arg) and node.index in counters:
                if i + 1 < len(seq) and not starts(seq[i + 1], counters[node.index]):
                    faults.append(f"{{{node.index}}} not followed by {counters[node.index]!r}")
            elif isinstance(node, cat.Plural):
                for form in node.forms.values():
                    visit(form)
            elif isinstance(node, cat.Select):
                for case in node.cases.values():
                    visit(case)

    visit(cat.parse_message(text))
    return faults


# Chinese texts that stay in Latin letters: the English-only GIF label written the English way and
# the game's own name in its guide's heading.
_ZH_LATIN = {"attachmentGif", "farkleGuideFarkleTitle"}


def han_text(key: str, text: str, english: str, given: dict) -> list[str]:
    """A Chinese text with letters holds Han characters, save those equal to English by nature."""
    if key in _ZH_LATIN or key in given.get("sameAsEnglish", []):
        return []
    literal = cat.literal_text(cat.parse_message(text))
    if re.search(r"[^\W\d_]", literal) and not re.search("[\u4e00-\u9fff]", literal):
        return ["no Han character"]
    return []


_ZH_FULL_WIDTH = "。，、？！：；（）“”"


def chinese_marks(key: str, text: str, english: str, given: dict) -> list[str]:
    """Chinese punctuates with full-width marks: no ASCII comma, "?" or "!", and no blank beside a
    full-width mark (the terms line's opening keeps the blank it is joined by)."""
    faults = []
    for node in cat.walk(cat.parse_message(text)):
        if not isinstance(node, cat.Text):
            continue
        faults += [f"ASCII {mark!r}" for mark in ",?!" if mark in node.value]
        if key != "alreadyHaveAccount" and re.search(
                f"[ \u00a0][{_ZH_FULL_WIDTH}]|[{_ZH_FULL_WIDTH}][ \u00a0]", node.value):
            faults.append("a blank beside a full-width mark")
    return sorted(set(faults))


# The counter word (or the noun that needs none) after each count, by key and argument.
_ZH_COUNTERS: dict[str, dict[int, str]] = {
    **{k: {1: "个"} for k in (
        "deleteFolderJoinedDetail", "deleteFolderOwnedDetail", "deleteFolderWithChats", "folderChatCount",
        "folderChatsNotRemoved", "notifMutedChatsCount", "slotsChatsAdded", "channelGroupMainAndChannels",
        "channelLimitReached", "chatThreadCount", "deleteChatThreadsNote", "deleteThreadsConfirmation",
        "leaveChatThreadsNote", "leaveThreadsConfirmation", "threadGroupMainAndThreads", "charactersSelected",
        "chatCharacterCount", "folderCharacterCount", "nCharactersSelected", "slotsCharactersAdded",
        "chatSeatsAddHint", "chatSeatsMaxReached", "chatSeatsSheetConfirm", "slotsAddHint", "slotsSheetConfirm",
        "invitationsSent", "invitesSkippedFull", "slotsEmojisAdded", "nResults", "unlockNameToSaveBody",
        "activityLastMessageMonths", "diceThemeLimitReached", "translateLimitBuy", "addToFolderButton",
        "folderActiveToday")},
    **{k: {1: "个", 2: "个", 3: "个", 4: "个"} for k in (
        "slotsChatsSheetBody", "slotsCharactersSheetBody", "slotsEmojisSheetBody")},
    **{k: {1: "个", 2: "个"} for k in (
        "chatSeatsTaken", "farkleSeatsTaken", "slotsImagesUsed", "slotsSheetPartial", "slotsUsed")},
    "chatLineCharactersMore": {3: "个"},
    **{k: {1: "条"} for k in ("messagesCount", "messagesLoaded", "searchNMessages")},
    "translateLimitBody": {1: "条", 2: "条", 3: "个"},
    "imagesReadyToUpload": {1: "张"}, "slotsImagesAdded": {2: "张"},
    "slotsImagesSheetBody": {2: "张", 3: "张", 4: "个", 5: "张"},
    "earnInviteBody": {2: "位"}, "earnInviteProgress": {1: "位", 2: "位"}, "friendsCount": {1: "位"},
    **{k: {1: "件"} for k in ("shopPackAllFor", "shopPackRestFor", "shopPieceCount", "shopRestOneByOne")},
    "shopPiecesOwned": {1: "件", 2: "件"}, "farkleKeepAndRoll": {2: "颗"}, "translateMoreAdded": {1: "次"},
    "tourPageOf": {1: "页", 2: "页"},
    **{k: {1: "人"} for k in ("approveIntoThreadPeople", "channelPeopleCount", "chatSeatsAdded",
                             "messageInfoNotReadYet", "messageInfoReadBy", "rolesMemberCount", "sessionGoing")},
    "channelPeopleOfChat": {1: "人", 2: "人"}, "chatLinePeopleMore": {3: "人"},
    "chatSeatsSheetBody": {1: "人", 2: "个", 3: "人"},
    **{k: {1: "分钟"} for k in ("durationMinutes", "farkleMinutes", "sessionReminderBody",
                               "sessionStartsInMinutes", "sessionTooSoon")},
    "durationHoursMinutes": {1: "小时", 2: "分"}, "worldBoostDescription": {1: "小时"},
    "activityLastMessageDays": {1: "天"}, "activityLastMessageWeeks": {1: "周"},
    "activityLastMessageYears": {1: "年"}, "sessionTooFar": {1: "天"},
}


def chinese_counters(key: str, text: str, english: str, given: dict) -> list[str]:
    """Each count is followed by its counter word, spaced ("{1} 个") or tight ("{1}件"), also where a
    plural part follows the count and holds the counter in each form."""
    counters = _ZH_COUNTERS.get(key)
    if not counters or key in given.get("mended", {}):
        return []
    faults: list[str] = []

    def starts(node, counter: str) -> bool:
        if isinstance(node, cat.Text):
            return node.value.lstrip(" ").startswith(counter)
        if isinstance(node, cat.Plural):
            return all(form and starts(form[0], counter) for form in node.forms.values())
        return False

    def visit(seq: list) -> None:
        for i, node in enumerate(seq):
            if isinstance(node, cat.Arg) and node.index in counters:
                if i + 1 >= len(seq) or not starts(seq[i + 1], counters[node.index]):
                    faults.append(f"{{{node.index}}} not followed by {counters[node.index]!r}")
            elif isinstance(node, cat.Plural):
                for form in node.forms.values():
                    visit(form)
            elif isinstance(node, cat.Select):
                for case in node.cases.values():
                    visit(case)

    visit(cat.parse_message(text))
    return sorted(set(faults))


def english_order_but_given(key: str, text: str, english: str, given: dict) -> list[str]:
    """English's order of first appearance, but where the given data fixes another order."""
    if key in given.get("order", {}):
        return []
    return english_argument_order(key, text, english, given)


# Korean texts that stay in Latin letters: formats standing alone and the English-only GIF label
# written the English way.
_KO_LATIN = {"attachmentGif", "attachmentKindGifs", "attachmentKindPdfs"}


def korean_text(key: str, text: str, english: str, given: dict) -> list[str]:
    """A Korean text with letters holds Hangul, save those equal to English by nature; no text
    holds Hanja, kana or a full-width mark."""
    literal = cat.literal_text(cat.parse_message(text))
    faults = []
    if (key not in _KO_LATIN and key not in given.get("sameAsEnglish", [])
            and re.search(r"[^\W\d_]", literal) and not re.search("[\uac00-\ud7a3]", literal)):
        faults.append("no Hangul")
    if re.search("[\u4e00-\u9fff\u3040-\u30ff]", literal):
        faults.append("Hanja or kana")
    if re.search("[\u3000-\u303f\uff00-\uffef]", literal):
        faults.append("a full-width mark")
    return faults


# The counter after each count, by key and argument (Korean joins it to the digits).
_KO_COUNTERS: dict[str, dict[int, str]] = {
    **{k: {1: "명"} for k in ("channelPeopleCount", "rolesMemberCount", "approveIntoThreadPeople",
                             "friendsCount", "messageInfoReadBy", "messageInfoNotReadYet", "sessionGoing",
                             "chatSeatsAdded", "chatCharacterCount", "folderCharacterCount",
                             "nCharactersSelected", "slotsCharactersAdded")},
    "channelPeopleOfChat": {1: "명", 2: "명"}, "chatLinePeopleMore": {3: "명"},
    "chatLineCharactersMore": {3: "명"}, "chatSeatsSheetBody": {1: "명", 2: "석", 3: "명"},
    "earnInviteBody": {2: "명"}, "earnInviteProgress": {1: "명", 2: "명"},
    "slotsCharactersSheetBody": {1: "명", 2: "명", 3: "개", 4: "명"},
    **{k: {1: "개"} for k in ("charactersSelected", "folderChatCount", "notifMutedChatsCount",
                             "addToFolderButton", "folderActiveToday", "folderChatsNotRemoved",
                             "deleteFolderJoinedDetail", "deleteFolderOwnedDetail", "deleteFolderWithChats",
                             "slotsChatsAdded", "chatThreadCount", "threadGroupMainAndThreads",
                             "deleteChatThreadsNote", "leaveChatThreadsNote", "deleteThreadsConfirmation",
                             "leaveThreadsConfirmation", "channelGroupMainAndChannels", "channelLimitReached",
                             "messagesCount", "messagesLoaded", "searchNMessages", "nResults",
                             "slotsEmojisAdded", "diceThemeLimitReached", "slotsSheetConfirm", "slotsAddHint",
                             "unlockNameToSaveBody", "shopPieceCount", "shopPackAllFor", "shopPackRestFor",
                             "shopRestOneByOne", "translateMoreAdded", "invitationsSent",
                             "imagesReadyToUpload", "aiNextCredits", "creditsPerReply",
                             "includesBonusCredits")},
    "aiMoreTooltip": {2: "개"},
    **{k: {1: "개", 2: "개"} for k in ("slotsUsed", "slotsImagesUsed", "slotsSheetPartial", "shopPiecesOwned",
                                      "translateLimitBody", "farkleKeepAndRoll")},
    **{k: {1: "개", 2: "개", 3: "개", 4: "개"} for k in ("slotsChatsSheetBody", "slotsEmojisSheetBody")},
    "invitesSkippedFull": {1: "건"}, "slotsImagesAdded": {2: "장"},
    "slotsImagesSheetBody": {2: "장", 3: "장", 4: "개", 5: "장"},
    **{k: {1: "석", 2: "석"} for k in ("chatSeatsTaken", "farkleSeatsTaken")},
    **{k: {1: "석"} for k in ("chatSeatsAddHint", "chatSeatsMaxReached", "chatSeatsSheetConfirm")},
    "tourPageOf": {1: "쪽", 2: "쪽"},
    **{k: {1: "분"} for k in ("durationMinutes", "farkleMinutes", "sessionReminderBody",
                             "sessionStartsInMinutes", "sessionTooSoon")},
    "durationHoursMinutes": {1: "시간", 2: "분"}, "worldBoostDescription": {1: "시간"},
    "activityLastMessageDays": {1: "일"}, "activityLastMessageWeeks": {1: "주"},
    "activityLastMessageMonths": {1: "개월"}, "activityLastMessageYears": {1: "년"}, "sessionTooFar": {1: "일"},
}


def korean_counters(key: str, text: str, english: str, given: dict) -> list[str]:
    """Each count is joined to the counter of what it counts ("{1}명", "채팅 {1}개")."""
    return counters_follow(_KO_COUNTERS, key, text, given)


CHECKS: dict[str, LanguageChecks] = {
    "de": LanguageChecks(
        exempt={"digits": {"farkleGuideScoreThreeOnes"}},
        checks=[no_blank_before_mark, no_ai_word],
    ),
    "es": LanguageChecks(
        exempt={"digits": {"farkleGuideScoreThreeOnes"}},
        checks=[opening_marks_match, no_blank_before_mark, no_ampersand],
    ),
    "it": LanguageChecks(
        exempt={"digits": {"characterModelAdultsOnly"}},
        checks=[no_blank_before_mark, no_ampersand_it, typographic_apostrophe_only_where_given],
    ),
    "fr": LanguageChecks(
        checks=[one_space_before_mark, typographic_apostrophe_once, no_ampersand_fr],
    ),
    "pt": LanguageChecks(
        checks=[article_before_product_name, no_guillemets, english_argument_order],
    ),
    "ja": LanguageChecks(
        # Where English spells a count out or leaves it unsaid, Japanese writes the digits with a
        # counter ("1分", "6個", "1の目3個", "2倍").
        exempt={"digits": {
            "aiDraftRateLimited", "chatPictureRateLimited", "diceThemeGeneratingHint", "portraitRateLimited",
            "diceErrorPickOne", "diceTrayMaxDice", "farkleGuideTurnKeep", "farkleGuideLeaving",
            "farkleGuideTurnRoll", "farkleHintYourRoll", "farkleGuideHotDice", "farkleHintHotDice",
            "farkleGuideScoreOne", "farkleGuideScoreFive", "farkleGuideScoreThreeOnes",
            "farkleGuideScoreThreePairs", "farkleGuideScoreFourOfAKind"}},
        checks=[japanese_text, japanese_marks, japanese_counters, english_order_but_given],
    ),
    "ko": LanguageChecks(
        # Where English spells a count out, Korean writes the digit with its counter ("1분", "6개",
        # "1인 개발자"); the adult mark is "19금" where English says "18+".
        exempt={"digits": {
            "aiDraftRateLimited", "chatPictureRateLimited", "diceThemeGeneratingHint", "portraitRateLimited",
            "farkleGuideTurnKeep", "farkleGuideTurnRoll", "farkleHintYourRoll", "farkleGuideHotDice",
            "farkleHintHotDice", "aboutDescription", "madeBySoloDeveloper", "worldChatForAdults",
            "worldSettingMatureSubtitle", "worldSettingMature", "worldMatureBadge", "worldListingAs18Button",
            "worldShowMature", "worldListingNeeds18Title", "channelNsfwHint", "channelNsfwFromChat",
            "chatLineModerationNsfw"}},
        checks=[korean_text, korean_counters, english_order_but_given],
    ),
    "ru": LanguageChecks(
        # The die faces of the scoring guide are words ("Каждая пятёрка" for "Each 5").
        exempt={"digits": {"farkleGuideScoreFive", "farkleGuideScoreOne", "farkleGuideScoreThreeOnes"}},
        checks=[cyrillic_text, category_words],
    ),
    "zh": LanguageChecks(
        checks=[han_text, chinese_marks, chinese_counters, english_order_but_given],
    ),
}


def for_language(lang: str) -> LanguageChecks:
    return CHECKS.get(lang, LanguageChecks())

#!/usr/bin/env python3
"""Starts the built Windows program under wine on a virtual display against the local stand-in
service and uses it as a person would, through its real window with keys and clicks.

  program_check.py check  --program DIR --service BIN --work DIR --seed DIR [--icon ICO]
  program_check.py bench  --program DIR --service BIN --work DIR --seed DIR --bare EXE

check: the main window appears with icon 101 and the sign-in page; signing in with the demo account
the service prints reaches the chat list; the seeded chat, found through the list's search, opens; a
line sent there reaches the service and a member's answer is shown; a restart comes back signed in (the session is in the credential store);
a second start with a link to the seeded chat ends at once and the running window opens that chat.
Each start of the program must end by itself with code 0 once its window is closed (before the
restart and at the end), within GRACEFUL_END seconds; one that does not leaves its threads' stacks in
hang.txt. Each step is named in the log as it passes, with a screenshot beside the log (NN-step.png in the work
folder); the first step that does not happen is named and ends the check with status 1.

bench: the time from the start to the sign-in page (a new client) and to the chat list (a saved
session), each against a bare Qt window built for Windows and started under wine in the same run,
before each start of the program. Each case is started BENCH_RUNS times; the medians are compared
and printed as scripts/bench lines with the spread of the repetitions ("sign-in ratio=… time=…ms
spread=…% runs=5", "chat-list ratio=…", "ratio=…").

The program reports what its window shows through the host's ZANTUX_REPORT_SCREEN file (host_main.h);
WINEPREFIX must name the wine prefix to use (the program's settings and credentials there are reset
first).
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

SIGN_IN_SCREEN = "SignInScreen"
CHAT_LIST_SCREEN = "ChatListScreen"
CHAT_SCREEN = "ChatDetailScreen"
SEEDED_CHAT = "chat_lantern"
# The buttons of the question a chat link asks before joining (the English texts).
JOIN_LABEL = "Join"
CANCEL_LABEL = "Cancel"
# How long a program whose window was closed has to end by itself.
GRACEFUL_END = 60
# How often the bench starts each measured case (and twice as often the floor, once before each).
BENCH_RUNS = 5
# ImageMagick's, also where another program of that name comes first on the path.
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


class StepFailed(Exception):
    pass


class Display:
    """An Xvfb server of its own, so keys and clicks reach nobody else's windows."""

    def __init__(self, size="1400x1000"):
        for _ in range(50):
            number = random.randint(120, 599)
            if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
                break
        self.name = f":{number}"
        self.process = subprocess.Popen(["Xvfb", self.name, "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("the virtual display did not start")
            time.sleep(0.1)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Session:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        os.makedirs(self.work, exist_ok=True)
        # The program's output and any hang or crash report of an earlier check in this folder would
        # read as this check's.
        for stale in ("program.log", "hang.txt", "crash.txt"):
            if os.path.exists(os.path.join(self.work, stale)):
                os.remove(os.path.join(self.work, stale))
        self.log_path = os.path.join(self.work, "check.log")
        self.log_file = open(self.log_path, "w", encoding="utf-8")
        self.display = Display()
        self.env = dict(os.environ)
        # A crash starts wine's debugger without its dialog (reset_client), which writes the backtrace
        # to crash.txt beside the log and ends the program; the step fails with the program's end.
        self.env.update({"DISPLAY": self.display.name, "WINEDEBUG": "-all",
                         "WINEDLLOVERRIDES": "mscoree=;mshtml="})
        self.service = None
        self.program = None
        self.program_log = None
        self.shots = 0
        self.folder = os.path.join(self.work, "zantux")
        self.report = os.path.join(self.work, "screen.txt")
        self.account = None
        self.last_second_start = 0

    # -- logging and screenshots -------------------------------------------------------------
    def log(self, text):
        line = f"[{time.strftime('%H:%M:%S')}] {text}"
        print(line, flush=True)
        self.log_file.write(line + "\n")
        self.log_file.flush()

    def screenshot(self, name):
        self.shots += 1
        path = os.path.join(self.work, f"{self.shots:02d}-{name}.png")
        subprocess.run(["import", "-display", self.display.name, "-window", "root", path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        return os.path.basename(path)

    def passed(self, name, started):
        shot = self.screenshot(name.replace(" ", "-"))
        self.log(f"step passed: {name} ({time.monotonic() - started:.1f}s, {shot})")

    def failed(self, name, why):
        shot = self.screenshot("failed-" + name.replace(" ", "-"))
        self.log(f"step FAILED: {name}: {why} ({shot})")
        screens = sorted(self.screens())
        if self.program is not None and self.program.poll() is not None:
            self.log(f"  the program ended with code {self.program.returncode:#x}")
        if os.path.exists(self.crash_path()):
            self.log(f"  a crash's backtrace: {self.crash_path()}")
        self.log(f"  screens on view: {', '.join(screens) or 'none'}; program output: {self.program_log_path()}")
        raise StepFailed(name)

    # -- wine, the service and the program ------------------------------------------------------
    def wine(self, *command, timeout=120):
        return subprocess.run(["wine", *command], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout, text=True, errors="replace")

    def winepath(self, path):
        out = subprocess.run(["winepath", "-w", path], env=self.env, capture_output=True, text=True, timeout=120)
        return out.stdout.strip()

    def reset_client(self):
        """Nothing of an earlier run: the program's folders, its credentials and its window placement."""
        prefix = self.env["WINEPREFIX"]
        users = os.path.join(prefix, "drive_c", "users")
        if os.path.isdir(users):
            for user in os.listdir(users):
                for sub in ("AppData/Roaming/zantux", "AppData/Local/zantux"):
                    shutil.rmtree(os.path.join(users, user, sub), ignore_errors=True)
        for key in (r"HKCU\Software\Wine\Credential Manager", r"HKCU\Software\Zantux"):
            self.wine("reg", "delete", key, "/f")
        # Qt's messages to standard error (the program log) rather than to the debugger, which a program
        # without a console otherwise gets. Wine leaves Qt's variables of the Unix environment out of a
        # Windows program's, so the switch goes into the user's environment in the prefix.
        self.wine("reg", "add", r"HKCU\Environment", "/v", "QT_FORCE_STDERR_LOGGING", "/d", "1", "/f")
        # A crash's backtrace, with each frame's module and offset, to a file: the debugger of a program
        # without a console would print it to a console window of its own, which nobody reads.
        self.wine("reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD",
                  "/d", "0", "/f")
        if os.path.exists(self.crash_path()):
            os.remove(self.crash_path())
        dump = self.winepath(self.crash_path())
        self.wine("reg", "add", r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug", "/v", "Debugger",
                  "/d", f"cmd /c C:\\windows\\system32\\winedbg.exe --auto %ld %ld >> \"{dump}\" 2>&1", "/f")

    def prepare_folder(self):
        """A copy of the built folder (hard links) with the environment file of this run's service."""
        shutil.rmtree(self.folder, ignore_errors=True)
        subprocess.run(["cp", "-al", os.path.abspath(self.args.program), self.folder], check=True)
        env_file = os.path.join(self.folder, "data", "assets", ".env.prod")
        if os.path.lexists(env_file):
            os.remove(env_file)
        return env_file

    def start_service(self, env_file):
        state = os.path.join(self.work, "service_state")
        shutil.rmtree(state, ignore_errors=True)
        port_file = os.path.join(self.work, "service.port")
        if os.path.exists(port_file):
            os.remove(port_file)
        out = open(os.path.join(self.work, "service.log"), "w")
        self.service = subprocess.Popen([self.args.service, "--port-file", port_file, "--env-file", env_file,
                                         "--state-dir", state], stdout=out, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            text = open(os.path.join(self.work, "service.log"), encoding="utf-8", errors="replace").read()
            match = re.search(r"^demo account: (\S+)\s+password: (\S+)", text, re.M)
            if match and os.path.exists(port_file) and os.path.exists(env_file):
                self.account = (match.group(1), match.group(2))
                self.log(f"service: {text.splitlines()[0]}; demo account {self.account[0]}")
                return
            if self.service.poll() is not None:
                break
            time.sleep(0.1)
        raise RuntimeError("the stand-in service did not start (see service.log)")

    def service_holds(self, text):
        """Whether the stand-in's saved state holds `text` (it saves what it was sent)."""
        try:
            with open(os.path.join(self.work, "service_state", "state.json"), encoding="utf-8") as f:
                return text in f.read()
        except OSError:
            return False

    def program_log_path(self):
        return os.path.join(self.work, "program.log")

    def crash_path(self):
        return os.path.join(self.work, "crash.txt")

    def start_program(self, exe="zantux.exe", report=True):
        if report and os.path.exists(self.report):
            os.remove(self.report)
        env = dict(self.env)
        env["ZANTUX_REPORT_SHOWN"] = "1"
        if report:
            env["ZANTUX_REPORT_SCREEN"] = self.winepath(self.report)
        self.program_log = open(self.program_log_path(), "a")
        self.program_log.write(f"==== {exe} started {time.strftime('%H:%M:%S')}\n")
        self.program_log.flush()
        started = time.monotonic()
        self.program = subprocess.Popen(["wine", exe], cwd=self.folder, env=env, stdout=subprocess.PIPE,
                                        stderr=self.program_log)
        return started

    def wait_shown(self, timeout):
        """The host's "shown" line (its window revealed after the first frame); the time it came."""
        deadline = time.monotonic() + timeout
        out = self.program.stdout.fileno()
        os.set_blocking(out, False)
        pending = b""
        while time.monotonic() < deadline:
            try:
                pending += os.read(out, 65536)
            except BlockingIOError:
                pass
            if re.search(rb"^shown\b", pending, re.M):
                return time.monotonic()
            if self.program.poll() is not None:
                return None
            time.sleep(0.05)
        return None

    def stop_program(self, graceful=True):
        """Ends the running program and gives how it ended: its exit code, and whether it had to be
        ended by force. Graceful: its window is closed (WM_CLOSE) and it is given GRACEFUL_END seconds to
        end by itself; else, or when it does not (its threads' stacks are then kept), the process is
        ended."""
        if self.program is None:
            return None
        forced = False
        asked = time.monotonic()
        if graceful and self.program.poll() is None:
            self.wine("taskkill", "/im", "zantux.exe", timeout=60)
            try:
                self.program.wait(GRACEFUL_END)
            except subprocess.TimeoutExpired:
                pass
        if self.program.poll() is None:
            forced = True
            if graceful:
                self.dump_threads()
            self.wine("taskkill", "/f", "/im", os.path.basename(self.program.args[1]), timeout=60)
            try:
                self.program.wait(20)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait(20)
        code = self.program.returncode
        self.program = None
        self.log(f"  the program ended with code {code:#x} after {time.monotonic() - asked:.1f}s"
                 + (", ended by force" if forced else ""))
        return code, forced

    def hang_path(self):
        return os.path.join(self.work, "hang.txt")

    def dump_threads(self):
        """Each thread's stack of the program that does not end (module and offset of each frame), to
        hang.txt beside the log, through wine's debugger."""
        listing = self.wine("winedbg", "--command", "info process", timeout=60).stdout
        threads = self.wine("winedbg", "--command", "info thread", timeout=60).stdout
        found = re.search(r"^\s*([0-9a-f]{8})\s+\d+\s+.*'zantux\.exe'", listing, re.M)
        with open(self.hang_path(), "a", encoding="utf-8") as out:
            out.write(f"==== {time.strftime('%H:%M:%S')}\n")
            if not found:
                out.write(listing)
                return
            dump = self.wine("winedbg", "--command", "bt all", f"0x{found.group(1)}", timeout=120)
            out.write(dump.stdout)
            # A process on its way out takes no debugger: its threads at least.
            out.write(threads)

    def stop_and_check(self, step):
        """Stops the program gracefully; fails `step` unless it ended by itself with code 0 once its
        window closed. A crash on its way out (freeing what it made) shows only here: its window is gone
        by then, and wine's debugger ends it with the fault's code."""
        code, forced = self.stop_program()
        if os.path.exists(self.crash_path()):
            self.failed(step, "the program crashed as it ended")
        if forced:
            self.failed(step, f"the program did not end within {GRACEFUL_END} s of its window's closing "
                              f"(its threads' stacks: {self.hang_path()})")
        if code != 0:
            self.failed(step, f"the program ended with code {code:#x} after its window closed")

    def close(self):
        try:
            self.stop_program(graceful=False)
        except Exception:  # noqa: BLE001 - the clean-up goes on
            pass
        if self.service is not None and self.service.poll() is None:
            self.service.send_signal(signal.SIGTERM)
            try:
                self.service.wait(10)
            except subprocess.TimeoutExpired:
                self.service.kill()
        try:
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)
        except subprocess.TimeoutExpired:
            # Something of the prefix still runs: ended with the prefix's own server, no one else's.
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        self.display.close()
        self.log_file.close()

    # -- what the window shows ----------------------------------------------------------------------
    def report_lines(self):
        try:
            with open(self.report, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except OSError:
            return []

    def screens(self):
        return {line.split(" ", 1)[1] for line in self.report_lines() if line.startswith("screen ")}

    def texts(self):
        found = []
        for line in self.report_lines():
            parts = line.split(" ", 3)
            if parts[0] == "text" and len(parts) == 4:
                found.append((int(parts[1]), int(parts[2]), parts[3]))
        return found

    def fields(self):
        found = []
        for line in self.report_lines():
            parts = line.split(" ", 5)
            if parts[0] == "field" and len(parts) >= 5:
                found.append((int(parts[1]), int(parts[2]), int(parts[3]), int(parts[4]),
                              parts[5] if len(parts) > 5 else ""))
        return found

    def wait_until(self, condition, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            if self.program is not None and self.program.poll() is not None:
                return None
            time.sleep(0.05)
        return None

    # -- keys and clicks -------------------------------------------------------------------------
    def xdotool(self, *command):
        subprocess.run(["xdotool", *command], env=self.env, check=True, timeout=60)

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")
        time.sleep(0.3)

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)
        time.sleep(0.2)

    def key(self, name):
        self.xdotool("key", name)
        time.sleep(0.2)

    def main_window(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zantux$"], env=self.env,
                             capture_output=True, text=True)
        ids = out.stdout.split()
        return ids[-1] if ids else None

    def checks(self):
        found = []
        for line in self.report_lines():
            parts = line.split(" ")
            if parts[0] == "check" and len(parts) == 6:
                found.append((int(parts[1]), int(parts[2]), int(parts[3]), int(parts[4]), parts[5] == "1"))
        return found

    def click_field(self, pattern, fallback_index):
        fields = self.fields()
        if not fields:
            return False
        chosen = next((f for f in fields if re.search(pattern, f[4], re.I)), None)
        if chosen is None and len(fields) > fallback_index:
            chosen = fields[fallback_index]
        if chosen is None:
            return False
        x, y, w, h, _ = chosen
        self.click(x + min(w // 2, 40), y + h // 2)
        return True


def window_icon_is_101(session, window, icon_path):
    """Whether the window's icon, as wine hands it to the display, is the program's icon 101: its
    32-pixel picture compared with the 32-pixel picture of the .ico compiled into the program."""
    if not icon_path or not os.path.exists(icon_path):
        return False, "no .ico of the program to compare with"
    out = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"], env=session.env,
                         capture_output=True, text=True)
    numbers = [int(n) for n in re.findall(r"\d+", out.stdout.split("=", 1)[-1])] if "=" in out.stdout else []
    pictures = {}
    i = 0
    while i + 2 <= len(numbers):
        w, h = numbers[i], numbers[i + 1]
        if w <= 0 or h <= 0 or i + 2 + w * h > len(numbers):
            break
        pictures[(w, h)] = numbers[i + 2:i + 2 + w * h]
        i += 2 + w * h
    if not pictures:
        return False, "the window has no icon"
    size = 32 if (32, 32) in pictures else max(pictures)[0]
    frames = subprocess.run(["identify", "-format", "%p %w\n", icon_path], capture_output=True, text=True)
    index = next((line.split()[0] for line in frames.stdout.splitlines()
                  if len(line.split()) == 2 and line.split()[1] == str(size)), None)
    if index is None:
        return False, f"the .ico has no {size}-pixel picture"
    raw = subprocess.run([CONVERT, f"{icon_path}[{index}]", "-depth", "8", "rgba:-"], capture_output=True).stdout
    if len(raw) != size * size * 4:
        return False, "the .ico's picture cannot be read"
    diff = 0
    for n, argb in enumerate(pictures[(size, size)]):
        r, g, b, a = raw[4 * n:4 * n + 4]
        wa, wr, wg, wb = (argb >> 24) & 255, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255
        # Compared as drawn on black: fully clear pixels count alike whatever their colour.
        diff += abs(wa - a) + abs(wr * wa - r * a) // 255 + abs(wg * wa - g * a) // 255 + abs(wb * wa - b * a) // 255
    mean = diff / (size * size * 4)
    return mean < 6, f"{size}-pixel icon differs from icon 101 by {mean:.1f} per channel"


def answer_lines(seed):
    with open(os.path.join(seed, "activity.json"), encoding="utf-8") as f:
        return json.load(f)["answers"][SEEDED_CHAT]["lines"]


def chat_title(seed):
    with open(os.path.join(seed, "chats.json"), encoding="utf-8") as f:
        chats = json.load(f)["chats"]
    return next(c["title"] for c in chats if c["chat_id"] == SEEDED_CHAT)


def sign_in(session):
    """Signs in with the demo account through the sign-in page: clicks into each field, types, Return."""
    email, password = session.account
    if not session.click_field(r"mail|user", 0):
        return False
    session.key("ctrl+a")
    session.type(email)
    if not session.click_field(r"pass", 1):
        return False
    session.type(password)
    # The terms box, which a sign-in needs ticked.
    for x, y, w, h, ticked in session.checks():
        if not ticked:
            session.click(x + min(w // 2, 10), y + h // 2)
    if not session.wait_until(lambda: all(ticked for *_, ticked in session.checks()), 10):
        return False
    session.click_field(r"pass", 1)
    session.key("Return")
    return True


def chat_open(session, title):
    """Whether the chat titled `title` is open: its page on view with its title drawn."""
    return CHAT_SCREEN in session.screens() and any(t == title for _, _, t in session.texts())


def link_from_second_start(session, link, title):
    """Starts the program a second time with `link` to the chat titled `title` while it runs, with no
    chat open. That start must end at once with code 0, and the running window must open the chat
    ("open") or ask whether to join it ("asked", its Join button drawn anew); "" when neither happens
    within 60 s, None when the second start failed (its code in session.last_second_start)."""
    drawn_before = {t for _, _, t in session.texts()}
    session.program_log.write(f"==== zantux.exe {link} started {time.strftime('%H:%M:%S')}\n")
    session.program_log.flush()
    second = subprocess.run(["wine", "zantux.exe", link], cwd=session.folder, env=session.env,
                            stdout=subprocess.DEVNULL, stderr=session.program_log, timeout=120)
    session.last_second_start = second.returncode
    if second.returncode != 0:
        return None
    session.log("  the second start ended with code 0")

    def outcome():
        if chat_open(session, title):
            return "open"
        drawn = {t for _, _, t in session.texts()}
        return "asked" if JOIN_LABEL in drawn - drawn_before and CANCEL_LABEL in drawn else None

    return session.wait_until(outcome, 60) or ""


def run_check(args):
    session = Session(args)
    status = 0
    try:
        session.reset_client()
        session.start_service(session.prepare_folder())

        step, started = "main window", session.start_program()
        if session.wait_shown(180) is None:
            session.failed(step, "the program did not show its window within 180 s")
        window = session.wait_until(session.main_window, 30)
        if not window:
            session.failed(step, 'no shown window titled "Zantux" on the display')
        # The host sets the window's icon once the first frame is drawn, so it may follow the window.
        icon = []
        session.wait_until(lambda: icon.append(window_icon_is_101(session, window, args.icon)) or icon[-1][0], 10)
        same, why = icon[-1]
        if not same:
            session.failed(step, f"the window's icon is not icon 101 ({why})")
        session.passed(step + " with icon 101", started)

        step, started = "sign-in page", time.monotonic()
        if not session.wait_until(lambda: SIGN_IN_SCREEN in session.screens() and session.fields(), 90):
            session.failed(step, "the sign-in page did not appear within 90 s")
        session.passed(step, started)

        step, started = "chat list", time.monotonic()
        if not sign_in(session):
            session.failed(step, "the sign-in page has no fields to type into or its terms box does not tick")
        if not session.wait_until(lambda: CHAT_LIST_SCREEN in session.screens(), 120):
            session.failed(step, f"signing in as {session.account[0]} did not reach the chat list within 120 s")
        session.passed(step, started)

        step, started = "seeded chat", time.monotonic()
        title = chat_title(args.seed)

        def title_place():
            # A long title is cut with an ellipsis where the row is narrow; the one typed into the search
            # field is not a row.
            fields = session.fields()
            return next(((x, y) for x, y, t in session.texts()
                         if (t == title or (t.endswith("…") and len(t) > 4 and title.startswith(t[:-1])))
                         and not any(fx <= x <= fx + fw and fy <= y <= fy + fh for fx, fy, fw, fh, _ in fields)),
                        None)

        # Found through the list's search, as a person looks for a chat further down.
        if not session.wait_until(lambda: session.click_field(r"search", 0), 30):
            session.failed(step, "the chat list has no search field")
        search = session.fields()[0]
        session.type(title)
        # The requests and invitations stay above the chats found: the wheel over the list brings them up,
        # to the list's end (where the row stays put), since a row drawn at the list's lower edge may still
        # be under the edge or the floating button.
        wheel_at = (search[0] + search[2] // 2, search[1] + search[3] + 300)
        last = []

        def scrolled_to_title():
            place = title_place()
            if place and last and last[-1] == place:
                return place
            last.append(place)
            session.xdotool("mousemove", str(wheel_at[0]), str(wheel_at[1]), "click", "5")
            time.sleep(0.7)
            return None

        place = session.wait_until(scrolled_to_title, 60)
        if not place:
            session.failed(step, f'searching the chat list for "{title}" does not show it')
        before = {t for _, _, t in session.texts()}
        session.click(place[0] + 15, place[1] - 5)
        # The chat's composer is the field that the chat list did not have.
        if not session.wait_until(lambda: CHAT_LIST_SCREEN not in session.screens() or
                                  {t for _, _, t in session.texts()} - before, 60):
            session.failed(step, f'clicking "{title}" did not open the chat')
        if not session.wait_until(session.fields, 30):
            session.failed(step, "the chat shows no composer")
        session.passed(step, started)

        step, started = "line delivered", time.monotonic()
        line = f"Hello from the Windows check {random.randint(1000, 9999)}"
        answers = answer_lines(args.seed)
        shown_before = {t for _, _, t in session.texts()}
        if not session.click_field(r"message|write|say", len(session.fields()) - 1):
            session.failed(step, "no composer field to type into")
        session.type(line)
        session.key("Return")
        # Delivered: the stand-in holds it. The window may draw one's own bubble through a picture (its
        # glow), which the screen report cannot read, so the line's being shown is logged, not required.
        if not session.wait_until(lambda: session.service_holds(line), 60):
            session.failed(step, f'the line "{line}" did not reach the service within 60 s')
        shown = session.wait_until(lambda: any(line in t for _, _, t in session.texts()), 5)
        session.log(f"  the service holds the line; the window's report {'shows' if shown else 'does not show'} it")
        session.passed(step, started)

        step, started = "member's answer", time.monotonic()
        answered = lambda: next((a for a in answers for _, _, t in session.texts()  # noqa: E731
                                 if a[:40] in t and t not in shown_before), None)
        answer = session.wait_until(answered, 60)
        if not answer:
            session.failed(step, "no member answered the line within 60 s")
        session.log(f'  answer shown: "{answer}"')
        session.passed(step, started)

        step = "restart still signed in"
        # The window closed, the program ends by itself with code 0. A crash on its way out leaves
        # wine's backtrace, which the next start would clear.
        session.stop_and_check(step)
        started = session.start_program()
        saw_sign_in = []

        def back_in_list():
            screens = session.screens()
            if SIGN_IN_SCREEN in screens:
                saw_sign_in.append(True)
            return CHAT_LIST_SCREEN in screens

        if session.wait_shown(180) is None:
            session.failed(step, "the restarted program did not show its window within 180 s")
        if not session.wait_until(lambda: back_in_list() or saw_sign_in, 120) or saw_sign_in:
            session.failed(step, "the restarted program asked to sign in again" if saw_sign_in
                           else "the restarted program did not reach the chat list within 120 s")
        session.passed(step, started)

        step, started = "link from a second start", time.monotonic()
        title = chat_title(args.seed)
        if chat_open(session, title):
            session.failed(step, f'"{title}" is open before the link comes')
        outcome = link_from_second_start(session, f"zantu://open.app/chats/{SEEDED_CHAT}/join", title)
        if outcome is None:
            session.failed(step, f"the second start ended with code {session.last_second_start}")
        if outcome == "asked":
            # A chat this account is not in yet: the window asks first, and joining opens it.
            join = next(((x, y) for x, y, t in session.texts() if t == JOIN_LABEL), None)
            if join is None:
                session.failed(step, "the join question went before its button could be clicked")
            session.click(join[0] + 10, join[1] - 5)
            outcome = session.wait_until(lambda: chat_open(session, title), 60)
        if not outcome:
            session.failed(step, f'the running window did not open "{title}" for the link within 60 s')
        session.passed(step, started)

        step, started = "end once the window closes", time.monotonic()
        session.stop_and_check(step)
        session.passed(step, started)
        session.log("program check: all steps passed")
    except StepFailed as failure:
        session.log(f"program check: FAILED at step: {failure}")
        status = 1
    except (RuntimeError, subprocess.SubprocessError, OSError) as error:
        session.log(f"program check: FAILED: {error}")
        status = 1
    finally:
        session.close()
    print(f"program check log and screenshots: {session.work}")
    return status


def repeated(values):
    """The median of repeated timings and their spread (slowest less fastest, over the median)."""
    median = statistics.median(values)
    return median, (max(values) - min(values)) / median if median > 0 else 0.0


def run_bench(args):
    session = Session(args)
    try:
        session.reset_client()
        session.start_service(session.prepare_folder())
        shutil.copy(args.bare, os.path.join(session.folder, "bare_window.exe"))

        def bare_start():
            started = session.start_program("bare_window.exe", report=False)
            shown = session.wait_shown(120)
            if shown is None:
                raise RuntimeError("the bare window did not show")
            session.stop_program(graceful=False)
            return shown - started

        # Each start of the program follows a start of the floor, so a machine that slows down or
        # speeds up during the run weighs on both alike.
        bare, sign_in_page, chat_list = [], [], []
        for run in range(BENCH_RUNS):
            bare.append(bare_start())
            session.reset_client()
            started = session.start_program()
            if not session.wait_until(lambda: SIGN_IN_SCREEN in session.screens() and session.fields(), 180):
                raise RuntimeError("the sign-in page did not appear")
            sign_in_page.append(time.monotonic() - started)
            if run == BENCH_RUNS - 1:
                if not sign_in(session) or not session.wait_until(
                        lambda: CHAT_LIST_SCREEN in session.screens(), 180):
                    raise RuntimeError("signing in did not reach the chat list")
            session.stop_program()

        for _ in range(BENCH_RUNS):
            bare.append(bare_start())
            started = session.start_program()
            if not session.wait_until(lambda: CHAT_LIST_SCREEN in session.screens(), 180):
                raise RuntimeError("the saved session did not reach the chat list")
            chat_list.append(time.monotonic() - started)
            session.stop_program()
    except (RuntimeError, subprocess.SubprocessError, OSError) as error:
        print(f"windows start-up bench failed: {error} (see {session.work})", file=sys.stderr)
        return 1
    finally:
        session.close()
    floor, floor_spread = repeated(bare)
    to_sign_in, sign_in_spread = repeated(sign_in_page)
    to_list, list_spread = repeated(chat_list)
    print(f"bare-window time={floor * 1000:.0f}ms spread={floor_spread * 100:.1f}% runs={len(bare)}")
    print(f"sign-in ratio={to_sign_in / floor:.3f} time={to_sign_in * 1000:.0f}ms "
          f"spread={sign_in_spread * 100:.1f}% runs={len(sign_in_page)}")
    print(f"chat-list ratio={to_list / floor:.3f} time={to_list * 1000:.0f}ms "
          f"spread={list_spread * 100:.1f}% runs={len(chat_list)}")
    slower, slower_spread, slower_runs = max((to_sign_in, sign_in_spread, len(sign_in_page)),
                                             (to_list, list_spread, len(chat_list)))
    print(f"ratio={slower / floor:.3f} time={slower * 1000:.0f}ms spread={slower_spread * 100:.1f}% "
          f"runs={slower_runs}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", choices=("check", "bench"))
    parser.add_argument("--program", required=True, help="the built folder with zantux.exe")
    parser.add_argument("--service", required=True, help="the Linux build's zt_fake_service")
    parser.add_argument("--work", required=True, help="folder for the log, the screenshots and the run's copy")
    parser.add_argument("--seed", required=True, help="the stand-in's seed folder")
    parser.add_argument("--icon", help="the .ico compiled into the program as icon 101")
    parser.add_argument("--bare", help="a bare Qt window built for Windows (bench)")
    args = parser.parse_args()
    if "WINEPREFIX" not in os.environ:
        parser.error("WINEPREFIX is not set")
    if args.mode == "bench" and not args.bare:
        parser.error("bench needs --bare")
    return run_check(args) if args.mode == "check" else run_bench(args)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""What scripts/run builds, asked of ninja in the build of everything (where the tests and benchmarks
are targets too): the commands that building the run's targets takes link the client, the stand-in
service and what the client loads (the application library, the video plug-in and its FFmpeg
module), and no test program, benchmark or tool.

    run_build_test.py <source root> <build folder> <ninja>
"""

import os
import re
import shlex
import subprocess
import sys
import unittest

ROOT, BUILD, NINJA = (os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]) \
    if len(sys.argv) == 4 else (None, None, None)

# The object folder of a target: <source folder>/CMakeFiles/<target>.dir/…
OBJECT_DIR = re.compile(r"^(?:(.*)/)?CMakeFiles/([^/]+)\.dir/")


def run_targets():
    script = 'source "$1"; printf "%s\\n" "${zt_run_targets[@]}"'
    out = subprocess.run(["bash", "-c", script, "run_targets", os.path.join(ROOT, "scripts", "env.sh")],
                         check=True, capture_output=True, text=True).stdout
    return out.split()


class Link:
    def __init__(self, target, folder, words):
        self.target, self.folder = target, folder
        self.test = any("gtest" in w or "zt_test_main" in w for w in words)
        self.benchmark = any(re.search(r"(^|/|-l)(lib)?benchmark(\.|$)", w) for w in words)


def linked(targets):
    """Each program or library the commands for `targets` link: its output (relative to the build
    folder) → what it is (its target, the target's source folder, whether it is a test or benchmark
    program by what it links)."""
    out = subprocess.run([NINJA, "-C", BUILD, "-t", "commands", *targets], check=True, capture_output=True,
                         text=True).stdout
    found = {}
    for line in out.splitlines():
        for command in line.split("&&"):
            words = shlex.split(command)
            if "-o" not in words or "-c" in words:
                continue  # not a link (a compile has -c; moc, rcc and copies have no -o here)
            output = words[words.index("-o") + 1]
            owners = {OBJECT_DIR.match(w).groups() for w in words if w.endswith(".o") and OBJECT_DIR.match(w)}
            if owners:
                folder, target = sorted(owners, key=lambda o: (o[0] or "", o[1]))[0]
                found[output] = Link(target, folder or "", words)
    return found


class RunBuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.targets = run_targets()
        cls.built = linked(cls.targets)

    def test_the_run_links_the_client_the_service_and_what_the_client_loads(self):
        outputs = set(self.built)
        for wanted in ("bin/zantux", "bin/zt_fake_service", "bin/data/app.so",
                       "bin/libzantu_desktop_video_plugin.so"):
            self.assertIn(wanted, outputs, f"scripts/run's build does not make {wanted}")
        self.assertTrue(any("zt_video_ffmpeg" in o for o in outputs), "the video plug-in's FFmpeg module")

    def test_the_only_programs_are_the_client_and_the_service(self):
        programs = {o for o in self.built if o.startswith("bin/") and not re.search(r"\.so(\.|$)", o)}
        self.assertEqual(programs, {"bin/zantux", "bin/zt_fake_service"})

    def test_no_test_benchmark_or_tool_is_built(self):
        everything = linked(["all"])
        # The question means something only where the tests and benchmarks are there to be left out,
        # and where this reading of the commands recognises them.
        self.assertGreater(sum(link.test for link in everything.values()), 50, "no test programs to leave out")
        self.assertGreater(sum(link.benchmark for link in everything.values()), 5, "no benchmarks to leave out")
        self.assertTrue(any(link.folder.startswith("tools/") for link in everything.values()), "no tools")
        for output, link in sorted(self.built.items()):
            with self.subTest(output=output):
                self.assertFalse(link.test, f"{link.target} is a test program")
                self.assertFalse(link.benchmark, f"{link.target} is a benchmark")
                self.assertNotIn(link.folder.split("/")[0], ("bench", "tools", "tests"),
                                 f"{link.target} ({link.folder}) is a benchmark, tool or test")


if __name__ == "__main__":
    if ROOT is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1])

#!/usr/bin/env python3
"""tools/fresh_root.sh over stand-ins for debootstrap, chroot, mount, umount, git and unshare
(FRESH_ROOT_STAND_INS): it refuses / as its work folder, one that another user could change, a name
that leads through a link another user planted or could change, a second run in a folder, and any
root it did not make (a copied one too), finds its mounts in a mount table that writes spaces, tabs and
backslashes as the kernel does, ends at once on a signal in the middle of a step with every mount
undone and the root kept, leaves no root without its stamp whenever a signal comes as it makes one,
removes the root only after a run that passed and only when the stamp is this run's, and keeps to the
folder it entered when that folder is renamed and a link put in its place. Nothing here mounts
anything, and only the cases that act as another user need root; where this machine lets it make
namespaces, a run in namespaces of its own leaves no process behind even when killed."""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fresh_root.sh"))
STAMP = ".tessery-fresh-root"
STAMP_TEXT = "made by tools/fresh_root.sh\n"
# How long a test waits for something that comes by itself in well under a second: a guard, not a pace.
GUARD = 120

COMMON = r'''
import json, os, sys
HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "mounts")


def note(*args):
    with open(os.path.join(HERE, "calls.log"), "a", encoding="utf-8") as f:
        f.write(json.dumps([os.path.basename(sys.argv[0])] + list(args)) + "\n")


def escape(path):
    return path.replace("\\", "\\134").replace(" ", "\\040").replace("\t", "\\011").replace("\n", "\\012")


def unescape(field):
    for code, char in (("\\040", " "), ("\\011", "\t"), ("\\012", "\n"), ("\\134", "\\")):
        field = field.replace(code, char)
    return field


def hold(mode):
    """A step that tells the test it started (by its id on this machine's /proc, whatever namespace it
    is in) and then waits: for ever ("hang") or until the test lets it go on ("wait")."""
    if mode not in ("hang", "wait"):
        return
    with open(os.path.join(HERE, "step.tmp"), "w", encoding="utf-8") as f:
        f.write(os.readlink("/proc/self"))
    os.rename(os.path.join(HERE, "step.tmp"), os.path.join(HERE, "step.started"))
    while mode == "hang" or not os.path.exists(os.path.join(HERE, "go")):
        time.sleep(0.05)
'''

STAND_INS = {
    "debootstrap": r'''
note(*sys.argv[1:])
target = sys.argv[-2]
for folder in ("etc/apt/sources.list.d", "proc", "sys", "dev/pts", "dev/shm", "root"):
    os.makedirs(os.path.join(target, folder), exist_ok=True)
with open(os.path.join(target, "etc/apt/sources.list"), "w", encoding="utf-8") as f:
    f.write("deb http://deb.debian.org/debian bookworm main\n")
hold(os.environ.get("STAND_IN_DEBOOTSTRAP"))
''',
    "git": r'''
note(*sys.argv[1:])
if "rev-parse" in sys.argv:
    print("0123456789abcdef0123456789abcdef01234567")
elif "clone" in sys.argv:
    os.makedirs(sys.argv[-1])
''',
    # Both name a mount point by its whole path, a relative one resolved as mount(8) does.
    "mount": r'''
note(*sys.argv[1:])
if "--make-private" not in sys.argv:
    kind = sys.argv[sys.argv.index("-t") + 1] if "-t" in sys.argv else "none"
    with open(TABLE, "a", encoding="utf-8") as f:
        f.write(f"{sys.argv[-2]} {escape(os.path.realpath(sys.argv[-1]))} {kind} rw 0 0\n")
''',
    "umount": r'''
point = os.path.realpath(sys.argv[-1])
note(*sys.argv[1:-1], point)
with open(TABLE, encoding="utf-8") as f:
    lines = f.read().splitlines()
at = [i for i, line in enumerate(lines) if unescape(line.split(" ")[1]) == point]
if not at:
    print(f"umount: {point}: not mounted", file=sys.stderr)
    sys.exit(32)
del lines[at[-1]]
with open(TABLE, "w", encoding="utf-8") as f:
    f.write("".join(line + "\n" for line in lines))
''',
    # The chroot's commands: the tests (STAND_IN_TESTS: pass, fail or hang) and the game, which
    # writes its title line and runs on until asked to quit (STAND_IN_GAME: title or none).
    "chroot": r'''
note(*sys.argv[1:])
root, command = sys.argv[1], sys.argv[-1]
if "tools/test.sh" in command:
    # What the tests would find ignored (a test that interrupts the game needs SIGINT as it comes).
    with open("/proc/self/status", encoding="utf-8") as f:
        ignored = int([line for line in f if line.startswith("SigIgn:")][0].split()[1], 16)
    note("tests ignore", *[name for name, number in (("INT", 2), ("QUIT", 3), ("TERM", 15))
                           if ignored & (1 << (number - 1))])
    # The files of the work folder the tests find open (the run's lock must not be one).
    held = []
    for fd in os.listdir("/proc/self/fd"):
        try:
            held.append(os.readlink(f"/proc/self/fd/{fd}"))
        except OSError:
            pass  # the listing's own
    note("tests hold", *sorted(os.path.basename(path) for path in held if os.path.dirname(path) == os.getcwd()))
    mode = os.environ.get("STAND_IN_TESTS", "pass")
    hold(mode)
    print("test: default: set-up 1 s, build 2 s, tests 3 s")
    if mode == "fail":
        print("67% tests passed, 1 tests failed out of 3")
        sys.exit(8)
    print("100% tests passed, 0 tests failed out of 3")
elif "tools/run.sh" in command:
    if os.environ.get("STAND_IN_GAME", "title") == "none":
        sys.exit(1)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    log = os.path.join(root, "root/.local/share/Quillometra/Umbrane/log.txt")
    os.makedirs(os.path.dirname(log), exist_ok=True)
    with open(log, "w", encoding="utf-8") as f:
        f.write("1234 Enter Screen_Title\n")
    while True:
        time.sleep(1)
''',
    # Enters no namespace (that needs root) but runs the command as the same process, as unshare does;
    # with STAND_IN_UNSHARE=real, the real unshare does it all.
    "unshare": r'''
note(*sys.argv[1:])
if os.environ.get("STAND_IN_UNSHARE") == "real":
    os.execvp("unshare", ["unshare"] + sys.argv[1:])
command = sys.argv[sys.argv.index("--") + 1:]
os.execvp(command[0], command)
''',
}


# Commands the script finds on PATH, put ahead of the real ones when a test asks for one of the
# STAND_IN_ settings below. They run the real command and, in the work folder (STAND_IN_WORK), may
# stop around it until the test lets them go on (STAND_IN_HOLD: "mkdir after", "mv before" or "mv
# after"), so that a signal lands between two of the script's steps. Another user may act between a
# look and what follows it: mkdir may first have a link planted where it is to make a folder
# (STAND_IN_PLANT_AT, leading to STAND_IN_PLANT_TO), and once stat has looked at another user's
# folder (STAND_IN_SWAP_AT), that user may move it away and put a link in its place (to
# STAND_IN_SWAP_TO).
ON_PATH = ("mkdir", "mv", "stat")
ON_PATH_SETTINGS = ("STAND_IN_HOLD", "STAND_IN_PLANT_AT", "STAND_IN_SWAP_AT")
ON_PATH_BODY = r'''
import subprocess
HERE = os.environ["FRESH_ROOT_STAND_INS"]
name = os.path.basename(sys.argv[0])
target = os.path.normpath(os.path.join(os.getcwd(), sys.argv[-1]))
here = os.path.normpath(os.getcwd()) == os.environ.get("STAND_IN_WORK")
hold_at = os.environ.get("STAND_IN_HOLD", "")
if name == "mkdir" and target == os.environ.get("STAND_IN_PLANT_AT"):
    subprocess.run(NOBODY + ["ln", "-s", "--", os.environ["STAND_IN_PLANT_TO"], target], check=True)
if here and hold_at == name + " before":
    hold("wait")
status = subprocess.run([REAL] + sys.argv[1:]).returncode
if here and status == 0 and hold_at == name + " after":
    hold("wait")
swap_at = os.environ.get("STAND_IN_SWAP_AT")
if name == "stat" and target == swap_at and not os.path.islink(swap_at):
    subprocess.run(NOBODY + ["mv", "--", swap_at, swap_at + " moved"], check=True)
    subprocess.run(NOBODY + ["ln", "-s", "--", os.environ["STAND_IN_SWAP_TO"], swap_at], check=True)
sys.exit(status)
'''
# Runs a command as user 65534, with no groups: another account of the machine.
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]


def escape(path):
    return path.replace("\\", "\\134").replace(" ", "\\040").replace("\t", "\\011").replace("\n", "\\012")


def another_user_can_be_played():
    """Whether the tests may act as another user (they must be root, with setpriv at hand)."""
    return os.geteuid() == 0 and shutil.which("setpriv") is not None


def namespaces_allowed():
    """Whether this machine lets this user make the mount and process namespaces a real run makes."""
    if not shutil.which("setpriv"):
        return False
    try:
        return subprocess.run(["unshare", "--mount", "--propagation", "private", "--pid", "--fork", "true"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    except FileNotFoundError:
        return False


def processes_in(namespace):
    """The processes in a mount namespace (a process that ended is in none)."""
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if os.readlink(f"/proc/{name}/ns/mnt") == namespace:
                    found.append(int(name))
            except OSError:
                pass
    return found


def is_gone(pid):
    """Whether the process ended (a zombie left for whoever reaps it counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class Fresh_Root_Test(unittest.TestCase):
    def setUp(self):
        self.holder = tempfile.TemporaryDirectory()
        self.top = os.path.realpath(self.holder.name)
        self.stand_ins = os.path.join(self.top, "stand-ins")
        os.makedirs(self.stand_ins)
        for name, body in STAND_INS.items():
            path = os.path.join(self.stand_ins, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(f"#!{sys.executable}\nimport signal, time\n{COMMON}\n{body}")
            os.chmod(path, 0o755)
        self.on_path = os.path.join(self.top, "on-path")
        os.makedirs(self.on_path)
        for name in ON_PATH:
            real = shutil.which(name)
            path = os.path.join(self.on_path, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(f"#!{sys.executable}\nimport signal, time\n{COMMON}\nREAL = {real!r}\n"
                        f"NOBODY = {NOBODY!r}\n{ON_PATH_BODY}")
            os.chmod(path, 0o755)
        self.table = os.path.join(self.stand_ins, "mounts")
        self.apt = os.path.join(self.top, "apt")
        os.makedirs(os.path.join(self.apt, "sources.list.d"))
        with open(os.path.join(self.apt, "sources.list"), "w", encoding="utf-8") as f:
            f.write("deb http://mirror.example/debian bookworm main\n")
        self.work = os.path.join(self.top, "work folder")
        self.set_table([])

    def tearDown(self):
        self.holder.cleanup()

    @property
    def new_root(self):
        return os.path.join(self.work, "root")

    def set_table(self, extra):
        """The machine's own mounts, two whose paths only start like the new root's, and extra."""
        lines = ["/dev/sda1 / ext4 rw 0 0", "proc /proc proc rw 0 0",
                 f"tmpfs {escape(self.new_root + ' x')} tmpfs rw 0 0",
                 f"tmpfs {escape(self.new_root + 'fs')}/proc tmpfs rw 0 0"] + extra
        with open(self.table, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))

    def table_points(self):
        with open(self.table, encoding="utf-8") as f:
            return [line.split(" ")[1] for line in f.read().splitlines()]

    def calls(self, name=None):
        path = os.path.join(self.stand_ins, "calls.log")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            found = [json.loads(line) for line in f]
        return [call[1:] for call in found if name is None or call[0] == name]

    def environment(self, **extra):
        found = dict(os.environ, FRESH_ROOT_STAND_INS=self.stand_ins, APT_SOURCES_DIR=self.apt, **extra)
        if any(name in extra for name in ON_PATH_SETTINGS):
            found["PATH"] = self.on_path + os.pathsep + found["PATH"]
        return found

    def start(self, work, **extra):
        self.output_path = os.path.join(self.top, "output.txt")
        self.output = open(self.output_path, "w", encoding="utf-8")
        self.addCleanup(self.output.close)
        process = subprocess.Popen(["bash", SCRIPT, work], stdout=self.output, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, env=self.environment(**extra))
        # A test that failed halfway leaves no run going on.
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        return process

    def finish(self, process):
        status = process.wait(timeout=GUARD)
        self.output.close()
        with open(self.output_path, encoding="utf-8") as f:
            return status, f.read()

    def run_script(self, work, **extra):
        return self.finish(self.start(work, **extra))

    def wait_for_step(self, process):
        started = os.path.join(self.stand_ins, "step.started")
        deadline = time.monotonic() + GUARD
        while True:
            # Looked at before the step's file, so that a run that ended after starting it counts.
            ended = process.poll() is not None
            if os.path.exists(started):
                break
            if ended or time.monotonic() > deadline:
                with open(self.output_path, encoding="utf-8") as f:
                    self.fail(f"the stand-in step never started (the run {'ended' if ended else 'goes on'});"
                              f" the run said:\n{f.read()}")
            time.sleep(0.05)
        with open(started, encoding="utf-8") as f:
            return int(f.read())

    def reset_stand_ins(self):
        for name in ("calls.log", "step.started", "go"):
            if os.path.exists(os.path.join(self.stand_ins, name)):
                os.remove(os.path.join(self.stand_ins, name))

    def let_step_go_on(self):
        with open(os.path.join(self.stand_ins, "go"), "w", encoding="utf-8"):
            pass

    def make_earlier_root(self, work):
        """The root a run left in WORK (its tests failed), stamped with that run's token."""
        saved, self.work = self.work, work
        self.set_table([])
        self.reset_stand_ins()
        status, output = self.run_script(work, STAND_IN_TESTS="fail")
        self.assertEqual(1, status, output)
        self.work = saved
        self.set_table([])
        self.reset_stand_ins()
        return os.path.join(work, "root")

    def assert_root_kept_and_unmounted(self):
        self.assertTrue(os.path.isfile(os.path.join(self.new_root, STAMP)))
        self.assert_unmounted()

    def assert_unmounted(self):
        """Only the machine's own mounts are left: none under the new root, the look-alikes untouched."""
        self.assertEqual(self.table_points(), ["/", "/proc", escape(self.new_root + " x"),
                                               escape(self.new_root + "fs") + "/proc"])

    def test_a_work_folder_that_is_the_machines_root_is_refused(self):
        link = os.path.join(self.top, "to-the-top")
        os.symlink("/", link)
        for work in ["/", "//", "/tmp/..", link, link + "/"]:
            with self.subTest(work):
                status, output = self.run_script(work)
                self.assertEqual(2, status, output)
                self.assertIn("refused: the work folder", output)
                self.assertEqual([], self.calls())

    def test_a_root_it_did_not_make_is_left_as_it_is(self):
        elsewhere = os.path.join(self.top, "elsewhere")
        os.makedirs(elsewhere)
        with open(os.path.join(elsewhere, STAMP), "w", encoding="utf-8") as f:
            f.write(STAMP_TEXT)

        def plain(root):
            os.makedirs(root)

        def other_stamp(root):
            os.makedirs(root)
            with open(os.path.join(root, STAMP), "w", encoding="utf-8") as f:
                f.write("made by someone else\n")

        def a_file(root):
            with open(root, "w", encoding="utf-8") as f:
                f.write("not a folder\n")

        # A root that a run made in another work folder: stamped with a token of that run.
        made_elsewhere = self.make_earlier_root(os.path.join(self.top, "another work folder"))

        def copied(root):
            shutil.copytree(made_elsewhere, root, symlinks=True)

        def made_here_stamp_copied(root):
            self.make_earlier_root(os.path.dirname(root))
            shutil.copyfile(os.path.join(made_elsewhere, STAMP), os.path.join(root, STAMP))

        def made_here_record_gone(root):
            self.make_earlier_root(os.path.dirname(root))
            os.remove(os.path.join(os.path.dirname(root), "fresh-root.token"))

        rows = [
            ("a folder of its own", plain),
            ("a folder stamped by something else", other_stamp),
            ("a link to a stamped folder", lambda root: os.symlink(elsewhere, root)),
            ("a file", a_file),
            ("a copy of a root a run made in another work folder", copied),
            ("a root made here with the stamp of one made elsewhere", made_here_stamp_copied),
            ("a root made here whose token the work folder no longer holds", made_here_record_gone),
        ]
        for what, make in rows:
            with self.subTest(what):
                self.work = os.path.join(self.top, what)
                os.makedirs(self.work)
                make(self.new_root)
                if os.path.isdir(self.new_root):
                    with open(os.path.join(self.new_root, "keep.txt"), "w", encoding="utf-8") as f:
                        f.write("mine\n")
                # Mounted there by someone else: the script must not undo it either.
                self.set_table([f"proc {escape(self.new_root)}/proc proc rw 0 0"])
                before = sorted(os.listdir(self.new_root)) if os.path.isdir(self.new_root) else None
                status, output = self.run_script(self.work)
                self.assertEqual(2, status, output)
                self.assertIn("was not made by this script", output)
                self.assertEqual([], self.calls())
                self.assertTrue(os.path.lexists(self.new_root))
                if before is not None:
                    self.assertEqual(before, sorted(os.listdir(self.new_root)))
                self.assertIn(escape(self.new_root) + "/proc", self.table_points())
                self.assertTrue(os.path.isfile(os.path.join(elsewhere, STAMP)))
                self.assertTrue(os.path.isfile(os.path.join(made_elsewhere, STAMP)))

    def test_an_unfinished_root_it_did_not_leave_is_left_as_it_is(self):
        made_elsewhere = self.make_earlier_root(os.path.join(self.top, "another work folder"))

        def with_a_file(folder):
            os.makedirs(folder)
            with open(os.path.join(folder, "keep.txt"), "w", encoding="utf-8") as f:
                f.write("mine\n")

        def stamped_elsewhere(folder):
            os.makedirs(folder)
            shutil.copyfile(os.path.join(made_elsewhere, STAMP), os.path.join(folder, STAMP))

        def stamped_here_and_more(folder):
            self.make_earlier_root(os.path.dirname(folder))
            os.rename(os.path.join(os.path.dirname(folder), "root"), folder)

        rows = [
            ("a folder with a file of its own", with_a_file),
            ("a folder with the stamp of a run elsewhere", stamped_elsewhere),
            ("a root a run here made, renamed", stamped_here_and_more),
            ("a link to an empty folder", lambda folder: os.symlink(os.path.join(self.top, "empty"), folder)),
        ]
        os.makedirs(os.path.join(self.top, "empty"))
        for what, make in rows:
            with self.subTest(what):
                self.work = os.path.join(self.top, what)
                os.makedirs(self.work, exist_ok=True)
                unfinished = os.path.join(self.work, "root.new")
                make(unfinished)
                before = sorted(os.listdir(unfinished))
                status, output = self.run_script(self.work)
                self.assertEqual(2, status, output)
                self.assertIn("was not left by this script", output)
                self.assertEqual([], self.calls())
                self.assertEqual(before, sorted(os.listdir(unfinished)))
                self.assertTrue(os.path.isdir(os.path.join(self.top, "empty")))

    def test_mounts_are_found_and_undone_in_paths_with_spaces_tabs_and_backslashes(self):
        for name in ["work folder", "a tab\t, a backslash\\040 and a\nline break"]:
            with self.subTest(repr(name)):
                self.work = os.path.join(self.top, name)
                self.set_table([])
                self.reset_stand_ins()
                status, output = self.run_script(self.work, STAND_IN_TESTS="fail")
                self.assertEqual(1, status, output)
                self.assertIn("./tools/test.sh ended with status 8", output)
                self.assert_root_kept_and_unmounted()
                # Deepest first, each by its own path, and each came off at the first asking.
                self.assertEqual([["--", self.new_root + "/" + point]
                                  for point in ["sys", "proc", "dev/shm", "dev/pts", "dev"]], self.calls("umount"))

    def test_a_root_of_an_earlier_run_still_mounted_is_refused_and_one_unmounted_is_made_anew(self):
        self.make_earlier_root(self.work)
        with open(os.path.join(self.new_root, "left.txt"), "w", encoding="utf-8") as f:
            f.write("an earlier run's\n")
        self.set_table([f"proc {escape(self.new_root)}/proc proc rw 0 0"])
        status, output = self.run_script(self.work)
        self.assertEqual(2, status, output)
        self.assertIn("still has mounts", output)
        self.assertTrue(os.path.exists(os.path.join(self.new_root, "left.txt")))
        self.assertEqual([], self.calls())

        self.set_table([])
        status, output = self.run_script(self.work, STAND_IN_TESTS="fail")
        self.assertEqual(1, status, output)
        self.assertIn("removing the root an earlier run left", output)
        self.assertFalse(os.path.exists(os.path.join(self.new_root, "left.txt")))
        self.assert_root_kept_and_unmounted()

    def test_a_signal_mid_step_ends_the_run_at_once_keeping_the_root_unmounted(self):
        # The stand-in step never ends by itself: the run ends only if the signal is acted on at once.
        rows = [
            ("TERM during the tests", signal.SIGTERM, 143, {"STAND_IN_TESTS": "hang"}, 5),
            ("INT during the tests", signal.SIGINT, 130, {"STAND_IN_TESTS": "hang"}, 5),
            ("HUP during the tests", signal.SIGHUP, 129, {"STAND_IN_TESTS": "hang"}, 5),
            ("QUIT during the tests", signal.SIGQUIT, 131, {"STAND_IN_TESTS": "hang"}, 5),
            ("TERM during debootstrap", signal.SIGTERM, 143, {"STAND_IN_DEBOOTSTRAP": "hang"}, 0),
        ]
        for what, sent, expected, extra, unmounts in rows:
            with self.subTest(what):
                self.work = os.path.join(self.top, what)
                self.set_table([])
                self.reset_stand_ins()
                process = self.start(self.work, **extra)
                step = self.wait_for_step(process)
                process.send_signal(sent)
                status, output = self.finish(process)
                self.assertEqual(expected, status, output)
                self.assertIn("the root is kept for a look", output)
                self.assert_root_kept_and_unmounted()
                self.assertEqual(unmounts, len(self.calls("umount")))
                deadline = time.monotonic() + GUARD
                while not is_gone(step):
                    self.assertLess(time.monotonic(), deadline, f"the step's process {step} lives on")
                    time.sleep(0.05)

    def test_the_root_is_removed_after_a_pass_alone(self):
        rows = [
            ("a pass", {}, 0, "passed: the README's commands", False),
            ("failing tests", {"STAND_IN_TESTS": "fail"}, 1, "./tools/test.sh ended with status 8", True),
            ("a game that never shows its title", {"STAND_IN_GAME": "none"}, 1, "showed no title screen", True),
        ]
        for what, extra, expected, said, kept in rows:
            with self.subTest(what):
                self.work = os.path.join(self.top, what)
                self.set_table([])
                self.reset_stand_ins()
                status, output = self.run_script(self.work, **extra)
                self.assertEqual(expected, status, output)
                self.assertIn(said, output)
                if kept:
                    self.assert_root_kept_and_unmounted()
                else:
                    self.assertFalse(os.path.lexists(self.new_root), output)
                    self.assertIn("tests: 100% tests passed, 0 tests failed out of 3", output)
                    self.assertIn('title reached: log.txt line "1234 Enter Screen_Title"', output)
                    self.assert_unmounted()
                self.assertEqual([["tests ignore"]], [call for call in self.calls("chroot") if call[0] == "tests ignore"])
                self.assertEqual([["tests hold"]], [call for call in self.calls("chroot") if call[0] == "tests hold"])
                debootstrap = self.calls("debootstrap")[-1]
                self.assertEqual(["--variant=minbase", "bookworm", self.new_root, "http://mirror.example/debian"],
                                 debootstrap)
                self.assertEqual(["--mount", "--propagation", "private", "--pid", "--"], self.calls("unshare")[-1][:5])

    def test_a_work_folder_another_user_could_change_is_refused(self):
        def owned_by_nobody(folder):
            os.chown(folder, 65534, 65534)

        def mode(bits):
            return lambda folder: os.chmod(folder, bits)

        # What is changed (the work folder, the folder above it, or one above that), how, whether the
        # folder is named through a link, and what the run says.
        rows = [
            ("a work folder another user owns", "work", owned_by_nobody, False, 2, "belongs to user 65534"),
            ("a work folder its group may write", "work", mode(0o775), False, 2, "is writable by other users"),
            ("a work folder all may write", "work", mode(0o757), False, 2, "is writable by other users"),
            ("a sticky work folder all may write", "work", mode(0o1777), False, 2, "is writable by other users"),
            ("a link to a work folder its group may write", "work", mode(0o775), True, 2,
             "is writable by other users"),
            ("a folder above it another user owns", "above", owned_by_nobody, False, 2, "which belongs to user 65534"),
            ("a folder above it its group may write", "above", mode(0o775), False, 2,
             "which is writable by other users and not sticky"),
            ("a folder two above it all may write", "top", mode(0o777), True, 2,
             "which is writable by other users and not sticky"),
            ("a sticky folder above it all may write", "above", mode(0o1777), False, 0, "passed: the README's commands"),
        ]
        for what, changed, change, through_link, expected, said in rows:
            with self.subTest(what):
                if change is owned_by_nobody and os.geteuid() != 0:
                    self.skipTest("only root can give a folder to another user")
                top = os.path.join(self.top, what)
                folders = {"top": top, "above": os.path.join(top, "above")}
                folders["work"] = os.path.join(folders["above"], "work")
                os.makedirs(folders["work"])
                for folder in folders.values():
                    os.chmod(folder, 0o755)
                change(folders[changed])
                self.work = folders["work"]
                given = self.work
                if through_link:
                    given = os.path.join(self.top, what + " link")
                    os.symlink(self.work, given)
                self.set_table([])
                self.reset_stand_ins()
                status, output = self.run_script(given)
                self.assertEqual(expected, status, output)
                self.assertIn(said, output)
                if expected == 2:
                    self.assertIn("refused: the work folder", output)
                    self.assertEqual([], self.calls())
                    self.assertEqual([], os.listdir(self.work))

    def test_a_link_another_user_planted_on_the_way_to_the_work_folder_is_refused(self):
        if not another_user_can_be_played():
            self.skipTest("only root can act as another user")
        # User 65534 must reach the sticky folder to plant links in it, as in /tmp.
        os.chmod(self.top, 0o755)
        sticky = os.path.join(self.top, "sticky")
        os.makedirs(sticky)
        os.chmod(sticky, 0o1777)
        def planted(roots, at):
            subprocess.run(NOBODY + ["ln", "-s", "--", roots, at], check=True)

        def the_name(roots, mark):
            planted(roots, os.path.join(sticky, mark))
            return os.path.join(sticky, mark), {}

        def on_the_way(roots, mark):
            planted(roots, os.path.join(sticky, mark))
            return os.path.join(sticky, mark, "work"), {}

        def own_link_to_a_planted_one(roots, mark):
            planted(roots, os.path.join(sticky, mark))
            os.symlink(os.path.join(sticky, mark), os.path.join(self.top, mark))
            return os.path.join(self.top, mark), {}

        def planted_as_the_run_makes_it(roots, mark):
            at = os.path.join(sticky, mark)
            return at, {"STAND_IN_PLANT_AT": at, "STAND_IN_PLANT_TO": roots}

        def put_aside_once_looked_at(roots, mark):
            at = os.path.join(sticky, mark)
            subprocess.run(NOBODY + ["mkdir", "--", at], check=True)
            return at, {"STAND_IN_SWAP_AT": at, "STAND_IN_SWAP_TO": roots}

        def own_link_in(owner, mode):
            def make(roots, mark):
                folder = os.path.join(self.top, mark)
                os.makedirs(folder)
                os.symlink(roots, os.path.join(folder, "link"))
                os.chown(folder, owner, owner)
                os.chmod(folder, mode)
                return os.path.join(folder, "link"), {}
            return make

        # How a name is made to lead into a folder of root's (given that folder and a name of the
        # row's own), and what the run says.
        rows = [
            ("the name itself, a link another user planted", the_name, "a link that belongs to user 65534"),
            ("a folder on the way, a link another user planted", on_the_way, "a link that belongs to user 65534"),
            ("a link the running user made, leading to a planted one", own_link_to_a_planted_one,
             "a link that belongs to user 65534"),
            ("a link planted as the run makes the folder", planted_as_the_run_makes_it,
             "a link that belongs to user 65534"),
            ("another user's folder, put aside for a link once looked at", put_aside_once_looked_at,
             "which was changed as the run entered it"),
            # The running user's own links, in folders where another user could change them at will.
            ("a link of the running user's in another user's folder", own_link_in(65534, 0o755),
             "which belongs to user 65534"),
            ("a link of the running user's in a folder all may write", own_link_in(0, 0o777),
             "which is writable by other users and not sticky"),
        ]
        for number, (what, lead, said) in enumerate(rows):
            with self.subTest(what):
                # A folder of root's, where a run must write nothing.
                roots = os.path.join(self.top, f"roots own {number}")
                os.makedirs(os.path.join(roots, "work"))
                with open(os.path.join(roots, "keep.txt"), "w", encoding="utf-8") as f:
                    f.write("root's\n")
                given, extra = lead(roots, f"row {number}")
                self.set_table([])
                self.reset_stand_ins()
                status, output = self.run_script(given, **extra)
                self.assertEqual(2, status, output)
                self.assertIn("refused: the work folder", output)
                self.assertIn(said, output)
                self.assertEqual([], self.calls())
                self.assertEqual(["keep.txt", "work"], sorted(os.listdir(roots)))
                self.assertEqual([], os.listdir(os.path.join(roots, "work")))

        # The same link made by the running user leads the run where it points.
        self.work = os.path.join(self.top, "target of its own")
        os.makedirs(self.work)
        os.symlink(self.work, os.path.join(sticky, "its own"))
        self.set_table([])
        self.reset_stand_ins()
        status, output = self.run_script(os.path.join(sticky, "its own"))
        self.assertEqual(0, status, output)
        self.assertIn("passed: the README's commands", output)
        self.assertTrue(os.path.isfile(os.path.join(self.work, "test.log")))

    def test_after_a_pass_only_a_root_stamped_by_this_run_is_removed(self):
        made_elsewhere = self.make_earlier_root(os.path.join(self.top, "another work folder"))

        def stamped_by_another_run(root):
            shutil.copytree(made_elsewhere, root, symlinks=True)

        def stamped_by_this_run_but_moved(root):
            os.makedirs(root)
            shutil.copyfile(os.path.join(os.path.dirname(root), "root.moved", STAMP), os.path.join(root, STAMP))
            os.rename(os.path.join(os.path.dirname(root), "root.moved"), os.path.join(root, "moved in"))

        # While the tests run, the run's root is moved away and another put in its place.
        rows = [
            ("a root stamped by another run", stamped_by_another_run, False),
            ("a folder with no stamp", os.makedirs, False),
            ("this run's root, moved into another folder stamped alike", stamped_by_this_run_but_moved, True),
        ]
        for what, make, removed in rows:
            with self.subTest(what):
                self.work = os.path.join(self.top, what)
                self.set_table([])
                self.reset_stand_ins()
                process = self.start(self.work, STAND_IN_TESTS="wait")
                self.wait_for_step(process)
                os.rename(self.new_root, os.path.join(self.work, "root.moved"))
                make(self.new_root)
                with open(os.path.join(self.new_root, "keep.txt"), "w", encoding="utf-8") as f:
                    f.write("mine\n")
                self.let_step_go_on()
                status, output = self.finish(process)
                self.assertEqual(0, status, output)
                self.assertIn("passed: the README's commands", output)
                self.assert_unmounted()
                if removed:
                    self.assertFalse(os.path.lexists(self.new_root), output)
                else:
                    self.assertTrue(os.path.isfile(os.path.join(self.new_root, "keep.txt")), output)
                    self.assertIn("the root is kept for a look", output)

    def test_a_signal_as_the_root_is_made_leaves_no_root_without_its_stamp(self):
        # The run is stopped around each command that makes the root and then sent the signal, which
        # lands as that command ends. The next run in the folder goes on, and leaves no folder behind.
        rows = [(f"{sent.name} {at}", sent, at)
                for at in ("mkdir after", "mv before", "mv after")
                for sent in (signal.SIGTERM, signal.SIGKILL)]
        for what, sent, at in rows:
            with self.subTest(what):
                self.work = os.path.join(self.top, what)
                self.set_table([])
                self.reset_stand_ins()
                process = self.start(self.work, STAND_IN_HOLD=at, STAND_IN_WORK=self.work)
                step = self.wait_for_step(process)
                process.send_signal(sent)
                self.let_step_go_on()
                status, output = self.finish(process)
                self.assertEqual(143 if sent == signal.SIGTERM else -signal.SIGKILL, status, output)
                # The held command ends once let go; the run's lock goes with it.
                deadline = time.monotonic() + GUARD
                while not is_gone(step):
                    self.assertLess(time.monotonic(), deadline, f"the held command {step} lives on")
                    time.sleep(0.05)
                self.assertEqual([], self.calls("debootstrap"))
                if os.path.lexists(self.new_root):
                    with open(os.path.join(self.new_root, STAMP), encoding="utf-8") as f:
                        self.assertEqual(STAMP_TEXT, f.readline())
                self.reset_stand_ins()
                status, output = self.run_script(self.work)
                self.assertEqual(0, status, output)
                self.assertIn("passed: the README's commands", output)
                self.assertEqual([], [name for name in os.listdir(self.work)
                                      if os.path.isdir(os.path.join(self.work, name))])

    def test_two_runs_in_one_work_folder_refuse_each_other(self):
        link = os.path.join(self.top, "link to the work folder")
        os.symlink(self.work, link)
        process = self.start(self.work, STAND_IN_TESTS="wait")
        self.wait_for_step(process)
        with open(os.path.join(self.new_root, STAMP), encoding="utf-8") as f:
            stamp = f.read()
        before = self.calls()
        holder = self.output
        for what, given in [("by the same name", self.work), ("through a link", link)]:
            with self.subTest(what):
                second_path = os.path.join(self.top, "second.txt")
                with open(second_path, "w", encoding="utf-8") as second:
                    status = subprocess.run(["bash", SCRIPT, given], stdout=second, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL, env=self.environment(STAND_IN_TESTS="fail"),
                                            timeout=GUARD).returncode
                with open(second_path, encoding="utf-8") as f:
                    output = f.read()
                self.assertEqual(2, status, output)
                self.assertIn("refused: another run is working in", output)
                self.assertEqual(before, self.calls())
                with open(os.path.join(self.new_root, STAMP), encoding="utf-8") as f:
                    self.assertEqual(stamp, f.read())
        self.output = holder
        self.let_step_go_on()
        status, output = self.finish(process)
        self.assertEqual(0, status, output)
        self.assertFalse(os.path.lexists(self.new_root), output)
        # With the first run over, the folder is free again.
        self.reset_stand_ins()
        status, output = self.run_script(self.work)
        self.assertEqual(0, status, output)

    def test_a_name_that_leads_to_no_folder_is_refused(self):
        os.symlink("round b", os.path.join(self.top, "round a"))
        os.symlink("round a", os.path.join(self.top, "round b"))
        with open(os.path.join(self.top, "a file"), "w", encoding="utf-8") as f:
            f.write("not a folder\n")
        rows = [
            ("links that lead round in a circle", "round a", "passes through more than 40 links"),
            ("a file", "a file", "which is no folder"),
            ("a file on the way", os.path.join("a file", "work"), "which is no folder"),
        ]
        for what, given, said in rows:
            with self.subTest(what):
                status, output = self.run_script(os.path.join(self.top, given))
                self.assertEqual(2, status, output)
                self.assertIn("refused: the work folder", output)
                self.assertIn(said, output)
                self.assertEqual([], self.calls())
                with open(os.path.join(self.top, "a file"), encoding="utf-8") as f:
                    self.assertEqual("not a folder\n", f.read())

    def test_a_work_folder_renamed_mid_run_with_a_link_in_its_place_leads_the_run_nowhere_else(self):
        other = os.path.join(self.top, "other")
        other_root = self.make_earlier_root(other)
        with open(os.path.join(other_root, "keep.txt"), "w", encoding="utf-8") as f:
            f.write("mine\n")
        rows = [
            ("during debootstrap", {"STAND_IN_DEBOOTSTRAP": "wait"}),
            ("during the tests", {"STAND_IN_TESTS": "wait"}),
        ]
        for what, extra in rows:
            with self.subTest(what):
                self.work = os.path.join(self.top, what)
                moved = self.work + " moved"
                self.set_table([])
                self.reset_stand_ins()
                process = self.start(self.work, **extra)
                self.wait_for_step(process)
                os.rename(self.work, moved)
                os.symlink(other, self.work)
                # The kernel names a mount by where its folder is now: the run's mounts moved with it.
                old = escape(os.path.join(self.work, "root"))
                with open(self.table, encoding="utf-8") as f:
                    lines = f.read().splitlines()
                lines = [line.replace(f" {old}/", f" {escape(os.path.join(moved, 'root'))}/", 1) for line in lines]
                with open(self.table, "w", encoding="utf-8") as f:
                    f.write("".join(line + "\n" for line in lines))
                self.let_step_go_on()
                status, output = self.finish(process)
                self.assertEqual(0, status, output)
                self.assertFalse(os.path.lexists(os.path.join(moved, "root")), output)
                self.assertTrue(os.path.isfile(os.path.join(other_root, "keep.txt")))
                self.assertTrue(os.path.isfile(os.path.join(other_root, STAMP)))
                self.assert_unmounted()

    def test_a_work_folder_whose_name_ends_in_a_line_break_is_refused(self):
        # The name without its line break: a root a run left there must stay as it is.
        plain = os.path.join(self.top, "work")
        plain_root = self.make_earlier_root(plain)
        with open(os.path.join(plain_root, "keep.txt"), "w", encoding="utf-8") as f:
            f.write("mine\n")
        os.makedirs(plain + "\n")
        link = os.path.join(self.top, "link")
        os.symlink(plain + "\n", link)
        for given in [plain + "\n", plain + "\n/", link]:
            with self.subTest(repr(given)):
                status, output = self.run_script(given)
                self.assertEqual(2, status, output)
                self.assertIn("ends in a line break", output)
                self.assertEqual([], self.calls())
                self.assertEqual([], os.listdir(plain + "\n"))
                self.assertTrue(os.path.isfile(os.path.join(plain_root, "keep.txt")))
                self.assertTrue(os.path.isfile(os.path.join(plain_root, STAMP)))

    def test_in_namespaces_of_its_own_a_run_leaves_no_process_behind_even_when_killed(self):
        if not namespaces_allowed():
            self.skipTest("this machine lets this user make no mount or process namespace")
        rows = [
            ("a pass", None, 0),
            ("TERM during the tests", signal.SIGTERM, 143),
            ("KILL during the tests", signal.SIGKILL, -signal.SIGKILL),
        ]
        for what, sent, expected in rows:
            with self.subTest(what):
                self.work = os.path.join(self.top, what)
                self.set_table([])
                self.reset_stand_ins()
                extra = {"STAND_IN_UNSHARE": "real"}
                if sent is not None:
                    extra["STAND_IN_TESTS"] = "hang"
                process = self.start(self.work, **extra)
                if sent is not None:
                    step = self.wait_for_step(process)
                    namespace = os.readlink(f"/proc/{step}/ns/mnt")
                    self.assertNotEqual(os.readlink("/proc/self/ns/mnt"), namespace)
                    self.assertNotEqual(os.readlink("/proc/self/ns/pid"), os.readlink(f"/proc/{step}/ns/pid"))
                    process.send_signal(sent)
                status, output = self.finish(process)
                self.assertEqual(expected, status, output)
                if sent is None:
                    self.assertIn("passed: the README's commands", output)
                    self.assertFalse(os.path.lexists(self.new_root), output)
                    self.assert_unmounted()
                    continue
                self.assertTrue(os.path.isfile(os.path.join(self.new_root, STAMP)))
                # With the namespace's last process gone, so are its mounts.
                deadline = time.monotonic() + GUARD
                while processes_in(namespace) or not is_gone(step):
                    self.assertLess(time.monotonic(), deadline,
                                    f"processes of the run live on: {processes_in(namespace)}")
                    time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser(description="Tests of tools/fresh_root.sh over stand-ins.")
    parser.add_argument("--shard", metavar="I/N",
                        help="run every N-th test from the I-th (1-based), so that shards can go side by side")
    parser.add_argument("tests", nargs="*", help="names of tests to run (Fresh_Root_Test.test_...)")
    args = parser.parse_args()
    loader = unittest.TestLoader()
    if args.tests:
        suite = loader.loadTestsFromNames(args.tests, sys.modules[__name__])
    else:
        suite = loader.loadTestsFromTestCase(Fresh_Root_Test)
    if args.shard:
        index, count = (int(part) for part in args.shard.split("/"))
        suite = unittest.TestSuite(test for number, test in enumerate(suite) if number % count == index - 1)
    done = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if done.wasSuccessful() and done.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())

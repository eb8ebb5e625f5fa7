"""Where a submission's code runs: in a bubblewrap sandbox of its own, with no network, the file
system read-only but for the submission's own folder and a private /tmp, and limits on its
processes, memory, CPU time and file size. Run as root, each job slot's sandbox runs as a user of
its own, so that the limit on processes holds for each submission apart."""

import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
import time

# The users the job slots run as when the grader is root: no account needs to exist for them.
# Each grading reserves a block of them, so that two gradings at once never share a user (each
# ends what its users leave running).
FIRST_SLOT_USER = 61000
USER_BLOCK = 256
USER_BLOCKS = 16
# The checker needs a few processes and threads (qemu-user some more), the compilers three.
PROCESSES = 16
CPU_SECONDS = 30
STEP_SECONDS = 60
FILE_BYTES = 64 << 20


def limits_for(jobs, emulated):
    """What each sandbox may take: the memory the machine shares out among the jobs that run at
    once, at most 2 GiB, and more CPU time and wall-clock time for a check under an emulator. The
    wall-clock limit on each step is the grader's, which ends the rest."""
    memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES")
    share = max(memory // max(jobs, 1), 1 << 30)
    return {"address_space": min(2 << 30, share), "processes": PROCESSES,
            "cpu_seconds": CPU_SECONDS * (4 if emulated else 1), "file_bytes": FILE_BYTES,
            "step_seconds": STEP_SECONDS * (5 if emulated else 1), "emulated": emulated}


def usable():
    """Why bubblewrap cannot be used here, or None when it can."""
    if shutil.which("bwrap") is None:
        return "bubblewrap (bwrap) is not installed"
    probe = subprocess.run(["bwrap", "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent",
                            "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        return "bwrap does not start here: " + (probe.stderr.strip() or f"status {probe.returncode}")
    return None


def reserve_users(jobs):
    """The first of a block of users that no other grading on this machine holds, held until this
    process ends."""
    if jobs > USER_BLOCK:
        raise ValueError(f"at most {USER_BLOCK} jobs at once")
    folder = os.path.join(tempfile.gettempdir(), "try-string-routines-grading")
    os.makedirs(folder, exist_ok=True)
    for block in range(USER_BLOCKS):
        lock = open(os.path.join(folder, f"users-{block}.lock"), "w")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            lock.close()
            continue
        reserve_users.held = lock
        return FIRST_SLOT_USER + block * USER_BLOCK
    raise RuntimeError(f"{USER_BLOCKS} gradings run on this machine already")


class Sandbox:
    def __init__(self, kind, work, user, limits, read_only):
        self.kind = kind
        self.read_only = read_only
        self.work = work
        self.limits = limits
        self.as_root = os.geteuid() == 0
        self.user = user

    def hand_over(self, folder):
        """Gives the submission's folder to the slot's user, the only one its sandbox can write."""
        if self.kind != "bwrap" or not self.as_root:
            return
        for place, folders, files in os.walk(folder):
            os.chown(place, self.user, self.user)
            for name in folders + files:
                os.chown(os.path.join(place, name), self.user, self.user, follow_symlinks=False)

    def command(self, words, cwd):
        # Under an emulator the memory written is limited, not the address space, of which
        # qemu-user reserves a 32-bit guest's whole 4 GiB up front without using it.
        memory = "--data" if self.limits["emulated"] else "--as"
        limits = [f"{memory}={self.limits['address_space']}",
                  f"--cpu={self.limits['cpu_seconds']}", f"--fsize={self.limits['file_bytes']}"]
        # Niced, so that a submission that spins only takes what the machine has to spare.
        niced = ["nice", "-n", "10"]
        if self.kind != "bwrap":
            return niced + ["prlimit", *limits, "--"] + words
        limits.append(f"--nproc={self.limits['processes']}")
        prefix = []
        if self.as_root:
            prefix = ["setpriv", f"--reuid={self.user}", f"--regid={self.user}", "--clear-groups",
                      "--"]
        # The whole file system read-only; over the private /tmp again whatever of it is needed:
        # the project's folder and the kit's (either may lie in /tmp), then the submission's,
        # writable.
        visible = []
        for path in sorted({os.path.realpath(p) for p in self.read_only}):
            visible += ["--ro-bind", path, path]
        box = ["bwrap", "--unshare-all", "--die-with-parent", "--new-session",
               "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp",
               *visible, "--bind", self.work, self.work, "--chdir", cwd,
               "--setenv", "TMPDIR", "/tmp", "--setenv", "HOME", self.work]
        return prefix + box + niced + ["prlimit", *limits, "--"] + words

    def run(self, words, cwd, timeout):
        """Runs a command in the sandbox; one that outlives its time is ended, with all it
        started, and said to have run out of time."""
        process = subprocess.Popen(self.command(words, cwd), cwd=cwd, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   errors="replace", start_new_session=True)
        try:
            out, err = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            self.end_what_is_left()
            out, err = process.communicate()
            err = f"ran out of time: still running after {timeout} s\n" + err
            return subprocess.CompletedProcess(words, 124, out, err)
        self.end_what_is_left()
        return subprocess.CompletedProcess(words, process.returncode, out, err)

    def end_what_is_left(self):
        """Ends whatever the step left running as the slot's user, and waits until it has gone:
        the next step, and the next submission in this slot, start with none of it."""
        if self.kind != "bwrap" or not self.as_root:
            return
        for _ in range(100):
            left = [pid for pid in os.listdir("/proc") if pid.isdigit() and owner(pid) == self.user]
            if not left:
                return
            for pid in left:
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.05)


def owner(pid):
    try:
        return os.stat(f"/proc/{pid}").st_uid
    except FileNotFoundError:
        return None

"""Where a submission's code runs: in a bubblewrap sandbox of its own for each step, which sees
the toolchain (/usr and the few /etc files it reads), the kit's files that the step needs, and
the submission's own; which has no network, no host socket, a fixed environment, a private /tmp
and a private writable folder, both of capped size; whose processes all end with the step (a
PID namespace of its own); and whose processes, memory, CPU time and file size are limited. Run
as root, bwrap mounts as root and the step runs as a user of the job slot's own, so that the
limit on processes holds for each submission apart."""

import errno
import fcntl
import json
import os
import resource
import selectors
import shutil
import signal
import subprocess
import tempfile
import threading
import time

# The users the job slots run as when the grader is root: no account needs to exist for them.
# Each grading on the machine reserves a block of them, so that two gradings at once never count
# each other's processes.
FIRST_SLOT_USER = 61000
USER_BLOCK = 256
USER_BLOCKS = 16
# The first of these that exists holds the reservations, whatever the grader's TMPDIR.
LOCK_FOLDERS = ("/run/lock", "/var/lock", "/tmp")
# The checker needs a few processes and threads (qemu-user some more), the compilers three.
PROCESSES = 16
CPU_SECONDS = 30
STEP_SECONDS = 60
FILE_BYTES = 64 << 20
# The private /tmp (the compilers' assembly files) and writable folder (objects, the program).
TMP_BYTES = 128 << 20
WORK_BYTES = 256 << 20
SHM_BYTES = 16 << 20
# What the grader keeps of each of a step's standard output and error.
OUTPUT_BYTES = 1 << 20
# The toolchain and the only files of /etc it reads: the dynamic linker's cache and the links
# that name the compilers. Each bound file costs a step some of a millisecond.
SYSTEM_FOLDERS = ("/usr",)
TOP_LINKS = ("/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32")
SYSTEM_FILES = ("/etc/alternatives", "/etc/ld.so.cache")
# Every namespace but the user's, which root does not need and which would hide the slot users.
NAMESPACES = ["--unshare-ipc", "--unshare-pid", "--unshare-net", "--unshare-uts",
              "--unshare-cgroup-try"]


def limits_for(jobs, emulated):
    """What each sandbox may take: the memory the machine shares out among the jobs that run at
    once, at most 2 GiB, and more CPU time and wall-clock time for a check under an emulator."""
    memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES")
    share = max(memory // max(jobs, 1), 1 << 30)
    return {"address_space": min(2 << 30, share), "processes": PROCESSES,
            "cpu_seconds": CPU_SECONDS * (4 if emulated else 1), "file_bytes": FILE_BYTES,
            "step_seconds": STEP_SECONDS * (5 if emulated else 1), "emulated": emulated}


def usable():
    """Why bubblewrap cannot be used here, in one line, or None when it can."""
    if shutil.which("bwrap") is None:
        return "bubblewrap (bwrap) is not installed"
    if "--size" not in subprocess.run(["bwrap", "--help"], capture_output=True,
                                      text=True).stdout:
        return "this bubblewrap is too old to cap the size of the sandbox's /tmp (--size)"
    # Probed within the limits inherited, which the grader raises or reports on its own.
    limits = limits_for(1, False)
    for key, which, _, _ in LIMITS:
        hard = resource.getrlimit(which)[1]
        if hard != resource.RLIM_INFINITY:
            limits[key] = min(limits[key], hard)
    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o755)
        box = Sandbox("bwrap", work, FIRST_SLOT_USER, limits, [])
        probe = box.run(["true"], cwd=work, timeout=30)
    if probe.returncode != 0:
        lines = probe.stderr.strip().splitlines() or [f"status {probe.returncode}"]
        return "bwrap does not start here: " + lines[0]
    return None


LIMITS = [("cpu_seconds", resource.RLIMIT_CPU, "CPU time", lambda n: f"{n} s"),
          ("file_bytes", resource.RLIMIT_FSIZE, "file size", lambda n: f"{n >> 20} MiB"),
          ("address_space", resource.RLIMIT_AS, "address space", lambda n: f"{n >> 20} MiB"),
          ("address_space", resource.RLIMIT_DATA, "data size", lambda n: f"{n >> 20} MiB"),
          ("processes", resource.RLIMIT_NPROC, "processes", str)]


def raise_limits(limits):
    """Raises this process's limits that its steps inherit to what a step needs, where they are
    lower; gives back, in one line, the first that cannot be raised, or None."""
    for key, which, name, shown in LIMITS:
        need = limits[key]
        soft, hard = resource.getrlimit(which)
        if hard != resource.RLIM_INFINITY and hard < need:
            try:
                resource.setrlimit(which, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
            except (ValueError, OSError):
                return (f"the inherited limit on {name} ({shown(hard)}) is below the "
                        f"{shown(need)} a step needs")
        elif soft != resource.RLIM_INFINITY and soft < need:
            resource.setrlimit(which, (hard, hard))
    return None


def reserve_users(jobs):
    """The first of a block of users that no other grading on this machine holds, held until this
    process ends."""
    if jobs > USER_BLOCK:
        raise ValueError(f"at most {USER_BLOCK} jobs at once")
    folder = next(f for f in LOCK_FOLDERS if os.path.isdir(f) and os.access(f, os.W_OK))
    for block in range(USER_BLOCKS):
        path = os.path.join(folder, f"try-string-routines-users-{block}.lock")
        descriptor = os.open(path, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW, 0o644)
        try:
            fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            os.close(descriptor)
            continue
        reserve_users.held = descriptor
        return FIRST_SLOT_USER + block * USER_BLOCK
    raise RuntimeError(f"{USER_BLOCKS} gradings run on this machine already")


class Step(subprocess.CompletedProcess):
    """A step's status and output (each stream cut at OUTPUT_BYTES, the cut said on its last
    line), and why it was stopped: None when it ended by itself (its CPU-time limit among the
    ways); "cpu_time" when the wall clock stopped it after its processes together had spent more
    than one's CPU-time limit; "busy" when the wall clock stopped a step that had spent less,
    and again when run once more (the machine was too busy to judge it); "cancelled" when
    end_all() ended it."""

    def __init__(self, args, returncode, stdout, stderr, stopped=None):
        super().__init__(args, returncode, stdout, stderr)
        self.stopped = stopped


# Every step running, so that end_all() can end them from another thread.
running = set()
running_lock = threading.Lock()
cancelled = threading.Event()


def end_all():
    """Ends every running step with everything it started, and any step started after."""
    with running_lock:
        cancelled.set()
        for process in running:
            kill_group(process.pid)


def kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


class Sandbox:
    def __init__(self, kind, work, user, limits, read_only):
        """kind is "bwrap" or "none" (nothing but the limits); work is the submission's folder,
        inside the sandbox a capped folder of its own that starts empty; read_only the host's
        files and folders that every step sees (the kit's, the project's that the compile
        commands read)."""
        self.kind = kind
        self.work = os.path.abspath(work)
        self.limits = limits
        self.read_only = list(read_only)
        self.as_root = os.geteuid() == 0
        self.user = user
        # What earlier steps wrote, which later steps read: the program the build linked.
        self.made = []

    def hand_over(self, folder):
        """Nothing to hand over: the submission's files are seen read-only, and what a step
        writes goes to files run() makes for it."""

    def command(self, words, cwd, inputs, outputs, info=None):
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
        box = ["bwrap", *(NAMESPACES if self.as_root else ["--unshare-all"]),
               "--die-with-parent", "--new-session", "--clearenv",
               *(["--info-fd", str(info)] if info is not None else []),
               "--setenv", "PATH", "/usr/bin:/bin", "--setenv", "HOME", self.work,
               "--setenv", "TMPDIR", "/tmp", "--setenv", "LANG", "C.UTF-8"]
        for folder in SYSTEM_FOLDERS:
            box += ["--ro-bind", folder, folder]
        for link in TOP_LINKS:
            if os.path.islink(link):
                box += ["--symlink", os.readlink(link), link]
            elif os.path.isdir(link):
                box += ["--ro-bind", link, link]
        box += ["--dev", "/dev", "--proc", "/proc",
                "--perms", "1777", "--size", str(TMP_BYTES), "--tmpfs", "/tmp"]
        if not self.as_root:
            # In its user namespace the step owns the sandbox's own folders: /dev/shm is capped,
            # and / and /dev are made read-only once all is mounted.
            box += ["--perms", "1777", "--size", str(SHM_BYTES), "--tmpfs", "/dev/shm"]
        # bwrap makes the folders above a bound file for root alone: made here, they are open.
        box += parents([*SYSTEM_FILES, *self.read_only, self.work])
        for path in SYSTEM_FILES:
            box += ["--ro-bind-try", path, path]
        for path in self.read_only:
            box += ["--ro-bind", os.path.realpath(path), os.path.abspath(path)]
        box += ["--perms", "1777", "--size", str(WORK_BYTES), "--tmpfs", self.work]
        # The folders in it above a bound file, which bwrap would make for root alone, made open
        # as the capped folder itself is.
        box += folders_within(self.work, [*self.made, *inputs, *outputs])
        for path in [*self.made, *inputs]:
            box += ["--ro-bind", os.path.realpath(path), os.path.abspath(path)]
        for path in outputs:
            box += ["--bind", os.path.realpath(path), os.path.abspath(path)]
        if not self.as_root:
            box += ["--remount-ro", "/dev", "--remount-ro", "/"]
        box += ["--chdir", cwd]
        if self.as_root:
            # bwrap keeps only the capabilities to become the slot's user, which setpriv then
            # drops with every other.
            box += ["--cap-add", "CAP_SETUID", "--cap-add", "CAP_SETGID", "setpriv",
                    f"--reuid={self.user}", f"--regid={self.user}", "--clear-groups",
                    "--no-new-privs", "--bounding-set=-all", "--inh-caps=-all", "--"]
        return box + niced + ["prlimit", *limits, "--"] + words

    def run(self, words, cwd, timeout, inputs=(), outputs=()):
        """Runs a command in the sandbox, which sees the files and folders of inputs read-only
        and writes the files of outputs (made empty here), which later steps then read. A step
        the wall clock stops is run once more; stopped again, it is said to be "busy"."""
        owner = self.user if self.kind == "bwrap" and self.as_root else None
        for _ in range(2):
            for path in outputs:
                make_empty(path, 0o755, owner)
            step = self.run_once(words, cwd, timeout, inputs, outputs)
            if step.stopped != "busy":
                break
        else:
            step.stderr = (f"could not grade: the machine was too busy (the step was still "
                           f"running after {timeout} s, twice)\n") + step.stderr
        self.made += [path for path in outputs if path not in self.made]
        return step

    def run_once(self, words, cwd, timeout, inputs, outputs):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.work,
               "TMPDIR": "/tmp", "LANG": "C.UTF-8"}
        # bwrap says there the PID of the namespace's first process, which a step ended early
        # is waited for: once it has gone, so has everything the step started.
        info, info_out = os.pipe()
        os.set_blocking(info, False)
        with running_lock:
            if cancelled.is_set():
                os.close(info)
                os.close(info_out)
                return Step(words, 130, "", "grading was cancelled\n", "cancelled")
            process = subprocess.Popen(self.command(words, cwd, inputs, outputs, info_out),
                                       cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       start_new_session=True, pass_fds=[info_out])
            running.add(process)
        os.close(info_out)
        spent, first = 0.0, None
        cap = self.limits["cpu_seconds"]

        def over_cap():
            nonlocal spent, first
            first = first if first is not None else first_process(info)
            spent = cpu_seconds(process.pid, first)
            return spent >= cap

        started = time.monotonic()
        try:
            (out, err), finished = read_bounded(process, started + timeout, over_cap)
            first = first if first is not None else first_process(info)
            if not finished:
                over_cap()
                kill_group(process.pid)
            # Ended but not yet reaped, its PID names its group still: without the sandbox,
            # what the step left in the background there ends too.
            os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
            kill_group(process.pid)
            if not finished or cancelled.is_set():
                wait_gone(first)
        finally:
            with running_lock:
                running.discard(process)
            process.wait()
            process.stdout.close()
            process.stderr.close()
            os.close(info)
        if cancelled.is_set():
            return Step(words, 130, out, err + "grading was cancelled\n", "cancelled")
        if not finished and spent >= cap:
            return Step(words, 124, out, f"ran out of time: its processes spent {spent:.0f} s of "
                        f"CPU time in {time.monotonic() - started:.0f} s\n" + err, "cpu_time")
        if not finished:
            return Step(words, 124, out, f"ran out of time: still running after {timeout} s\n"
                        + err, "busy")
        return Step(words, process.returncode, out, err)


def first_process(info):
    try:
        return json.loads(os.read(info, 1 << 12).decode())["child-pid"]
    except (OSError, ValueError, KeyError, TypeError):
        return None


def cpu_seconds(group, first):
    """The CPU time that a step's processes have spent, with that of the children they waited
    for: those in the PID namespace of its first process, or without one, in its group."""
    try:
        namespace = os.readlink(f"/proc/{first}/ns/pid") if first is not None else None
    except OSError:
        return 0.0
    ticks = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if (os.readlink(f"/proc/{pid}/ns/pid") == namespace if namespace is not None
                    else int(fields[2]) == group):
                ticks += sum(int(field) for field in fields[11:15])
        except (OSError, IndexError, ValueError):
            pass
    return ticks / os.sysconf("SC_CLK_TCK")


def wait_gone(pid, seconds=10):
    """Waits until the process is gone or a zombie: a namespace's first process ends when the
    last of the others has."""
    deadline = time.monotonic() + seconds
    while pid is not None and time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X"):
                    return
        except (FileNotFoundError, ProcessLookupError, IndexError):
            return
        time.sleep(0.01)


def parents(paths):
    made = []
    for path in paths:
        above = os.path.dirname(os.path.abspath(path))
        while above != "/" and above not in made:
            made.append(above)
            above = os.path.dirname(above)
    return [word for folder in sorted(made) for word in ("--perms", "0755", "--dir", folder)]


def folders_within(top, paths):
    """bwrap's words that make, open to every user, the folders below top that hold paths."""
    top = os.path.abspath(top)
    made = set()
    for path in paths:
        above = os.path.dirname(os.path.abspath(path))
        while above.startswith(top + os.sep):
            made.add(above)
            above = os.path.dirname(above)
    return [word for folder in sorted(made) for word in ("--perms", "1777", "--dir", folder)]


def make_empty(path, mode, user):
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, mode)
    if user is not None:
        os.fchown(descriptor, user, user)
    os.close(descriptor)


# A step that has run this long has the CPU time of its processes counted every second.
WATCHED_AFTER = 5


def read_bounded(process, deadline, over_cap):
    """The process's standard output and error, each up to OUTPUT_BYTES and the rest counted,
    until both close, the deadline passes or over_cap() says the step has spent its CPU time;
    and whether they closed."""
    watched = time.monotonic() + WATCHED_AFTER
    kept = {process.stdout: bytearray(), process.stderr: bytearray()}
    cut = dict.fromkeys(kept, 0)
    finished = True
    with selectors.DefaultSelector() as selector:
        for pipe in kept:
            selector.register(pipe, selectors.EVENT_READ)
        while selector.get_map():
            left = deadline - time.monotonic()
            if left <= 0:
                finished = False
                break
            if time.monotonic() >= watched:
                watched += 1
                if over_cap():
                    finished = False
                    break
            # A process the step left in its group may hold the pipes open once it has ended.
            if os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT):
                kill_group(process.pid)
            for key, _ in selector.select(min(left, 0.25)):
                try:
                    chunk = os.read(key.fd, 1 << 16)
                except OSError as problem:
                    if problem.errno != errno.EINTR:
                        raise
                    continue
                if not chunk:
                    selector.unregister(key.fileobj)
                    continue
                room = max(OUTPUT_BYTES - len(kept[key.fileobj]), 0)
                kept[key.fileobj] += chunk[:room]
                cut[key.fileobj] += len(chunk) - min(room, len(chunk))

    def text(pipe):
        shown = kept[pipe].decode("utf-8", errors="replace")
        return shown + (f"\n({cut[pipe]} bytes more cut)\n" if cut[pipe] else "")

    return (text(process.stdout), text(process.stderr)), finished

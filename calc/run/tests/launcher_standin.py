#!/usr/bin/env python3
"""Stands in for the program that launches hydrorun: it hands over its pid
and three events as inherited descriptors (eventfds or pipe ends), watches
them, aborts, dies, and reads the result set back with logset_reader.py.

Usage: launcher_standin.py HYDRORUN WORKDIR CASE...
Prints "PASS case" or "FAIL case: why" per case; exits 1 when any failed.
"""
import ctypes
import json
import os
import resource
import select
import signal
import subprocess
import sys
import time

HYDRORUN, WORK = sys.argv[1], sys.argv[2]
READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "logset_reader.py")
START = 212263401600000  # 2026-06-01 as a kernel time
INTERRUPTED = "The simulation was stopped by the launcher."
PARENT_GONE = "The launching process has ended; the simulation stops."


class Failed(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failed(text)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def setup(folder):
    """A dataset, and a project with an analysis domain and a rain area
    (36 mm/h for the whole run) about 35N 139E."""
    write(os.path.join(folder, "set/dataset.ini"), "[dataset]\n")
    coords = "".join("<coord>%r %r</coord>" % p for p in
                     [(0.6108, 2.4260), (0.6110, 2.4260), (0.6110, 2.4262), (0.6108, 2.4262)])
    write(os.path.join(folder, "project.xml"),
          '<?xml version="1.0" encoding="UTF-8"?>\n'
          '<Tidewell simTime="%d" coordMode="1" centerLatitude="35"><conditions>'
          '<precips><precip name="r" valid="True" precip="2 0 36 600 36"><pts>%s</pts></precip></precips>'
          '<analysisDomains><analysisDomain name="d" valid="True"><pts>%s</pts></analysisDomain>'
          '</analysisDomains></conditions></Tidewell>\n' % (START, coords, coords))


def environment(folder):
    env = {"HOME": folder + "/home", "XDG_DATA_HOME": folder + "/home/data",
           "XDG_CONFIG_HOME": folder + "/home/config", "LANG": "C", "PATH": "/usr/bin:/bin"}
    # The loader's path and a sanitized build's options (its suppressions
    # among them) are the test run's, not the launcher's, and pass through.
    for name in ("LD_LIBRARY_PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def command(folder, pid=None, abort=None, resume=None, drawing=None, extra=()):
    args = [HYDRORUN, "-d", folder + "/set/dataset.ini", "-L", folder + "/applog", "-O", folder + "/logs",
            "-o", "run", "-t", "600", "-I", "60"]
    if pid is not None:
        args.append("--parent-process-id=%d" % pid)
    for name, fd in (("abort", abort), ("resume", resume), ("drawing", drawing)):
        if fd is not None:
            args.append("--%s-event-handle=%x" % (name, fd))
    return args + list(extra) + [folder + "/project.xml"]


def start(folder, fds, preexec=None, **kw):
    return subprocess.Popen(command(folder, **kw), cwd=folder, env=environment(folder), pass_fds=fds,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=preexec)


def full_pipe():
    """A pipe whose buffer is full: whoever sets the event through its write
    end waits until the read end is drained."""
    r, w = os.pipe()
    os.set_blocking(w, False)
    try:
        while True:
            os.write(w, b"\0" * 4096)
    except BlockingIOError:
        pass
    try:
        while True:
            os.write(w, b"\0")
    except BlockingIOError:
        pass
    os.set_blocking(w, True)
    return r, w


def drain(r):
    os.set_blocking(r, False)
    try:
        while os.read(r, 65536):
            pass
    except BlockingIOError:
        pass


def readable(fd, seconds):
    return bool(select.select([fd], [], [], seconds)[0])


def app_log(folder):
    try:
        with open(folder + "/applog/hydrorun.log", encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def wait_until(condition, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return True
        time.sleep(0.02)
    return False


def wait_for_line(folder, text, seconds=30):
    return wait_until(lambda: text in app_log(folder), seconds)


def read_set(base, drawing=False):
    args = [sys.executable, READER, base] + (["drawing"] if drawing else [])
    out = subprocess.run(args, capture_output=True, text=True)
    if out.returncode != 0:
        return None
    return json.loads(out.stdout)


def exists(base, exts):
    return [os.path.exists(base + e) for e in exts]


RESULT = (".fsxidx", ".fsxdat", ".fsxext")
DRAWING = (".fsaidx", ".fsadat")


def fresh(name):
    folder = os.path.join(WORK, name)
    setup(folder)
    return folder


def case_events_in_order():
    """The drawing event comes first, with the drawing set open; the resume
    event only after it; a full run ends with 0, eleven steps and no drawing
    set left behind."""
    folder = fresh("events")
    abort = os.eventfd(0, os.EFD_CLOEXEC)
    resume = os.eventfd(0, os.EFD_CLOEXEC)
    dr, dw = full_pipe()
    p = start(folder, [abort, resume, dw], pid=os.getpid(), abort=abort, resume=resume, drawing=dw)
    try:
        # Start-up takes longer than a second under the sanitizers: wait for
        # the drawing set, then see the run held at its event.
        check(wait_until(lambda: all(exists(folder + "/logs/run", DRAWING)), 30),
              "the drawing set is not open at the drawing event")
        check(not readable(resume, 1.0), "resume was set while the drawing event could not be")
        drain(dr)
        check(readable(resume, 30), "resume was never set")
        check(p.wait(60) == 0, "exit code %s\n%s" % (p.returncode, app_log(folder)))
    finally:
        if p.poll() is None:
            p.kill()
    s = read_set(folder + "/logs/run")
    check(s is not None, "the result set does not read back")
    check([b["simTime"] for b in s["blocks"]] == [START + 60000 * n for n in range(11)],
          "steps %s" % [b["simTime"] for b in s["blocks"]])
    check(not any(exists(folder + "/logs/run", DRAWING)), "the drawing set outlived the run")
    kinds = [r["kind"] for r in s["records"]]
    # The rain area's outline is a static drawing; the units its rain made
    # during the run follow the end of the static records.
    check(3 in kinds and 0 in kinds and 10 in kinds[kinds.index(0):], "records %s" % kinds)


def case_abort():
    """Abort between steps: exit code 0 and the steps written so far."""
    folder = fresh("abort")
    abort = os.eventfd(0, os.EFD_CLOEXEC)
    rr, rw = full_pipe()
    p = start(folder, [abort, rw], pid=os.getpid(), abort=abort, resume=rw)
    try:
        os.eventfd_write(abort, 1)
        check(wait_for_line(folder, INTERRUPTED), "no interruption in the log\n" + app_log(folder))
        drain(rr)
        check(p.wait(60) == 0, "exit code %s" % p.returncode)
    finally:
        if p.poll() is None:
            p.kill()
    s = read_set(folder + "/logs/run")
    check(s is not None and len(s["blocks"]) == 1, "the first step is not kept")


def case_parent_dies(with_abort):
    """The launcher dies: exit code 0 with the results kept; 10 when an
    abort event was given too. This process adopts the orphan to see its
    exit code."""
    folder = fresh("parent%d" % with_abort)
    libc = ctypes.CDLL(None, use_errno=True)
    check(libc.prctl(36, 1, 0, 0, 0) == 0, "cannot become a subreaper")  # PR_SET_CHILD_SUBREAPER
    abort = os.eventfd(0, os.EFD_CLOEXEC) if with_abort else None
    rr, rw = full_pipe()
    report_r, report_w = os.pipe()
    middle = os.fork()
    if middle == 0:
        try:
            fds = [rw] + ([abort] if abort is not None else [])
            child = start(folder, fds, pid=os.getpid(), abort=abort, resume=rw)
            os.write(report_w, b"%d" % child.pid)
        finally:
            os._exit(0)
    os.close(report_w)
    pid = int(os.read(report_r, 32))
    os.close(report_r)
    os.close(rw)
    try:
        # The middle process stays a zombie until the run is over.
        check(wait_for_line(folder, PARENT_GONE), "the parent's end was not seen\n" + app_log(folder))
        drain(rr)
        end = time.time() + 60
        status = None
        while time.time() < end:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            time.sleep(0.02)
        check(status is not None and os.WIFEXITED(status), "the run did not end")
        code = os.WEXITSTATUS(status)
        check(code == (10 if with_abort else 0), "exit code %d\n%s" % (code, app_log(folder)))
    finally:
        os.waitpid(middle, 0)
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
    s = read_set(folder + "/logs/run")
    check(s is not None and len(s["blocks"]) == 1, "the first step is not kept")


def case_bad_handles():
    """Closed descriptors, descriptors that are not events and a pid that does
    not exist end the run with their codes, before any log set exists."""
    plain = os.open(os.path.join(WORK, "plain.txt"), os.O_RDWR | os.O_CREAT)
    event = os.eventfd(0)
    gone = subprocess.Popen(["/bin/true"])
    gone.wait()
    closed = 900
    rows = [
        ("closed abort", dict(pid=os.getpid(), abort=closed), [], 12),
        ("file as abort", dict(pid=os.getpid(), abort=plain), [plain], 12),
        ("closed resume", dict(pid=os.getpid(), abort=event, resume=closed), [event], 13),
        ("file as resume", dict(pid=os.getpid(), resume=plain), [plain], 13),
        ("closed drawing", dict(pid=os.getpid(), drawing=closed), [], 28),
        ("no such parent", dict(pid=gone.pid, abort=event), [event], 11),
        ("no parent given", dict(abort=event), [event], 11),
    ]
    failures = []
    for n, (edge, kw, fds, code) in enumerate(rows):
        folder = fresh("bad%d" % n)
        p = start(folder, fds, **kw)
        try:
            got = p.wait(60)
        except subprocess.TimeoutExpired:
            p.kill()
            got = "a hang"
        if got != code:
            failures.append("%s: %s instead of %d" % (edge, got, code))
        if any(exists(folder + "/logs/run", RESULT + DRAWING)):
            failures.append("%s: log files were made" % edge)
    check(not failures, "; ".join(failures))


def case_write_failures():
    """A file-size limit makes each write fail in turn: the run ends with 16
    (the set could not be made) or 24, never a crash, and a set that stays
    reads back with an index entry for whole blocks only."""
    folder = fresh("full")
    p = start(folder, [], extra=["--no-buffering"])
    check(p.wait(60) == 0, "the run without a limit failed")
    s = read_set(folder + "/logs/run")
    size = os.path.getsize(folder + "/logs/run.fsxdat")
    ext = os.path.getsize(folder + "/logs/run.fsxext")

    def limited(limit):
        def apply():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        return apply

    limits = sorted(set([0, 8, 16, 20, 40, 76, ext - 4, ext, 100, 156, 157] +
                        [76 + 80 * k + d for k in (1, 2, 5, 10) for d in (-1, 0, 40)]))
    failures, seen = [], set()
    for n, limit in enumerate(l for l in limits if l < size):
        sub = fresh("full%d" % n)
        p = start(sub, [], extra=["--no-buffering"], preexec=limited(limit))
        code = p.wait(60)
        seen.add(code)
        if code not in (16, 24):
            failures.append("limit %d: exit code %d" % (limit, code))
            continue
        base = sub + "/logs/run"
        if any(exists(base, RESULT)):
            t = read_set(base)
            if t is None:
                failures.append("limit %d: the set that stayed does not read back" % limit)
            elif not t["blocks"] or code != 24:
                failures.append("limit %d: a set without its first step stayed" % limit)
    check(not failures, "; ".join(failures))
    check(seen == {16, 24}, "codes seen: %s" % sorted(seen))
    check(len(s["blocks"]) == 11, "the full run has %d steps" % len(s["blocks"]))


CASES = {
    "events": case_events_in_order,
    "abort": case_abort,
    "parent-dies": lambda: case_parent_dies(False),
    "parent-dies-with-abort": lambda: case_parent_dies(True),
    "bad-handles": case_bad_handles,
    "write-failures": case_write_failures,
}


def main():
    failed = False
    for name in sys.argv[3:]:
        try:
            CASES[name]()
            print("PASS " + name)
        except Failed as e:
            failed = True
            print("FAIL %s: %s" % (name, e))
        sys.stdout.flush()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

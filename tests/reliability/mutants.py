#!/usr/bin/env python3
"""Plants known faults in a scratch copy of the source, one at a time, and runs the tables of the
reliability suite that should catch each: a fault the suite lets pass is a hole in the suite.
Run on demand, not in every CI run: each fault is a build and a few minutes of tables.

    mutants.py [--baseline] [--keep] [FAULT...]     FAULT: a name below; all of them if none

The copy is the working tree as it stands (uncommitted changes too), built in a folder of its
own with the compiler's warnings left as warnings, since a planted fault may leave code unused.
--baseline first runs every chosen table on the copy as it is, which must pass; --keep leaves
the scratch folder. MORVICK_MUTANT_JOBS sets the build's parallel jobs (8). Exit status: 0
every fault caught, 1 a fault not caught or not planted.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))


class Fault:
    """A change to one file of the source, and the suite's tables (and rows, a regular
    expression for MORVICK_RELIABILITY_ROWS) that are to catch it."""

    def __init__(self, name, path, old, new, tables, rows=None):
        self.name = name
        self.path = path
        self.old = old
        self.new = new
        self.tables = tables
        self.rows = rows


FAULTS = [
    Fault("synchronous = OFF", "src/platform/db/Database.cpp",
          'PRAGMA synchronous = FULL', 'PRAGMA synchronous = OFF',
          ["crash"], rows="every commit synced"),
    Fault("no re-query of the links after the write lock is taken", "src/watch/CheckForUpdates.cpp",
          "        records.Data3.Requery();\n", "",
          ["copies"]),
    Fault("a commit per row instead of one per pass", "src/watch/CheckForUpdates.cpp",
          "        links.Update();\n        state.UpdatesFound = 2;\n",
          "        links.Update();\n        state.UpdatesFound = 2;\n        links.database().commit();\n"
          "        links.database().beginImmediate();\n",
          ["crash", "copies"], rows="mid-write of the store|while the pass logs|another program|two copies"),
    Fault("a full-disk error swallowed in silence", "src/watch/CheckForUpdates.cpp",
          "void reportFailure(const Error& error) {\n",
          "void reportFailure(const Error& error) {\n"
          "    if ((error.sqliteCode() & 0xff) == SQLITE_FULL) {\n        return;\n    }\n",
          ["full_disk"]),
    Fault("data_version ignored", "src/platform/db/Database.cpp",
          "    if (othersCommits != m_othersCommitsSeen) {\n",
          "    if (othersCommits != m_othersCommitsSeen && false) {\n",
          ["copies"]),
    Fault("the opening's trial of the program's writes skipped", "src/store/Store.cpp",
          "            tryTheProgramsWrites(*db, path);\n", "",
          ["bad_stores"]),
    # A WAL commit left to the checkpoint: every kill finds the store sound, but a crash of
    # the machine may lose the pass.
    Fault("synchronous = NORMAL", "src/platform/db/Database.cpp",
          'PRAGMA synchronous = FULL', 'PRAGMA synchronous = NORMAL',
          ["crash"], rows="every commit synced"),
    Fault("a stored path measured as its text, not its bytes", "src/watch/MeasureFiles.cpp",
          "system.fileFacts(\n                    QByteArrayView(block.bytes.data() + from, "
          "static_cast<qsizetype>(to - from)));",
          "system.fileFacts(QString::fromUtf8(block.bytes.data() + from, "
          "static_cast<qsizetype>(to - from)).toUtf8());",
          ["hostile_links"], rows="UTF-8|path"),
]


def log(text):
    print(text, flush=True)


def copy_source(scratch):
    source = os.path.join(scratch, "source")
    ignore = shutil.ignore_patterns(".git", "build", "build-*", ".cache")
    shutil.copytree(ROOT, source, ignore=ignore, symlinks=True)
    return source


def build(source, build_dir):
    jobs = os.environ.get("MORVICK_MUTANT_JOBS", "8")
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", source, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DMORVICK_WARNINGS_AS_ERRORS=OFF", "-DMORVICK_BUILD_TESTS=OFF",
                        "-DMORVICK_BUILD_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    result = subprocess.run(["cmake", "--build", build_dir, "--parallel", jobs, "--target", "morvick-viewer"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        log(result.stdout[-3000:] + result.stderr[-3000:])
    return result.returncode == 0


def run_tables(source, program, fault):
    """Runs the fault's tables on the program; gives the suite's exit status and the rows that
    failed."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("MORVICK_RELIABILITY_ROWS", None)
    if fault.rows:
        env["MORVICK_RELIABILITY_ROWS"] = fault.rows
    result = subprocess.run([sys.executable, os.path.join(source, "tests", "reliability", "suite.py"), program]
                            + fault.tables, env=env, capture_output=True, text=True)
    failed = [line[3:line.rindex("  [")] for line in result.stdout.splitlines()
              if line.startswith("-- ") and "[FAILED" in line]
    reasons = [line.strip()[len("FAILED: "):] for line in result.stdout.splitlines()
               if line.strip().startswith("FAILED: ")]
    return result.returncode, failed, reasons, result.stdout


def main():
    args = sys.argv[1:]
    keep = "--keep" in args
    baseline = "--baseline" in args
    names = [a for a in args if not a.startswith("--")]
    chosen = [f for f in FAULTS if not names or f.name in names]
    if names and len(chosen) != len(names):
        sys.exit("unknown fault; the faults are:\n  " + "\n  ".join(f.name for f in FAULTS))

    scratch = tempfile.mkdtemp(prefix="morvick-mutants-")
    os.chmod(scratch, 0o755)  # some tables run the program as the user nobody
    outcomes = []
    try:
        source = copy_source(scratch)
        build_dir = os.path.join(scratch, "build")
        program = os.path.join(build_dir, "src", "morvick-viewer")
        log("scratch copy in %s" % scratch)
        if baseline:
            if not build(source, build_dir):
                sys.exit("the copy as it is does not build")
            for fault in chosen:
                status, failed, _, output = run_tables(source, program, fault)
                log("baseline for %-55s %s" % (fault.name + ":", "passes" if status == 0 else
                                               "FAILS (%s)" % ", ".join(failed) if status == 1 else
                                               "could not run (status %d)" % status))
                if status != 0:
                    log(output[-3000:])
                    sys.exit("the suite does not pass on the copy as it is")
        for fault in chosen:
            path = os.path.join(source, fault.path)
            with open(path) as original:
                text = original.read()
            began = time.monotonic()
            if text.count(fault.old) != 1:
                outcomes.append((fault, "NOT PLANTED: the code it changes is not there once", []))
                log("%s: not planted" % fault.name)
                continue
            try:
                with open(path, "w") as planted:
                    planted.write(text.replace(fault.old, fault.new))
                if not build(source, build_dir):
                    outcomes.append((fault, "NOT PLANTED: the copy did not build", []))
                    continue
                status, failed, reasons, output = run_tables(source, program, fault)
            finally:
                with open(path, "w") as restored:
                    restored.write(text)
            verdict = {0: "NOT CAUGHT", 1: "caught"}.get(status, "could not run (status %d)" % status)
            outcomes.append((fault, verdict, failed))
            log("%s: %s in %.0f s by %d rows of %s" % (fault.name, verdict, time.monotonic() - began, len(failed),
                                                       " and ".join(fault.tables)))
            for reason in sorted(set(reasons))[:4]:
                log("     %s" % reason)
            if status not in (0, 1):
                log(output[-2000:])
    finally:
        if keep:
            log("kept %s" % scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)

    log("\n| Planted fault | Tables | Caught? | Rows that failed |")
    log("|---|---|---|---|")
    for fault, verdict, failed in outcomes:
        shown = "; ".join(failed[:3]) + (" and %d more" % (len(failed) - 3) if len(failed) > 3 else "")
        log("| %s | %s | %s | %s |" % (fault.name, ", ".join(fault.tables), verdict, shown))
    sys.exit(0 if all(verdict == "caught" for _, verdict, _ in outcomes) else 1)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Plants known faults in a scratch copy of the source, one at a time, and runs the tests of
./scripts/test.sh that should catch each: a fault those tests let pass is a hole in the suite.
Run on demand, not in every CI run: each fault is a build and a few minutes of tests.

    mutants.py [--baseline] [--keep] [FAULT...]     FAULT: a name below; all of them if none
    mutants.py --plant [FAULT...]                    plants each fault, runs nothing

Each fault is found by the code it changes, which must stand exactly once in src/, whatever
file holds it. The copy is the working tree as it stands (uncommitted changes too), built in a
folder of its own with the compiler's warnings left as warnings, since a planted fault may leave
code unused. --baseline first runs every chosen fault's tests on the copy as it is, which must
pass; --keep leaves the scratch folder. MORVICK_MUTANT_JOBS sets the build's parallel jobs (8).

--plant is the quick check that CI runs, so that no fault goes stale as the code changes: it
plants each fault in a scratch copy of its file and, where the build folder (./build, or
$MORVICK_BUILD_DIR) has its compile command, compiles that copy for its syntax, in seconds.
It compiles with the headers as the build folder last laid them out: run it after a build.

Exit status: 0 every fault caught (or, with --plant, planted); 1 a fault not caught or not
planted.
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))


class Fault:
    """A change to the source: the code it replaces and what it puts there; what it breaks; the
    CTest tests that are to catch it, and the rows of their tables that matter (a regular
    expression for MORVICK_RELIABILITY_ROWS), where only some do."""

    def __init__(self, name, breaks, old, new, tests, rows=None):
        self.name = name
        self.breaks = breaks
        self.old = old
        self.new = new
        self.tests = tests
        self.rows = rows


# The kill table's parts: each journal mode's pass (with the trace of its syncs), and its store
# writes, checkpoint and recovery.
CRASH_PASS = ["reliability_crash_journal_pass", "reliability_crash_wal_pass"]
CRASH = CRASH_PASS + ["reliability_crash_journal_store", "reliability_crash_wal_checkpoint"]

FAULTS = [
    Fault("synchronous = OFF", "a commit that the disk does not have yet when the program goes on",
          "PRAGMA synchronous = FULL", "PRAGMA synchronous = OFF",
          CRASH_PASS, rows="every commit synced"),
    # A WAL commit left to the checkpoint: every kill finds the store sound, but a crash of the
    # machine may lose the pass.
    Fault("synchronous = NORMAL", "a WAL commit left unsynced until the checkpoint",
          "PRAGMA synchronous = FULL", "PRAGMA synchronous = NORMAL",
          CRASH_PASS, rows="every commit synced"),
    Fault("the links read before the write lock is taken",
          "a pass that logs again what another copy's pass logged while it waited for the lock",
          "    if (here) {\n"
          "        const platform::db::NoWaitForStore atOnce(db());\n"
          "        try {\n"
          "            db().beginImmediate();\n"
          "        } catch (const Error& error) {\n"
          "            if (platform::db::isBusy(error)) {\n"
          "                return false;\n"
          "            }\n"
          "            throw;\n"
          "        }\n"
          "    } else {\n"
          "        // Another program that holds the store keeps this waiting, and the windows painting.\n"
          "        db().beginImmediate();\n"
          "    }\n",
          "    db().exec(QStringLiteral(\"BEGIN\"));\n",
          ["reliability_copies"]),
    Fault("a commit per change instead of one per pass",
          "a kill mid-pass that leaves part of the pass in the store; another copy's pass in between",
          "            state.UpdatesFound = 2;\n        }\n    }\n",
          "            state.UpdatesFound = 2;\n"
          "            db.commit();\n"
          "            db.beginImmediate();\n        }\n    }\n",
          CRASH + ["reliability_copies"], rows="mid-write of the store|while the pass logs|another program|two copies"),
    Fault("a full-disk error swallowed in silence", "a pass that stops on a full disk and says nothing",
          "void reportFailure(const Error& error) {\n",
          "void reportFailure(const Error& error) {\n"
          "    if ((error.sqliteCode() & 0xff) == SQLITE_FULL) {\n        return;\n    }\n",
          ["reliability_full_disk"]),
    # The pass reads its links afresh; the windows' record sets and the timers keep rows.
    Fault("another program's commits ignored",
          "a window that acts on rows another program's commit changed or took away since it read them",
          "    if (othersCommits != m_othersCommitsSeen) {\n",
          "    if (othersCommits != m_othersCommitsSeen && false) {\n",
          ["tst_recordset", "reliability_window_actions_link_menu", "reliability_window_actions_updates"],
          rows="took again"),
    Fault("the trial of the program's writes skipped",
          "a store whose table refuses the program's rows taken, to fail at every pass and save",
          "void probeWrites(Database& db, const QString& path) {\n",
          "void probeWrites(Database& db, const QString& path) {\n    return;\n",
          ["reliability_bad_stores"], rows="refuses"),
    Fault("a stored path measured as its text, not its bytes",
          "a link whose path another program stored in bytes that are no UTF-8, never measured",
          "block.facts[static_cast<std::size_t>(i)] = system.fileFacts(block.path(i));",
          "block.facts[static_cast<std::size_t>(i)] =\n"
          "                system.fileFacts(QString::fromUtf8(block.path(i)).toUtf8());",
          ["reliability_hostile_links"], rows="UTF-8|path"),
    Fault("the notification's body sent without escaping its markup",
          "descriptions holding <b>, a link, a picture or & drawn as markup by a service that reads it",
          "<< (m_bodyMarkup ? body.toHtmlEscaped() : body)", "<< body",
          ["e2e_notification_markup"]),
]


def log(text):
    print(text, flush=True)


def sources(root):
    """The source files under root/src, by their path from root."""
    found = []
    for top, _, names in os.walk(os.path.join(root, "src")):
        found += [os.path.relpath(os.path.join(top, name), root) for name in names
                  if name.endswith((".cpp", ".h"))]
    return sorted(found)


def place(root, fault):
    """The file that holds the fault's code once, and its text; or None and what is wrong."""
    holders = []
    for path in sources(root):
        with open(os.path.join(root, path), encoding="utf-8") as source:
            text = source.read()
        if fault.old in text:
            holders.append((path, text, text.count(fault.old)))
    if len(holders) == 1 and holders[0][2] == 1:
        return holders[0][:2], None
    if not holders:
        return None, "the code it changes is in no file of src/"
    return None, "the code it changes stands %d times, in %s" % (
        sum(n for _, _, n in holders), ", ".join(path for path, _, _ in holders))


# --- the quick check: plant, compile the one file, run nothing ------------------------------


def compile_commands():
    build = os.environ.get("MORVICK_BUILD_DIR", os.path.join(ROOT, "build"))
    try:
        with open(os.path.join(build, "compile_commands.json")) as commands:
            return {os.path.realpath(entry["file"]): entry for entry in json.load(commands)}
    except (OSError, ValueError):
        return {}


def syntax_command(entry, planted, original):
    """The build's command for the file, made to read the planted copy and write nothing: no
    object, no dependency file; warnings stay warnings."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word in ("-MD", "-MMD", "-c") or word == entry["file"]:
            continue
        else:
            kept.append(word)
    # Its own folder's headers, which a quoted include finds beside the file.
    return kept + ["-fsyntax-only", "-Wno-error", "-iquote", os.path.dirname(original), planted]


def plant_only(chosen):
    commands = compile_commands()
    scratch = tempfile.mkdtemp(prefix="morvick-plant-")
    try:
        def check(numbered):
            number, fault = numbered
            found, problem = place(ROOT, fault)
            if problem:
                return fault, "NOT PLANTED: " + problem
            path, text = found
            planted = os.path.join(scratch, str(number), os.path.basename(path))
            os.makedirs(os.path.dirname(planted))
            with open(planted, "w", encoding="utf-8") as out:
                out.write(text.replace(fault.old, fault.new))
            original = os.path.join(ROOT, path)
            entry = commands.get(os.path.realpath(original))
            if entry is None:
                return fault, "planted in %s (not compiled: %s)" % (
                    path, "a header" if path.endswith(".h") else "no compile command in the build folder")
            result = subprocess.run(syntax_command(entry, planted, original), cwd=entry["directory"],
                                    capture_output=True, text=True)
            if result.returncode != 0:
                errors = [line for line in result.stderr.splitlines() if "error" in line]
                return fault, "NOT PLANTED: %s does not compile with it: %s" % (path, " | ".join(errors[:3]))
            return fault, "planted in %s, which compiles" % path

        with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            outcomes = list(pool.map(check, enumerate(chosen)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for fault, verdict in outcomes:
        log("%-60s %s" % (fault.name + ":", verdict))
    if not commands:
        log("(no compile commands in the build folder: the planted files were not compiled)")
    return 0 if all(not verdict.startswith("NOT") for _, verdict in outcomes) else 1


# --- the whole run: plant, build, run the fault's tests -------------------------------------


def copy_source(scratch):
    source = os.path.join(scratch, "source")
    ignore = shutil.ignore_patterns(".git", "build", "build-*", ".cache")
    shutil.copytree(ROOT, source, ignore=ignore, symlinks=True)
    return source


def build(source, build_dir, targets):
    jobs = os.environ.get("MORVICK_MUTANT_JOBS", "8")
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", source, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DMORVICK_WARNINGS_AS_ERRORS=OFF", "-DMORVICK_BUILD_TESTS=ON",
                        "-DMORVICK_BUILD_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    result = subprocess.run(["cmake", "--build", build_dir, "--parallel", jobs, "--target", *targets],
                            capture_output=True, text=True)
    if result.returncode != 0:
        log(result.stdout[-3000:] + result.stderr[-3000:])
    return result.returncode == 0


def targets(faults):
    """The program, and the test programs that the faults' tests run (a unit test's name is its
    program's)."""
    return ["morvick-viewer"] + sorted({test for fault in faults for test in fault.tests if test.startswith("tst_")})


CTEST_LINE = re.compile(r"Test +#\d+: (\S+) \.*\s*(\*{3})?(Passed|Failed|Skipped|Timeout|Not Run|Exception)")


def run_tests(build_dir, fault):
    """Runs the fault's tests; gives the verdict of each, the rows of the reliability tables that
    failed, and the output."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("MORVICK_RELIABILITY_ROWS", None)
    if fault.rows:
        env["MORVICK_RELIABILITY_ROWS"] = fault.rows
    result = subprocess.run(["ctest", "--test-dir", build_dir, "--output-on-failure", "--parallel",
                             str(len(fault.tests)), "-R", "^(%s)$" % "|".join(fault.tests)],
                            env=env, capture_output=True, text=True)
    verdicts = {match.group(1): match.group(3) for match in map(CTEST_LINE.search, result.stdout.splitlines())
                if match}
    failed_rows = [line[3:line.rindex("  [")] for line in result.stdout.splitlines()
                   if line.startswith("-- ") and "[FAILED" in line]
    return verdicts, failed_rows, result.stdout


def verdict_of(fault, verdicts):
    missing = [test for test in fault.tests if test not in verdicts]
    if missing:
        return "could not run (no test %s)" % ", ".join(missing)
    if any(verdicts[test] in ("Failed", "Timeout", "Exception") for test in fault.tests):
        return "caught"
    if all(verdicts[test] == "Skipped" for test in fault.tests):
        return "could not run here (skipped)"
    return "NOT CAUGHT"


def catchers(fault, verdicts, failed_rows, output):
    """What caught the fault: the tests that failed, with the rows of a table or the words of a
    check."""
    failed = [test for test in fault.tests if verdicts.get(test) in ("Failed", "Timeout", "Exception")]
    shown = "; ".join(failed_rows[:3]) + (" and %d more" % (len(failed_rows) - 3) if len(failed_rows) > 3 else "")
    if not shown and failed:
        shown = last_words(output, failed[0])
    return ", ".join(failed), shown


def last_words(output, test):
    """The last line that a failed test printed, which says why it failed."""
    said, inside = [], False
    for line in output.splitlines():
        match = CTEST_LINE.search(line)
        if match or line.lstrip().startswith("Start ") or "tests passed" in line:
            inside = bool(match) and match.group(1) == test
        elif inside and line.strip():
            said.append(line.strip())
    return said[-1][:300] if said else ""


def whole_run(chosen, baseline, keep):
    scratch = tempfile.mkdtemp(prefix="morvick-mutants-")
    os.chmod(scratch, 0o755)  # some tables run the program as the user nobody
    outcomes = []
    try:
        source = copy_source(scratch)
        build_dir = os.path.join(scratch, "build")
        log("scratch copy in %s" % scratch)
        needed = targets(chosen)
        planted = []
        for fault in chosen:
            found, problem = place(source, fault)
            if problem:
                outcomes.append((fault, "NOT PLANTED: " + problem, "", ""))
                log("%s: not planted: %s" % (fault.name, problem))
            else:
                planted.append((fault, found))
        if baseline:
            if not build(source, build_dir, needed):
                sys.exit("the copy as it is does not build")
            for fault, _ in planted:
                verdicts, failed_rows, output = run_tests(build_dir, fault)
                passing = all(verdicts.get(test) in ("Passed", "Skipped") for test in fault.tests)
                log("baseline for %-60s %s" % (fault.name + ":", "passes" if passing else
                                               "FAILS (%s)" % ", ".join("%s %s" % item for item in verdicts.items())))
                if not passing:
                    log(output[-3000:])
                    sys.exit("the tests do not pass on the copy as it is")
        for fault, (path, text) in planted:
            began = time.monotonic()
            full = os.path.join(source, path)
            try:
                with open(full, "w", encoding="utf-8") as out:
                    out.write(text.replace(fault.old, fault.new))
                if not build(source, build_dir, needed):
                    outcomes.append((fault, "NOT PLANTED: the copy did not build", "", ""))
                    continue
                verdicts, failed_rows, output = run_tests(build_dir, fault)
            finally:
                with open(full, "w", encoding="utf-8") as restored:
                    restored.write(text)
            verdict = verdict_of(fault, verdicts)
            caught_by, shown = catchers(fault, verdicts, failed_rows, output)
            outcomes.append((fault, verdict, caught_by, shown))
            log("%s: %s in %.0f s%s" % (fault.name, verdict, time.monotonic() - began,
                                         " by %s: %s" % (caught_by, shown) if caught_by else ""))
            if verdict != "caught":
                log(output[-2000:])
    finally:
        if keep:
            log("kept %s" % scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)

    log("\n| Planted fault | What it breaks | Caught? | Caught by |")
    log("|---|---|---|---|")
    for fault, verdict, caught_by, shown in outcomes:
        log("| %s | %s | %s | %s |" % (fault.name, fault.breaks, verdict,
                                       "%s: %s" % (caught_by, shown) if caught_by else ", ".join(fault.tests)))
    return 0 if all(verdict == "caught" for _, verdict, _, _ in outcomes) else 1


def main():
    args = sys.argv[1:]
    names = [a for a in args if not a.startswith("--")]
    chosen = [f for f in FAULTS if not names or f.name in names]
    if names and len(chosen) != len(names):
        sys.exit("unknown fault; the faults are:\n  " + "\n  ".join(f.name for f in FAULTS))
    if "--plant" in args:
        sys.exit(plant_only(chosen))
    sys.exit(whole_run(chosen, "--baseline" in args, "--keep" in args))


if __name__ == "__main__":
    main()

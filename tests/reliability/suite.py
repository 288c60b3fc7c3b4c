#!/usr/bin/env python3
"""The reliability suite: the real program against crashes, a full disk, a second program on
its store, bad store files and hostile links. Each table prints a line for every row with what
it found, and a closing count.

    suite.py PROGRAM TABLE...     TABLE: crash, full_disk, copies, bad_stores, hostile_links,
                                  window_actions

    suite.py --parts              each table's parts, a line "TABLE PART" each ("-" for whole)

MORVICK_RELIABILITY_ROWS (a regular expression) runs only the rows whose names match it, and
MORVICK_RELIABILITY_SKIP leaves out those that match; MORVICK_RELIABILITY_PART runs one part
of a table that is split (below); MORVICK_RELIABILITY_ROUNDS=N makes N times as many kill runs,
and MORVICK_RELIABILITY_SEED repeats the kill points of an earlier run (each run prints its
seed). Exit status: 0 all passed, 1 a row failed, 77 nothing could run here.
"""
import importlib
import os
import sys

TABLES = {
    "crash": "kill -9 during a pass",
    "full_disk": "a full disk during a pass",
    "copies": "two copies and another program on one store",
    "bad_stores": "bad store files",
    "hostile_links": "hostile links",
    "window_actions": "a window's actions while another program holds or changes the store",
}


# The longest tables run as parts, each its own test, so that the test run is not as long as
# one of them: every row belongs to exactly one part, by its name, and a row that belongs to no
# part or to two fails in every run. A part that calibrates before its rows (the kill table,
# for each journal mode) names the start of its rows' names, so that it calibrates only what
# they need.
PARTS = {
    "crash": [
        ("journal_pass", "^rollback journal: (every commit synced|as the journal appears|while the pass logs"
                         "|just before the journal's deletion|kill -9 from outside)"),
        ("journal_store", "^rollback journal: (mid-write of the store|during recovery|a killed recovery)"),
        ("wal_pass", "^WAL: (every commit synced|as the WAL first grows|while the pass logs"
                     "|just before the WAL's deletion|kill -9 from outside)"),
        ("wal_checkpoint", "^WAL: (checkpoint at the end|during recovery)"),
    ],
    "window_actions": [
        ("link_menu", "^Link Menu, "),
        ("updates", "^Updates, "),
        ("own_record", "^'(Save|View Updates)' "),
    ],
}


def main():
    if sys.argv[1:] == ["--parts"]:
        for name in TABLES:
            for part, _ in PARTS.get(name, [("-", None)]):
                print(name, part)
        return
    if len(sys.argv) < 3 or any(name not in TABLES for name in sys.argv[2:]):
        sys.exit(__doc__)
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import harness
    program = os.path.abspath(sys.argv[1])
    statuses = []
    for name in sys.argv[2:]:
        table = harness.Table(TABLES[name], PARTS.get(name, []))
        try:
            with harness.virtual_screen():
                importlib.import_module(name).run(program, table)
        except harness.Skip as reason:
            table.results.append("skipped")
            print("skipped: %s" % reason)
        statuses.append(table.close())
    sys.exit(1 if 1 in statuses else 77 if all(s == 77 for s in statuses) else 0)


if __name__ == "__main__":
    main()

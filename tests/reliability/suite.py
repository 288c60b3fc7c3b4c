#!/usr/bin/env python3
"""The reliability suite: the real program against crashes, a full disk, a second program on
its store, bad store files and hostile links. Each table prints a line for every row with what
it found, and a closing count.

    suite.py PROGRAM TABLE...     TABLE: crash, full_disk, copies, bad_stores, hostile_links,
                                  window_actions

MORVICK_RELIABILITY_ROWS (a regular expression) runs only the rows whose names match it, and
MORVICK_RELIABILITY_SKIP leaves out those that match; MORVICK_RELIABILITY_ROUNDS=N makes N
times as many kill runs, and MORVICK_RELIABILITY_SEED repeats the kill points of an earlier run
(each run prints its seed). Exit status: 0 all passed, 1 a row failed, 77 nothing could run here.
"""
import importlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

TABLES = {
    "crash": "kill -9 during a pass",
    "full_disk": "a full disk during a pass",
    "copies": "two copies and another program on one store",
    "bad_stores": "bad store files",
    "hostile_links": "hostile links",
    "window_actions": "a window's actions while another program holds or changes the store",
}


def main():
    if len(sys.argv) < 3 or any(name not in TABLES for name in sys.argv[2:]):
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    statuses = []
    for name in sys.argv[2:]:
        table = harness.Table(TABLES[name])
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

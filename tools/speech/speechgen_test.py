#!/usr/bin/env python3
"""The rows speechgen refuses: each run names the file and row of the fault."""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GOOD = b"A|1|Gut.\n"
CASES = [
    (b"A|1|Mit (Klammer).\n", b"lines_GER.txt:1: text holds '('"),
    (b"A|1|Zu).\n", b"lines_GER.txt:1: text holds ')'"),
    (b'# note\nA|1|Er sagt "ja".\n', b"lines_GER.txt:2: text holds '\"'"),
    (b"A|9|Wer?\n", b"lines_GER.txt:1: unknown voice '9'"),
    (b"A|1|Eins.\nB|2|Zwei.\nA|3|Drei.\n", b"lines_GER.txt:3: unit A repeated"),
    (b"A|1\n", b"lines_GER.txt:1: not UNIT|VOICE|TEXT"),
]


def run(german):
    with tempfile.TemporaryDirectory() as tmp:
        for lang, rows in (("GER", german), ("ENG", GOOD)):
            with open(os.path.join(tmp, "lines_%s.txt" % lang), "wb") as f:
                f.write(rows)
        return subprocess.run([sys.executable, os.path.join(HERE, "speechgen.py"), "--lines", tmp,
                               os.path.join(tmp, "data")], capture_output=True)


failed = 0
for rows, message in CASES:
    result = run(rows)
    if result.returncode == 0 or message not in result.stderr:
        print("not refused as %r: rc %d, %r" % (message, result.returncode, result.stderr))
        failed += 1
sys.exit(1 if failed else 0)

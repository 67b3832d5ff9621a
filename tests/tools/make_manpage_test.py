#!/usr/bin/env python3
"""make-manpage --check with the real plemoctl: it passes the page the build made, and
names a page gone stale and an example that uses a command --help does not list.

Usage: make_manpage_test.py PLEMOCTL TEMPLATE PAGE VERSION"""
import pathlib
import subprocess
import sys
import tempfile

TOOL = pathlib.Path(__file__).resolve().parents[2] / "tools" / "make-manpage"
program, template, page, version = sys.argv[1:5]


def check(template_path, page_path):
    done = subprocess.run([sys.executable, str(TOOL), "--check", program, str(template_path),
                           str(page_path), "--version", version], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


failures = 0
code, out = check(template, page)
if code != 0:
    print(f"FAIL: the built page does not match --help:\n{out}")
    failures += 1

with tempfile.TemporaryDirectory() as folder:
    stale = pathlib.Path(folder) / "stale.1"
    text = pathlib.Path(page).read_text(encoding="utf-8")
    stale.write_text(text.replace(".B list", ".B listing", 1) if ".B list" in text
                     else text + ".TP\n\\fBgone\\fR\nremoved\n", encoding="utf-8")
    code, out = check(template, stale)
    if code == 0 or "rebuild" not in out:
        print(f"FAIL: a stale page passes (exit {code})\n{out}")
        failures += 1

    planted = pathlib.Path(folder) / "planted.1.in"
    planted.write_text(pathlib.Path(template).read_text(encoding="utf-8").replace(
        ".SH EXAMPLES\n", ".SH EXAMPLES\n.nf\nplemoctl frobnicate 12\n.fi\n", 1),
        encoding="utf-8")
    code, out = check(planted, page)
    if code == 0 or "plemoctl frobnicate" not in out:
        print(f"FAIL: an example with an unknown command passes (exit {code})\n{out}")
        failures += 1

print(f"{3 - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""check-layers on small planted trees: which includes it lets through and which it names."""
import pathlib
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-layers"

CASES = [
    # (file, its text, expected to pass)
    ("storage/table.cpp", '#include "base/langtext.h"\n#include "remotefs/rfswire.h"\n', True),
    ("certpage/page.cpp", '#include "register/registermodel.h"\n', True),
    ("mail/send.cpp", '#include "packages/package.h"\n#include "signing/sign.h"\n', True),
    ("base/langtext.cpp", '#include "base/strutils.h"\n#include "app/mainfrm.h"\n', False),
    ("storage/table.cpp", '#include "refdata/datacache.h"\n', False),
    ("register/model.cpp", '#include "packages/package.h"\n', False),
    ("widgets/ribbon.cpp", '#include "settings/mailparams.h"\n', False),
    ("eucustom/sign.cpp", '#include "base/langtext.h"\n', False),
    ("newfloor/thing.cpp", '#include "base/langtext.h"\n', False),
]


def run(relative, text, readme=None):
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top) / "src"
        path = root / relative
        path.parent.mkdir(parents=True)
        path.write_text(text, encoding="utf-8")
        if readme is not None:
            (pathlib.Path(top) / "README.md").write_text(readme, encoding="utf-8")
        done = subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True,
                              text=True)
        return done.returncode, done.stdout


failures = 0
for relative, text, passes in CASES:
    code, out = run(relative, text)
    if passes != (code == 0):
        print(f"FAIL {relative}: exit {code}, expected {'pass' if passes else 'refusal'}\n{out}")
        failures += 1
    elif not passes and relative not in out:
        print(f"FAIL {relative}: refusal does not name the file\n{out}")
        failures += 1

# The refusal names the line of the upward include.
code, out = run("base/langtext.cpp", '#include "base/strutils.h"\n#include "app/mainfrm.h"\n')
if "base/langtext.cpp:2:" not in out:
    print(f"FAIL: line number missing\n{out}")
    failures += 1

# A permitted sibling include that no file makes is named, so the list stays what is used.
code, out = run("storage/table.cpp", '#include "base/langtext.h"\n')
if code == 0 or "storage may include remotefs" not in out:
    print(f"FAIL: unused exception not named (exit {code})\n{out}")
    failures += 1

# The README's layout table: a folder without a row, or on another floor, is named.
MAIL = ("mail/send.cpp", '#include "packages/package.h"\n#include "signing/sign.h"\n')
README_CASES = [
    ("| 4 | `src/mail` | delivery |\n", True),
    ("| 4 | `src/packages` | packages |\n", False),
    ("| 5 | `src/mail` | delivery |\n", False),
    ("| 4 | `src/mail` | delivery |\n| 3 | `src/gone` | removed |\n", False),
]
for readme, passes in README_CASES:
    code, out = run(*MAIL, readme=readme)
    if passes != (code == 0) or (not passes and "README.md" not in out):
        print(f"FAIL README {readme!r}: exit {code}\n{out}")
        failures += 1

print(f"{len(CASES) + 2 + len(README_CASES) - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)

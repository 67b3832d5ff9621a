#!/usr/bin/python3
"""The program as a screen reader meets it: started with Qt's accessibility bridge on an X
display, its tree read over AT-SPI (pyatspi) on a session bus and an at-spi2-core bus that
this test starts itself. Fails on any focusable control without a name, and on two
controls shown together under one name, in Ukrainian and in Russian; the register, the
parameters page and the editor are read in each. In the Ukrainian run it presses the register's New, types into the first box of the certificate (the exporter code
of box 1, found by its name) and saves, answering the form's list of gaps, through AT-SPI
actions alone, and reads the stored certificate back with plemoctl.

Usage: atspi_walk.py PLEMO PLEMOCTL"""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PLEMO, PLEMOCTL = sys.argv[1:3]
TYPED = "14360570"  # an exporter code (EDRPOU)
processes = []
# What the walk presses and looks for, in the interface language of each run.
TEXTS = {
    "uk": {"new": "Новий", "settings": "Налаштування повідомлень",
           "leave settings": "Вихід без збереження", "code": "Графа 1: Код ЄДРПОУ",
           "close": "Закрити"},
    "ru": {"new": "Новый", "settings": "Настройки сообщений",
           "leave settings": "Выход без сохранения", "code": "Графа 1: Код ЕДРПОУ",
           "close": "Закрыть"},
}
# Items of a grid or list are named by their data, which may be empty; controls may not.
DATA_ROLES = {"table cell", "list item", "tree item"}


def start(args, env, **kwargs):
    process = subprocess.Popen(args, env=env, **kwargs)
    processes.append(process)
    return process


def stop_all():
    for process in reversed(processes):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
    processes.clear()


def wait_for(what, check, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


def buses(folder):
    """An X display, a session bus and the accessibility bus of at-spi2-core on it."""
    env = dict(os.environ)
    for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS"):
        env.pop(name, None)
    runtime = folder / "runtime"
    runtime.mkdir(mode=0o700)
    env["XDG_RUNTIME_DIR"] = str(runtime)
    # The program's one-copy-per-user socket lives here, apart from any other copy running.
    env["TMPDIR"] = str(runtime)
    read, write = os.pipe()
    start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
          env, pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as display:
        env["DISPLAY"] = ":" + display.readline().strip()
    bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env,
                stdout=subprocess.PIPE, text=True)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env)
    return env


def application(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == "plemo":
            return app
    return None


def walk(node, path=()):
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        child = node.getChildAtIndex(index)
        if child is None:
            continue
        yield child, path + (child.getRoleName(),)
        yield from walk(child, path + (child.getRoleName(),))


def naming_faults(pyatspi, app, least=10):
    """Focusable controls without a name, and names that two controls shown together share:
    a reader could not tell them apart. A part read under its control (the text of a spin
    box) carries the control's name and is not counted twice."""
    faults = []
    controls = 0
    shown = {}

    def visit(node, path, named_above):
        try:
            count = node.childCount
        except Exception:
            return
        for index in range(count):
            child = node.getChildAtIndex(index)
            if child is None:
                continue
            where = path + (child.getRoleName(),)
            above = named_above
            states = child.getState()
            if states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING) \
                    and child.getRoleName() not in DATA_ROLES:
                nonlocal controls
                controls += 1
                name = child.name.strip()
                if not name:
                    faults.append(" > ".join(where) + f" (description '{child.description}')")
                elif name != named_above:
                    shown.setdefault(name, []).append(" > ".join(where[-2:]))
                above = name
            visit(child, where, above)

    visit(app, (), None)
    for name, places in shown.items():
        if len(places) > 1:
            faults.append(f"{len(places)} controls named '{name}': " + "; ".join(places))
    # A tree read from the wrong place would pass with nothing in it.
    if controls < least:
        faults.append(f"only {controls} focusable controls on the accessibility bus")
    return faults


def find(pyatspi, app, role, name):
    for node, _ in walk(app):
        if node.getRoleName() == role and node.name == name and \
                node.getState().contains(pyatspi.STATE_SHOWING):
            return node
    return None


def editable(pyatspi, app, name):
    for node, _ in walk(app):
        states = node.getState()
        if node.getRoleName() == "text" and node.name == name and \
                states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_EDITABLE):
            return node
    return None


def press(pyatspi, node, opens_dialog=False):
    """The control's press action. Qt answers it only once the handler returns, so a press
    that opens a modal dialog is left unanswered and the walk goes on into the dialog."""
    from gi.repository import Atspi, GLib
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    for wanted in ("press", "click", "Press"):
        if wanted in names:
            if not opens_dialog:
                actions.doAction(names.index(wanted))
                return
            Atspi.set_timeout(1500, 15000)
            try:
                actions.doAction(names.index(wanted))
            except GLib.Error:
                pass
            finally:
                Atspi.set_timeout(25000, 15000)
            return
    raise AssertionError(f"{node.getRoleName()} '{node.name}' has no press action: {names}")


def open_new(pyatspi, app, texts):
    """The register's New; the first box of the form, box 1 (the exporter): its code, found
    by the name a reader says."""
    press(pyatspi, wait_for("the register's New",
                            lambda: find(pyatspi, app, "push button", texts["new"])))
    return wait_for("the exporter code", lambda: editable(pyatspi, app, texts["code"]))


def parameters_faults(pyatspi, app, texts):
    """The parameters page read, then left without saving."""
    press(pyatspi, wait_for("the parameters command",
                            lambda: find(pyatspi, app, "push button", texts["settings"])))
    leave = wait_for("the parameters page",
                     lambda: find(pyatspi, app, "push button", texts["leave settings"]))
    faults = [f"parameters: {fault}" for fault in naming_faults(pyatspi, app)]
    press(pyatspi, leave)
    wait_for("the register again", lambda: find(pyatspi, app, "push button", texts["new"]))
    return faults


def new_type_and_save(pyatspi, app):
    box = open_new(pyatspi, app, TEXTS["uk"])
    box.queryEditableText().setTextContents(TYPED)
    press(pyatspi, wait_for("Save", lambda: find(pyatspi, app, "push button", "Зберегти")),
          opens_dialog=True)
    # The form's gaps are listed; the user goes on and saves.
    yes = wait_for("the question about the gaps",
                   lambda: find(pyatspi, app, "push button", "Так"), 20)
    press(pyatspi, yes)


def saved_code(env):
    """The exporter code of the newest certificate in the register, as plemoctl shows it."""
    rows = subprocess.run([PLEMOCTL, "list"], env=env, capture_output=True, text=True).stdout
    keys = [line.split("\t")[0] for line in rows.splitlines()[1:]]
    if not keys:
        return None
    shown = subprocess.run([PLEMOCTL, "show", keys[0]], env=env, capture_output=True,
                           text=True).stdout
    codes = [line.split(":", 1)[1].strip() for line in shown.splitlines()
             if line.strip().startswith("cor_cli_code:")]
    return codes[0] if codes else None


def run(language, folder, env, check_editing):
    import pyatspi  # only now: it connects to the bus of the environment
    program = start([PLEMO], env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = wait_for("plemo on the accessibility bus", lambda: application(pyatspi))
        faults = []

        # A start-up notice (no default printer on this machine) is read and closed first.
        def register_shown():
            notice = find(pyatspi, app, "push button", "OK")
            if notice is not None:
                faults.extend(f"start-up notice: {f}" for f in naming_faults(pyatspi, app, 1))
                press(pyatspi, notice, opens_dialog=True)
                return None
            return find(pyatspi, app, "push button", texts["new"])

        texts = TEXTS[language]
        wait_for("the register", register_shown)
        faults += naming_faults(pyatspi, app)
        faults += parameters_faults(pyatspi, app, texts)
        if check_editing:
            new_type_and_save(pyatspi, app)
            wait_for("the saved certificate", lambda: saved_code(env) == TYPED, 30)
        else:
            open_new(pyatspi, app, texts)
        faults += [f"editor: {fault}" for fault in naming_faults(pyatspi, app)]
        # Closed as a user closes it (back to the register first), so it keeps its settings.
        close = texts["close"]
        if find(pyatspi, app, "push button", close) is None:
            press(pyatspi, wait_for("Back", lambda: find(pyatspi, app, "push button", "Назад")),
                  opens_dialog=True)
        press(pyatspi, wait_for("Close", lambda: find(pyatspi, app, "push button", close)),
              opens_dialog=True)
        program.wait(60)
        return faults
    finally:
        if program.poll() is None:
            program.terminate()
            program.wait(30)
        processes.remove(program)


def main():
    with tempfile.TemporaryDirectory() as top:
        folder = pathlib.Path(top)
        env = buses(folder)
        os.environ.update(DBUS_SESSION_BUS_ADDRESS=env["DBUS_SESSION_BUS_ADDRESS"],
                          DISPLAY=env["DISPLAY"])
        env.update(PLEMO_HOME=str(folder / "home"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", ASAN_OPTIONS="detect_leaks=0")
        subprocess.run([PLEMOCTL, "init-db"], env=env, check=True, capture_output=True)
        failures = []
        try:
            failures += [f"uk: {f}" for f in run("uk", folder, env, True)]
            # The program kept its language in the settings; the next start speaks Russian.
            ini = folder / "home" / "database" / "plemo.ini"
            text = ini.read_text(encoding="utf-8")
            uk, ru = (f"<Current_Language>{n}</Current_Language>" for n in (1058, 1049))
            if uk not in text:
                failures.append("the settings hold no interface language to switch: " +
                                " ".join(line.strip() for line in text.splitlines()
                                         if "Language" in line))
            else:
                ini.write_text(text.replace(uk, ru), encoding="utf-8")
                failures += [f"ru: {f}" for f in run("ru", folder, env, False)]
        finally:
            stop_all()
    for failure in failures:
        print("FAIL", failure)
    print(f"atspi walk: {len(failures)} fault(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

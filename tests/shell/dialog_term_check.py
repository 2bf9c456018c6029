#!/usr/bin/env python3
"""A termination signal while a dialog of DocForge is open, on the real program as an operator
drives it: DocForge runs on Qt's VNC screen, its menus are clicked through that screen, a field
of the dialog gets typed into, then SIGTERM. DocForge must end at once with status 0 and leave
the settings file and the backup folder as they were.

Arguments: the program folder, the database template, a work folder."""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vncdrive import DocForge, Vnc, click_path, free_port, program_folder  # noqa: E402

bin_dir, template, work = (os.path.abspath(a) for a in sys.argv[1:4])


def snapshot(folder):
    files = {}
    for root, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(root, n)
            if n.endswith(".FDB") or os.path.islink(path):
                continue
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def run_case(name, path, dialog):
    folder = os.path.join(work, name)
    program_folder(bin_dir, template, folder)
    with open(os.path.join(folder, "DocForge.ini"), "wb") as f:
        f.write("[Database]\r\nUser=sysdba\r\nPassword=plumbcorn\r\n"
                "[Blank]\r\nSeria=АА\r\nNumber=7\r\nUse=true\r\n".encode("utf-8"))
    before = snapshot(folder)

    port = free_port()
    app = DocForge(folder, port, name)
    try:
        app.wait_for("idle")
        vnc = Vnc(port)
        click_path(app, vnc, path)
        app.wait_for("dialog " + dialog)
        # The operator types into the field in front: Tab to the next one, and digits.
        for keysym in (0xff09, ord("9"), ord("9")):
            vnc.key(keysym)
        time.sleep(0.3)
        app.p.send_signal(signal.SIGTERM)
        try:
            rc = app.p.wait(timeout=5)  # at once: well within five seconds
        except subprocess.TimeoutExpired:
            print("%s: DocForge did not end on SIGTERM" % name)
            return False
        print("%s: DocForge ended with status %d" % (name, rc))
        if rc != 0:
            return False
        after = snapshot(folder)
        if after != before:
            changed = sorted(set(before) ^ set(after) | {k for k in before if k in after and before[k] != after[k]})
            print("%s: files changed or made: %s" % (name, ", ".join(changed)))
            return False
        return True
    except RuntimeError as e:
        print("%s: %s" % (name, e))
        return False
    finally:
        app.end()


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
cases = [
    ("settings", ["Сервис", "Настройки", "Серия и номер бланка"], "Установка серии бланка и начального номера"),
    ("backup", ["Сервис", "Резервное копирование БД"], ""),
    ("restore", ["Сервис", "Восстановление резервной копии"], ""),
    ("about", ["Справка", "О программе"], "О программе"),
]
ok = True
for case in cases:
    ok = run_case(*case) and ok
sys.exit(0 if ok else 1)

#!/usr/bin/env python3
"""A termination signal while a dialog of DocForge is open, on the real program as an operator
drives it: DocForge runs on Qt's VNC screen, its menus are clicked through that screen, a field
of the dialog gets typed into, then SIGTERM. DocForge must end at once with status 0 and leave
the settings file and the backup folder as they were.

Arguments: the program folder, the database template, a work folder."""
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

bin_dir, template, work = (os.path.abspath(a) for a in sys.argv[1:4])


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Vnc:
    """Just enough of a VNC client to move the mouse, click and press keys."""

    def __init__(self, port):
        for _ in range(300):
            try:
                self.s = socket.create_connection(("127.0.0.1", port))
                break
            except OSError:
                time.sleep(0.1)
        else:
            raise RuntimeError("DocForge's VNC screen did not open")
        self.s.settimeout(30)
        version = self.recv(12)
        if version >= b"RFB 003.007\n":
            self.s.sendall(b"RFB 003.008\n")
            count = self.recv(1)[0]
            if count == 0:
                raise RuntimeError("the VNC screen refused the connection")
            self.recv(count)
            self.s.sendall(bytes([1]))  # no authentication
            self.recv(4)
        else:
            # 3.3: the screen names the security type itself.
            self.s.sendall(version)
            if struct.unpack(">I", self.recv(4))[0] != 1:
                raise RuntimeError("the VNC screen asks for authentication")
        self.s.sendall(bytes([1]))  # shared
        init = self.recv(24)
        self.recv(struct.unpack(">I", init[20:24])[0])
        # Whatever the screen sends from now on is read and dropped.
        self.s.settimeout(None)
        threading.Thread(target=self.drain, daemon=True).start()

    def recv(self, n):
        data = b""
        while len(data) < n:
            part = self.s.recv(n - len(data))
            if not part:
                raise RuntimeError("the VNC screen closed")
            data += part
        return data

    def drain(self):
        try:
            while self.s.recv(65536):
                pass
        except OSError:
            pass

    def click(self, x, y):
        for buttons in (0, 1, 0):
            self.s.sendall(struct.pack(">BBHH", 5, buttons, x, y))
            time.sleep(0.05)

    def key(self, keysym):
        for down in (1, 0):
            self.s.sendall(struct.pack(">BBxxI", 4, down, keysym))
            time.sleep(0.02)


class DocForge:
    def __init__(self, folder, port):
        env = dict(os.environ, QT_QPA_PLATFORM="vnc:size=1280x1024:port=%d" % port)
        self.p = subprocess.Popen([os.path.join(folder, "DocForge"), "--report-state"],
                                  stdout=subprocess.PIPE, env=env, text=True, encoding="utf-8")
        self.items = {}

    def wait_for(self, want, name):
        """Reads DocForge's reports until a state starting with `want`; items on the way are kept."""
        for line in self.p.stdout:
            line = line.rstrip("\n")
            print("%s: %s" % (name, line))
            if line.startswith("item "):
                text, x, y = line[5:].rsplit(" ", 2)
                self.items[text] = (int(x), int(y))
            elif line.startswith("state: " + want):
                return line
            elif line.startswith("state: ") and not line.startswith("state: idle"):
                raise RuntimeError("DocForge is in another state than \"%s\"" % want)
        raise RuntimeError("DocForge never reported \"%s\"" % want)

    def item(self, text, name):
        # A menu reports its items once it is on screen.
        for line in self.p.stdout:
            line = line.rstrip("\n")
            print("%s: %s" % (name, line))
            if line.startswith("item "):
                t, x, y = line[5:].rsplit(" ", 2)
                self.items[t] = (int(x), int(y))
                if t == text:
                    return self.items[t]
        raise RuntimeError("no menu item \"%s\" came on screen" % text)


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
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "Backup"))
    shutil.copy(os.path.join(bin_dir, "DocForge"), folder)
    for lib in os.listdir(bin_dir):
        if lib.startswith("lib") and lib.endswith(".so"):
            os.symlink(os.path.join(bin_dir, lib), os.path.join(folder, lib))
    shutil.copy(template, os.path.join(folder, "ZORVENA.FDB"))
    with open(os.path.join(folder, "DocForge.ini"), "wb") as f:
        f.write("[Database]\r\nUser=sysdba\r\nPassword=plumbcorn\r\n"
                "[Blank]\r\nSeria=АА\r\nNumber=7\r\nUse=true\r\n".encode("utf-8"))
    before = snapshot(folder)

    port = free_port()
    app = DocForge(folder, port)
    try:
        app.wait_for("idle", name)
        vnc = Vnc(port)
        for text in path:
            x, y = app.items[text] if text in app.items else app.item(text, name)
            app.items.pop(text, None)
            vnc.click(x, y)
        app.wait_for("dialog " + dialog, name)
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
        for line in app.p.stdout:
            print("%s: %s" % (name, line.rstrip("\n")))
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
        if app.p.poll() is None:
            app.p.kill()
            app.p.wait()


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

"""Driving DocForge as an operator does, on Qt's VNC screen: DocForge runs with --report-state,
which says where its menu items are and when a box or dialog waits; a small VNC client clicks
and types."""
import os
import queue
import shutil
import socket
import struct
import subprocess
import threading
import time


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
    def __init__(self, folder, port, name):
        env = dict(os.environ, QT_QPA_PLATFORM="vnc:size=1280x1024:port=%d" % port)
        self.p = subprocess.Popen([os.path.join(folder, "DocForge"), "--report-state"],
                                  stdout=subprocess.PIPE, env=env, text=True, encoding="utf-8")
        self.name = name
        self.items = {}
        self.lines = queue.Queue()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.p.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, timeout=90):
        """DocForge's next report; its items are kept. None once its output ends."""
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise RuntimeError("DocForge reported nothing for %d s" % timeout)
        if line is None:
            return None
        print("%s: %s" % (self.name, line), flush=True)
        if line.startswith("item "):
            text, x, y = line[5:].rsplit(" ", 2)
            self.items[text] = (int(x), int(y))
        return line

    def wait_for(self, want):
        """Reads DocForge's reports until a state starting with `want`."""
        while (line := self.next_line()) is not None:
            if line.startswith("state: " + want):
                return line
            if line.startswith("state: ") and not line.startswith("state: idle"):
                raise RuntimeError("DocForge is in another state than \"%s\"" % want)
        raise RuntimeError("DocForge never reported \"%s\"" % want)

    def item(self, text):
        """Where the menu item is, once its menu is on screen."""
        if text in self.items:
            return self.items[text]
        while (line := self.next_line()) is not None:
            if line.startswith("item ") and text in self.items:
                return self.items[text]
        raise RuntimeError("no menu item \"%s\" came on screen" % text)

    def settle(self, seconds):
        """Reads what DocForge reports for a while; the states reached then."""
        states = []
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                break
            if line is None:
                break
            print("%s: %s" % (self.name, line), flush=True)
            if line.startswith("item "):
                text, x, y = line[5:].rsplit(" ", 2)
                self.items[text] = (int(x), int(y))
            elif line.startswith("state: "):
                states.append(line[7:])
        return states

    def end(self):
        if self.p.poll() is None:
            self.p.kill()
            self.p.wait()


def click_path(app, vnc, path):
    """Clicks the menu items of `path` in turn, each once it is on screen."""
    for text in path:
        vnc.click(*app.item(text))


def program_folder(bin_dir, template, folder):
    """A program folder of its own: DocForge, links to its libraries, a copy of the database."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "Backup"))
    shutil.copy(os.path.join(bin_dir, "DocForge"), folder)
    for name in os.listdir(bin_dir):
        if (name.startswith("lib") and name.endswith(".so")) or name == "Ticket.hdr":
            os.symlink(os.path.join(bin_dir, name), os.path.join(folder, name))
    shutil.copy(template, os.path.join(folder, "ZORVENA.FDB"))

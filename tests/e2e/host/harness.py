"""Drives the real desktop host under Xvfb with WebKitWebDriver, inside a private D-Bus session that runs a real
gnome-keyring. Shared by the smoke test and the host benchmarks."""

import json
import os
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request
from contextlib import contextmanager

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
WITH_KEYRING = os.path.join(ROOT, "src", "tests", "with_keyring.sh")


def host_binary():
    build = os.environ.get("TARVO_BUILD_DIR", os.path.join(ROOT, "build", "test"))
    return os.path.join(build, "bin", "tarvo")


@contextmanager
def xvfb():
    """A private X display for the duration of the block."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = ":" + pipe.readline().strip()
    try:
        yield display
    finally:
        server.terminate()
        server.wait()


def run_inside_session(script, *args, quiet=False):
    """Re-runs `script` with `args` under Xvfb inside a private D-Bus session with an unlocked keyring.
    `quiet` drops the session's standard output (the services it starts print there too)."""
    with xvfb() as display:
        env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1", GDK_BACKEND="x11")
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.call([WITH_KEYRING, sys.executable, script, *args], env=env,
                               stdout=subprocess.DEVNULL if quiet else None)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    pass


class Driver:
    """A minimal W3C WebDriver client for one WebKitWebDriver process."""

    def __init__(self, log=None):
        """`log`: a file that receives the driver's and the host's standard error."""
        self.port = free_port()
        self.process = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"],
                                        stdout=subprocess.DEVNULL, stderr=log or subprocess.DEVNULL)
        deadline = time.time() + 20
        while True:
            try:
                self.request("GET", "/status")
                return
            except (urllib.error.URLError, ConnectionError):
                if time.time() > deadline:
                    raise
                time.sleep(0.05)

    def request(self, method, path, body=None, timeout=90):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as reply:
                return json.loads(reply.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise WebDriverError(f"{method} {path}: {error.code} {error.read().decode(errors='replace')}")

    def close(self):
        self.process.terminate()
        self.process.wait()


class Session:
    """One WebDriver session: one run of the host binary in automation mode."""

    def __init__(self, driver, binary):
        self.driver = driver
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}}
        self.id = driver.request("POST", "/session", caps)["sessionId"]

    def call(self, method, path, body=None):
        return self.driver.request(method, f"/session/{self.id}{path}", body)

    def title(self):
        return self.call("GET", "/title")

    def url(self):
        return self.call("GET", "/url")

    def navigate(self, url):
        self.call("POST", "/url", {"url": url})

    def refresh(self):
        self.call("POST", "/refresh", {})

    def execute(self, script, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self.call("POST", "/execute/async", {"script": script, "args": list(args)})

    def invoke(self, command, args):
        """Calls the host bridge from the page; answers {"ok": value} or {"error": text}."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.__TARVO__.invoke(arguments[0], arguments[1])"
            ".then((ok) => done({ ok }), (error) => done({ error: String(error) }));",
            command, args)

    def wait_for(self, script, timeout=30):
        deadline = time.time() + timeout
        while not self.execute(script):
            if time.time() > deadline:
                raise TimeoutError(script)
            time.sleep(0.05)

    def close(self):
        self.call("DELETE", "")


def process_tree(root_pid):
    """root_pid and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    tree, pending = [], [root_pid]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


def find_host_pid(driver, binary):
    for pid in process_tree(driver.process.pid):
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(binary):
                return pid
        except OSError:
            pass
    raise RuntimeError("host process not found")

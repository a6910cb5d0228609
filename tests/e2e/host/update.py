"""The real desktop program updates itself: a copy of it in a folder of its own, pointed by its tarvo.json at a
local update server that publishes a newer release signed with a throwaway key, checks, refuses a package
signed with another key, installs the good one over itself and restarts into it."""

import base64
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from smoke import check  # noqa: E402

# The "new version": a program that only says it started.
NEW_PROGRAM = b"#!/bin/sh\necho \"$0 $*\" > \"$(dirname \"$0\")/restarted\"\n"


class Files(http.server.BaseHTTPRequestHandler):
    files = {}

    def do_GET(self):
        body = Files.files.get(self.path)
        self.send_response(200 if body is not None else 404)
        self.send_header("Content-Length", str(len(body or b"")))
        self.end_headers()
        self.wfile.write(body or b"")

    def log_message(self, *args):
        pass


def sign_tool(*args, key=None):
    tool = os.path.join(os.path.dirname(harness.host_binary()), "tarvo_update_sign")
    env = dict(os.environ, TARVO_SIGNING_KEY_FILE=key or "")
    return subprocess.run([tool, *args], env=env, check=True, capture_output=True, text=True).stdout.strip()


def publish(work, server_url, key):
    package = os.path.join(work, "package")
    with open(package, "wb") as out:
        out.write(NEW_PROGRAM)
    sign_tool("sign", package, package + ".sig", key=key)
    Files.files["/updates/tarvo"] = NEW_PROGRAM
    Files.files["/updates/latest.json"] = sign_tool(
        "manifest", "0.2.0", "linux-x86_64", server_url + "/updates/tarvo", package + ".sig").encode()


def inside():
    work = tempfile.mkdtemp()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Files)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}"
    log = open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "host.log"), "w+")
    driver = harness.Driver(log)
    try:
        for name in ("release", "other"):
            sign_tool("keygen", os.path.join(work, name + ".key"), os.path.join(work, name + ".pub"))
        release_key, other_key = (os.path.join(work, name + ".key") for name in ("release", "other"))
        program_dir = os.path.join(work, "program")
        os.mkdir(program_dir)
        program = os.path.join(program_dir, "tarvo")
        shutil.copy2(harness.host_binary(), program)
        with open(os.path.join(program_dir, "tarvo.json"), "w") as out:
            json.dump({"updater": {"endpoints": [url + "/updates/latest.json"],
                                   "pubkey": sign_tool("pubkey", key=release_key)}}, out)

        session = harness.Session(driver, program)
        session.wait_for("return document.readyState === 'complete' && !!window.__TARVO__")

        publish(work, url, other_key)
        offer = session.invoke("update_check", {})
        check(offer.get("ok", {}).get("version") == "0.2.0", f"a newer release is offered: {offer}")
        refused = session.invoke("update_download_and_install", {"version": "0.2.0"})
        check("another key" in refused.get("error", ""), f"a package signed with another key is refused: {refused}")
        with open(program, "rb") as current:
            check(current.read(4) == b"\x7fELF", "the running program stays in place")

        publish(work, url, release_key)
        check(session.invoke("update_check", {}).get("ok") is not None, "the re-signed release is offered")
        installed = session.invoke("update_download_and_install", {"version": "0.2.0"})
        check(installed == {"ok": None}, f"the signed package installs: {installed}")
        with open(program, "rb") as current:
            check(current.read() == NEW_PROGRAM, "the program file is the new version")
        try:
            session.execute_async(
                "const done = arguments[0]; window.__TARVO__.invoke('process_restart', {}); done(1);"
            )
        except harness.WebDriverError:
            pass  # the page may go away with the old process before the driver hears back
        marker = os.path.join(program_dir, "restarted")
        deadline = time.time() + 30
        while not os.path.exists(marker) and time.time() < deadline:
            time.sleep(0.1)
        with open(marker) as started:
            check(started.read().split() == [program, "--automation"], "the program restarted into the new version")
    except BaseException:
        log.seek(0)
        sys.stderr.write("host and driver output:\n" + log.read())
        raise
    finally:
        driver.close()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--inside"]:
        sys.exit(inside())
    sys.exit(harness.run_inside_session(os.path.abspath(__file__), "--inside"))

"""One store of the office server: files sent to its signed upload addresses and fetched from its signed
download addresses with curl, one process per file as a client would, timed against curl copying the same
bytes file to file in the same folder. Prints one figure per line."""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import uuid

ROUNDS = [(20, 1 << 20), (10, 8 << 20)]  # (files, bytes each); 8 MiB is the largest file a document holds
PHONE, PASSWORD = "0944000077", "bench-pass-1"


def api(base, method, path, body=None, token=None):
    request = urllib.request.Request(base + "/api/v1" + path, method=method,
                                     data=None if body is None else json.dumps(body).encode())
    request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(request, timeout=60) as reply:
            text = reply.read()
            return json.loads(text) if text else None
    except urllib.error.HTTPError as error:
        sys.exit(f"{method} {path}: {error.code} {error.read().decode()}")


def start(server, db, files, work):
    log = open(os.path.join(work, "server.log"), "w+")
    process = subprocess.Popen([server, "serve", "--db", db, "--listen", "127.0.0.1:0", "--files", files,
                                "--config", os.path.join(work, "tarvo-server.json"), "--log-level", "warn"],
                               stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        log.seek(0)
        found = re.search(r"listening on (http://\S+)", log.read())
        if found:
            return process, found.group(1)
        if process.poll() is not None:
            break
        time.sleep(0.1)
    process.kill()
    log.seek(0)
    sys.exit("the server did not start:\n" + log.read())


def timed(commands):
    started = time.monotonic()
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - started


def curl(*args):
    return ["curl", "-sS", "--fail", "--max-time", "60", *args]


def main():
    server, database, store = sys.argv[1], sys.argv[2], sys.argv[3]
    work = tempfile.mkdtemp(prefix="tarvo-bench-files-")
    db = "sqlite:" + os.path.join(work, "office.db") if database == "sqlite" else database
    engine = "sqlite" if database == "sqlite" else "postgresql"
    files = "db" if store == "db" else os.path.join(work, "files")
    subprocess.run([server, "create-office", "--db", db, "--office", "مكتب القياس", "--manager-name", "مدير",
                    "--manager-phone", PHONE, "--manager-password", PASSWORD], check=True, stdout=subprocess.DEVNULL)
    process, base = start(server, db, files, work)
    try:
        token = api(base, "POST", "/auth/login", {"phone": PHONE, "password": PASSWORD,
                                                  "deviceId": str(uuid.uuid4()), "deviceName": "bench"})["accessToken"]
        # A traveller holds one live document per type, so each file gets its own traveller.
        travelers = [api(base, "POST", "/travelers", {
            "fullName": "سامر خليل", "fatherName": "خليل", "motherName": "هدى", "mobile": "0944123456",
            "address": "دمشق", "birthDate": "1990-05-01", "passportNo": f"N{n:07d}",
            "passportExpiry": "2099-01-01"}, token)["id"] for n in range(max(count for count, _ in ROUNDS))]
        for count, size in ROUNDS:
            source = os.path.join(work, "source.jpg")
            with open(source, "wb") as out:
                out.write(b"\xff\xd8\xff\xe0" + os.urandom(size - 4))
            copies, fetched = os.path.join(work, "copies"), os.path.join(work, "fetched")
            os.makedirs(copies, exist_ok=True)
            os.makedirs(fetched, exist_ok=True)
            ids = [str(uuid.uuid4()) for _ in range(count)]
            for i, traveler in zip(ids, travelers):
                api(base, "POST", "/documents", {"id": i, "travelerId": traveler, "typeKey": "passport",
                                                 "mime": "image/jpeg", "size": size}, token)
            # File by file, the copy, the upload and the download take turns, so that a change in the machine's
            # load falls on all three alike.
            plain = up = down = 0.0
            for n, i in enumerate(ids):
                plain += timed([curl("-o", os.path.join(copies, str(n)), "file://" + source)])
                url = api(base, "POST", f"/documents/{i}/upload-url", {}, token)["url"]
                # -T streams the file as the copy does; --data-binary would first read it whole into memory.
                up += timed([curl("-T", source, "-H", "Content-Type: image/jpeg", url)])
                assert api(base, "POST", f"/documents/{i}/confirm", {}, token)["uploadStatus"] == "uploaded"
                url = api(base, "GET", f"/documents/{i}/download-url", None, token)["url"]
                down += timed([curl("-o", os.path.join(fetched, str(n)), url)])
            with open(os.path.join(fetched, "0"), "rb") as a, open(source, "rb") as b:
                assert a.read() == b.read(), "downloaded bytes differ"
            shutil.rmtree(copies)
            shutil.rmtree(fetched)

            mb = count * size / 1e6
            label = f"{engine} {'database' if store == 'db' else 'folder'} store, {count} x {size >> 20} MiB"
            baseline = mb / plain
            for direction, seconds in (("upload", up), ("download", down)):
                rate = mb / seconds
                verdict = "ok" if rate >= baseline / 2 else "below target"
                print(f"{label}: {direction} {rate:.0f} MB/s, plain curl copy {baseline:.0f} MB/s, "
                      f"{rate / baseline:.2f} of it (target 0.5: {verdict})", flush=True)
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

"""Sync figures through the real desktop host's bridge: the bundled workload runs inside the host's page."""

import os
import shutil
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "host"))
import harness  # noqa: E402


def inside(bundle_path):
    with open(bundle_path) as f:
        bundle = f.read()
    driver = harness.Driver()
    try:
        session = harness.Session(driver, harness.host_binary())
        session.wait_for("return document.readyState === 'complete' && !!window.__TARVO__")
        lines = session.execute_async(
            bundle + "\nconst done = arguments[arguments.length - 1];"
            "TarvoSyncBench.run().then(done, (e) => done(['error: ' + String(e)]));")
        session.close()
    finally:
        driver.close()
    for line in lines:
        print(line)
    return 1 if any(line.startswith("error") for line in lines) else 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["--inside"]:
        sys.exit(inside(sys.argv[2]))
    # A fresh data folder, so the host creates a new database that this run may fill and throw away.
    data_home = tempfile.mkdtemp(prefix="tarvo-bench-")
    os.environ["XDG_DATA_HOME"] = data_home
    try:
        sys.exit(harness.run_inside_session(os.path.abspath(__file__), "--inside", os.path.abspath(sys.argv[1])))
    finally:
        shutil.rmtree(data_home, ignore_errors=True)

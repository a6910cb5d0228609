"""Figures of the desktop host: bridge round trip, start to first paint, memory of the process tree, binary size."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "host"))
import harness  # noqa: E402

BRIDGE_CALLS = 1000
STARTS = 3
MEMORY_SAMPLES = 10

# performance.now() is coarse (1 ms in WebKit), so calls are timed in batches of 50 and the figure is the median
# of the batch means.
ROUND_TRIPS = """
const done = arguments[arguments.length - 1];
(async () => {
  const args = { sql: "SELECT 1 AS one", params: [] };
  for (let i = 0; i < 50; i++) await window.__TARVO__.invoke("db_select", args);
  const batches = [];
  for (let i = 0; i < %d / 50; i++) {
    const start = performance.now();
    for (let j = 0; j < 50; j++) await window.__TARVO__.invoke("db_select", args);
    batches.push((performance.now() - start) / 50);
  }
  return batches;
})().then(done, (e) => done(String(e)));
""" % BRIDGE_CALLS

# A list screen's worth of rows: 5,000 rows of ten columns, read whole through the bridge five times.
LARGE_READ = """
const done = arguments[arguments.length - 1];
(async () => {
  const invoke = window.__TARVO__.invoke;
  await invoke("db_execute", { sql: "DROP TABLE IF EXISTS bench_rows; CREATE TABLE bench_rows AS "
    + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
    + "SELECT hex(randomblob(16)) AS id, 'traveller ' || i AS name, i AS a, i * 1.5 AS b, '2026-01-01' AS c, "
    + "'passport' AS d, i % 7 AS e, 'text' AS f, i / 3.0 AS g, NULL AS h FROM n", params: [] });
  const times = [];
  for (let i = 0; i < 5; i++) {
    const start = performance.now();
    const rows = await invoke("db_select", { sql: "SELECT * FROM bench_rows", params: [] });
    if (rows.length !== 5000) throw new Error("expected 5000 rows");
    times.push(performance.now() - start);
  }
  await invoke("db_execute", { sql: "DROP TABLE bench_rows", params: [] });
  return times;
})().then(done, (e) => done(String(e)));
"""

FIRST_PAINT = """
const paint = performance.getEntriesByType("paint");
const first = paint.find((p) => p.name === "first-paint") || paint.find((p) => p.name === "first-contentful-paint");
return first ? performance.timeOrigin + first.startTime : null;
"""


def exec_time_ms(pid):
    """When the process was started, in milliseconds since the epoch (10 ms resolution)."""
    with open(f"/proc/{pid}/stat") as stat:
        ticks = int(stat.read().rsplit(")", 1)[1].split()[19])
    age = time.clock_gettime(time.CLOCK_BOOTTIME) - ticks / os.sysconf("SC_CLK_TCK")
    return (time.time() - age) * 1000


def cpu_ms(pids):
    """User and system CPU time spent so far by the processes."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total * 1000 / os.sysconf("SC_CLK_TCK")


def memory_kb(pids):
    rss = pss = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


def stripped_size(binary):
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "tarvo")
        shutil.copy(binary, copy)
        subprocess.run(["strip", copy], check=True)
        return os.path.getsize(copy)


def inside():
    binary = harness.host_binary()
    driver = harness.Driver()
    try:
        paints, cpu = [], []
        for _ in range(STARTS):
            session = harness.Session(driver, binary)
            host = harness.find_host_pid(driver, binary)
            started = exec_time_ms(host)
            session.wait_for("return document.readyState === 'complete'")
            session.wait_for("return performance.getEntriesByType('paint').length > 0", timeout=10)
            paints.append(session.execute(FIRST_PAINT) - started)
            cpu.append(cpu_ms(harness.process_tree(host)))
            session.close()

        session = harness.Session(driver, binary)
        session.wait_for("return document.readyState === 'complete' && !!window.__TARVO__")
        # The page settles for three seconds, by when the background waves have taken their first drift step
        # and the window has grown what it keeps for repainting them. The figure is the median of samples
        # spread over the next two seconds.
        time.sleep(3)
        tree = harness.process_tree(harness.find_host_pid(driver, binary))
        samples = []
        for _ in range(MEMORY_SAMPLES):
            samples.append(memory_kb(tree))
            time.sleep(0.2)
        rss = statistics.median(sample[0] for sample in samples)
        pss = statistics.median(sample[1] for sample in samples)
        batches = session.execute_async(ROUND_TRIPS)
        large_reads = session.execute_async(LARGE_READ)
        session.close()
    finally:
        driver.close()

    figures = [
        f"bridge round trip, median of {BRIDGE_CALLS} db_select calls: {statistics.median(batches):.3f} ms "
        "(target 0.4 ms)",
        f"db_select of 5,000 rows of ten columns through the bridge, median: {statistics.median(large_reads):.0f} ms",
        f"start to first paint, median of {STARTS} starts: {statistics.median(paints):.0f} ms (target 700 ms)",
        f"start-up CPU time of the host and web-view processes, median: {statistics.median(cpu):.0f} ms",
        f"memory of the host and web-view processes, RSS: {rss / 1024:.0f} MB",
        f"memory of the host and web-view processes, PSS: {pss / 1024:.1f} MB (target 200 MB)",
        f"stripped host binary: {stripped_size(binary) / 1e6:.1f} MB (target 15 MB)",
    ]
    # Written to a file: the session's services print to the standard output too.
    with open(sys.argv[2], "w") as out:
        out.write("\n".join(figures) + "\n")
    return 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["--inside"]:
        sys.exit(inside())
    with tempfile.NamedTemporaryFile("r", suffix=".txt") as figures:
        status = harness.run_inside_session(os.path.abspath(__file__), "--inside", figures.name, quiet=True)
        sys.stdout.write(figures.read())
    sys.exit(status)

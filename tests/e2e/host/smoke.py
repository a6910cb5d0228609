"""Smoke test of the real desktop program: window title, the bridge, the index fallback, kept local storage."""

import http.server
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

TITLE = "\u062a\u0627\u0631\u0641\u0648"


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    print(f"ok - {message}")


class CorsServer(http.server.BaseHTTPRequestHandler):
    """Stands in for the office server: allows the host's origin, echoes the Origin it was sent and counts the
    requests that reached it (with a reply that would let an HTTP cache keep it)."""

    served = 0

    def do_GET(self):
        CorsServer.served += 1
        body = ('{"origin": "%s", "served": %d}' % (self.headers.get("Origin", ""), CorsServer.served)).encode()
        self.send_response(200)
        self.send_header("Cache-Control", "max-age=600")
        self.send_header("Access-Control-Allow-Origin", "tarvo://app")
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def window_names():
    return subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout


def check_window_and_bridge(session):
    check(session.title() == TITLE, f"page title is {TITLE}")
    check(f'"{TITLE}"' in window_names(), "the GTK window carries the title")
    check(session.url().startswith("tarvo://app/"), "the page is served from tarvo://app/")

    answer = session.invoke("db_select", {"sql": "SELECT 1 AS b, 'x' AS a, ?1 AS c", "params": [42]})
    check(answer == {"ok": [{"a": "x", "b": 1, "c": 42}]}, f"db_select through the bridge: {answer}")
    answer = session.invoke("db_execute", {"sql": "CREATE TABLE IF NOT EXISTS t (a)", "params": []})
    check(answer == {"ok": {"rowsAffected": 0}}, f"db_execute through the bridge: {answer}")
    answer = session.invoke("db_select", {"sql": "SELEC", "params": []})
    check("syntax error" in answer.get("error", ""), f"an engine error rejects with its text: {answer}")
    answer = session.invoke("secret_get", {"key": "never-stored"})
    check(answer == {"ok": None}, f"secret_get of a missing key answers null: {answer}")
    forged = session.execute_async(
        "const done = arguments[0];"
        "window.webkit.messageHandlers.tarvo.postMessage('{\"command\":\"secret_get\",\"args\":{\"key\":\"k\"}}')"
        ".then((a) => done(a), (e) => done(String(e)));")
    check("only the application's own pages" in forged, "messages without the bridge's token are refused")


def check_network(session):
    config = session.execute_async(
        "const done = arguments[0]; fetch('/config.json').then((r) => r.json()).then(done, (e) => done(String(e)));")
    check(config == {}, f"/config.json without a settings file answers {{}}: {config}")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), CorsServer)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    fetch = ("const done = arguments[1];"
             "fetch(arguments[0]).then((r) => r.json()).then(done, (e) => done(String(e)));")
    url = f"http://127.0.0.1:{server.server_address[1]}/api/v1/health"
    fetched = [session.execute_async(fetch, url) for _ in range(2)]
    server.shutdown()
    check(fetched[0] == {"origin": "tarvo://app", "served": 1},
          f"the page reaches a local server by CORS as tarvo://app: {fetched[0]}")
    check(fetched[1].get("served") == 2, "repeated requests reach the server, not an HTTP cache")


def check_new_window(session):
    link = session.execute(
        "const a = document.createElement('a'); a.href = '/favicon.svg'; a.target = '_blank'; a.textContent = 'open';"
        "a.style = 'position:fixed;top:0;left:0;z-index:9999;padding:8px;background:#fff';"
        "document.body.append(a); return a;")
    session.call("POST", f"/element/{next(iter(link.values()))}/click", {})
    deadline = time.time() + 20
    while len(handles := session.call("GET", "/window/handles")) < 2 and time.time() < deadline:
        time.sleep(0.1)
    check(len(handles) == 2, f"a link to a new window opens one: {handles}")
    main_handle = session.call("GET", "/window")
    session.call("POST", "/window", {"handle": next(h for h in handles if h != main_handle)})
    session.call("DELETE", "/window")
    session.call("POST", "/window", {"handle": main_handle})


def check_nested_route(session):
    same = session.execute_async(
        "const done = arguments[0]; const text = (p) => fetch(p).then((r) => r.text());"
        "Promise.all([text('/finance/rates'), text('/index.html')]).then(([a, b]) => done(a === b), (e) => done(String(e)));")
    check(same is True, "a nested path is answered with index.html")
    session.navigate("tarvo://app/finance/rates")
    session.refresh()
    session.wait_for("return document.readyState === 'complete'")
    check(session.url().startswith("tarvo://app/"), f"a reload of a nested route stays in the interface: {session.url()}")
    check(session.execute("return !!document.getElementById('root') && !!window.__TARVO__"),
          "the nested route is answered with the interface and its bridge")


def check_second_run(session):
    check(session.execute("return localStorage.getItem('tarvo.theme')") == "dark", "local storage is kept across runs")
    answer = session.invoke("db_select", {"sql": "SELECT count(*) AS n FROM t", "params": []})
    check(answer == {"ok": [{"n": 0}]}, "the encrypted database is kept across runs")
    rect = session.call("POST", "/window/rect", {"width": 800, "height": 600})
    check(rect["width"] >= 1024 and rect["height"] >= 680, f"the window stays at least 1024 x 680: {rect}")


def check_malformed_key_run(session):
    answer = session.invoke("db_select", {"sql": "SELECT 1", "params": []})
    check("malformed" in answer.get("error", ""), f"a bad stored key reaches the page as the error: {answer}")


def start(driver):
    session = harness.Session(driver, harness.host_binary())
    session.wait_for("return document.readyState === 'complete' && !!window.__TARVO__")
    return session


def inside():
    log = open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "host.log"), "w+")
    driver = harness.Driver(log)
    try:
        session = start(driver)
        check_window_and_bridge(session)
        check_network(session)
        check_new_window(session)
        session.execute("localStorage.setItem('tarvo.theme', 'dark');")
        check_nested_route(session)
        session.close()

        session = start(driver)
        check_second_run(session)
        session.close()

        # A key in the store that is not 64 hex digits: the window still opens, every SQL command reports it.
        subprocess.run(["secret-tool", "store", "--label=key", "xdg:schema", "app.tarvo.desktop.Credential",
                        "service", "app.tarvo.desktop", "account", "local-db-key"], input=b"not-a-key", check=True)
        session = start(driver)
        check_malformed_key_run(session)
        session.close()
    except BaseException:
        log.seek(0)
        sys.stderr.write("host and driver output:\n" + log.read())
        raise
    finally:
        driver.close()
    log.seek(0)
    output = log.read()
    check("ERROR: AddressSanitizer" not in output and "ERROR: LeakSanitizer" not in output,
          "the host ran and ended clean under the sanitizers" + ("" if "Sanitizer" not in output else ":\n" + output))
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--inside"]:
        sys.exit(inside())
    sys.exit(harness.run_inside_session(os.path.abspath(__file__), "--inside"))

"""Two desktop devices and the office server: offline work on travellers, suppliers and documents, sync,
background uploads, duplicates and merge; bookings made offline on both devices and numbered by the server;
reports read, printed and refused export while the server is away.

Each device is the real host binary with its own data folder (and so its own encrypted database and local
storage), driven by its own WebKitWebDriver; both share the private keyring of the run. The server is a real
tarvo-server on SQLite, stopped and restarted on the same port and database to take the network away."""

import base64
import datetime
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import unicodedata
import urllib.parse
import urllib.request
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
import harness  # noqa: E402

PHONE, PASSWORD = "0944000001", "manager-pass-1"
TIMEOUT = 60
TRAVEL_DATE = (datetime.date.today() + datetime.timedelta(days=10)).isoformat()


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    print(f"ok - {message}", flush=True)


class Server:
    """tarvo-server on one SQLite file and one port, across restarts."""

    def __init__(self, work):
        build = os.environ.get("TARVO_BUILD_DIR", os.path.join(harness.ROOT, "build", "test"))
        self.binary = os.path.join(build, "bin", "tarvo-server")
        self.db = f"sqlite:{work}/office.db"
        self.config = os.path.join(work, "tarvo-server.json")
        self.log = open(os.path.join(work, "server.log"), "a+")
        self.port = harness.free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.process = None
        subprocess.run([self.binary, "create-office", "--db", self.db, "--office", "مكتب الاختبار",
                        "--manager-name", "مدير الاختبار", "--manager-phone", PHONE,
                        "--manager-password", PASSWORD], check=True, stdout=subprocess.DEVNULL)

    def start(self):
        self.process = subprocess.Popen([self.binary, "serve", "--db", self.db, "--listen", f"127.0.0.1:{self.port}",
                                         "--config", self.config], stdout=self.log, stderr=self.log)
        deadline = time.time() + 20
        while True:
            try:
                urllib.request.urlopen(self.base + "/config.json", timeout=2).read()
                return
            except OSError:
                if time.time() > deadline or self.process.poll() is not None:
                    raise RuntimeError("tarvo-server did not start")
                time.sleep(0.05)

    def stop(self):
        self.process.terminate()
        self.process.wait()

    def api(self, method, route, body=None, token=None):
        request = urllib.request.Request(f"{self.base}/api/v1{route}", method=method,
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"content-type": "application/json",
                                                  **({"authorization": f"Bearer {token}"} if token else {})})
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.loads(reply.read() or b"null")

    def token(self):
        login = self.api("POST", "/auth/login", {"phone": PHONE, "password": PASSWORD,
                                                 "deviceId": "9b0e2a4c-1111-4222-8333-444455556666",
                                                 "deviceName": "e2e"})
        return login["accessToken"]

    def travelers(self, q=""):
        query = urllib.parse.urlencode({"q": q}) if q else ""
        return self.api("GET", f"/travelers?{query}", token=self.token())


# Page helpers run inside the web view; React sees values set through the native setter as typing.
FILL = """
const [label, value] = arguments;
const target = [...document.querySelectorAll('label')].find((l) => l.textContent.replace(' (اختياري)', '').trim() === label);
const input = target && document.getElementById(target.htmlFor);
if (!input) return false;
const proto = input instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype
  : input instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
Object.getOwnPropertyDescriptor(proto, 'value').set.call(input, value);
input.dispatchEvent(new Event('input', { bubbles: true }));
input.dispatchEvent(new Event('change', { bubbles: true }));
input.dispatchEvent(new FocusEvent('focusout', { bubbles: true }));
return true;
"""
CLICK = """
const [text, selector] = arguments;
const match = [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === text && !e.disabled);
if (!match) return false;
match.click();
return true;
"""
OPTION_VALUE = """
const [label, text] = arguments;
const target = [...document.querySelectorAll('label')].find((l) => l.textContent.replace(' (اختياري)', '').trim() === label);
const select = target && document.getElementById(target.htmlFor);
return [...(select?.options ?? [])].find((o) => o.textContent.trim() === text)?.value ?? null;
"""
PICK_LISTED = """
const match = [...document.querySelectorAll('[role="option"]')].find((o) => o.textContent.includes(arguments[0]));
match?.click();
return !!match;
"""
# A field whose label starts with the text given (the rest names a currency).
FILL_STARTING = FILL.replace("=== label", ".startsWith(label)")
HAS_TEXT = "return document.body.innerText.includes(arguments[0]);"
CARD = "[...document.querySelectorAll('article')].find((a) => a.querySelector('h3')?.textContent.trim() === arguments[0])"
CARD_HAS_TEXT = f"return !!{CARD}?.innerText.includes(arguments[1]);"
CARD_IMAGE_SHOWN = f"const img = {CARD}?.querySelector('img'); return !!img && img.complete && img.naturalWidth > 0;"
ATTACH = f"""
const input = {CARD}?.querySelector('input[type="file"]');
if (!input) return false;
const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
const files = new DataTransfer();
files.items.add(new File([bytes], 'passport.png', {{ type: 'image/png' }}));
input.files = files.files;
input.dispatchEvent(new Event('change', {{ bubbles: true }}));
return true;
"""
# Stands in for a network that fails only for uploads, so that another device sees the record first.
HOLD_UPLOADS = """
window.__fetch ??= window.fetch;
window.fetch = (input, init) => String(input).includes('/upload-url')
  ? Promise.reject(new TypeError('uploads held by the test')) : window.__fetch(input, init);
"""
RELEASE_UPLOADS = "window.fetch = window.__fetch; window.dispatchEvent(new Event('online'));"


def png(width=160, height=100):
    """A small solid PNG, built by hand so that the test needs no image library."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\x1f\x4e\x79" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Device:
    def __init__(self, name, server, log):
        self.name = name
        self.home = tempfile.mkdtemp(prefix=f"tarvo-{name}-", dir=os.environ["XDG_RUNTIME_DIR"])
        app_dir = os.path.join(self.home, "app.tarvo.desktop")
        os.makedirs(app_dir)
        with open(os.path.join(app_dir, "tarvo.json"), "w") as settings:
            json.dump({"apiBase": server.base + "/api/v1"}, settings)
        os.environ["XDG_DATA_HOME"] = self.home  # inherited by this device's driver and host
        self.printed = os.path.join(self.home, "printed.pdf")
        os.environ["TARVO_PRINT_TO"] = self.printed
        self.driver = harness.Driver(log)
        self.session = harness.Session(self.driver, harness.host_binary())
        self.session.wait_for("return document.readyState === 'complete' && !!window.__TARVO__")

    def wait(self, script, *args, what=None):
        deadline = time.time() + TIMEOUT
        while not self.session.execute(script, *args):
            if time.time() > deadline:
                raise TimeoutError(f"{self.name}: {what or script} ({args})")
            time.sleep(0.1)

    def see(self, text):
        self.wait(HAS_TEXT, text, what="text")

    def fill(self, label, value):
        self.wait(FILL, label, value, what="field")

    def choose(self, label, text):
        deadline = time.time() + TIMEOUT
        while (value := self.session.execute(OPTION_VALUE, label, text)) is None:
            if time.time() > deadline:
                raise TimeoutError(f"{self.name}: option {text} of {label}")
            time.sleep(0.1)
        self.fill(label, value)

    def click(self, text, selector="button, a"):
        self.wait(CLICK, text, selector, what="click")

    def go(self, path):
        self.session.execute("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));",
                             path)

    def card_shows(self, name, text):
        self.wait(CARD_HAS_TEXT, name, text, what=f"{name}: {text}")

    def synced(self):
        self.sync()
        self.wait("return document.querySelector('.syncbar')?.innerText.startsWith('متزامن')",
                  what=f"{self.name} synced")

    def sync_bar(self):
        return self.session.execute("return document.querySelector('.syncbar')?.innerText ?? ''")

    def sync(self):
        self.click("مزامنة الآن")

    def sign_in(self):
        self.see("تسجيل الدخول")
        self.fill("رقم الموبايل", PHONE)
        self.fill("كلمة السر", PASSWORD)
        self.click("دخول")
        self.wait("return !!document.querySelector('nav')", what="shell")

    def add_traveler(self, full_name, passport, mobile="0944123456"):
        self.go("/travelers/new")
        for label, value in [("الاسم الكامل", full_name), ("اسم الأب", "أحمد"), ("اسم الأم", "فاطمة"),
                             ("الموبايل", mobile), ("تاريخ الميلاد", "1990-05-01"), ("العنوان", "دمشق"),
                             ("رقم الجواز", passport), ("انتهاء الجواز", "2099-01-01")]:
            self.fill(label, value)
        self.click("حفظ ومتابعة للأوراق")
        self.wait("return /^\\/travelers\\/[0-9a-f-]+\\/documents$/.test(location.pathname)", what="saved")
        return self.session.execute("return location.pathname.split('/')[2]")

    def add_supplier(self, name, email):
        self.go("/suppliers/new")
        for label, value in [("اسم المورد", name), ("النوع", "airline"), ("البريد الإلكتروني", email)]:
            self.fill(label, value)
        self.click("حفظ المورد")
        self.wait("return /^\\/suppliers\\/[0-9a-f-]+$/.test(location.pathname)", what="supplier saved")

    def add_booking(self, traveler, destination):
        self.go("/bookings/new")
        self.choose("نوع الخدمة", "تذكرة طيران")
        self.fill("المسافرون", traveler)
        self.wait(PICK_LISTED, traveler, what="traveller picked")
        for label, value in [("تاريخ السفر", TRAVEL_DATE), ("إلى (الوجهة)", destination),
                             ("سعر البيع", "150"), ("التكلفة من المورد", "120")]:
            self.fill(label, value)
        self.click("إنشاء الحجز")
        self.wait("return /^\\/bookings\\/[0-9a-f-]+$/.test(location.pathname)", what="booking saved")
        self.see("بانتظار الرقم")

    def booking_numbers(self):
        """The number column of the bookings list, once every booking there has its number."""
        self.go("/bookings")
        script = "return [...document.querySelectorAll('tbody tr')].map((r) => r.cells[0].innerText.trim());"
        self.wait(f"const n = (() => {{ {script} }})(); return n.length > 0 && n.every((x) => x !== 'جديد');",
                  what="numbered bookings")
        return self.session.execute(script)

    def close(self):
        try:
            self.session.close()
        finally:
            self.driver.close()


def pdf_text(path):
    """The text of a PDF with Arabic presentation forms folded to letters and direction marks dropped."""
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True, check=True).stdout
    return "".join(c for c in unicodedata.normalize("NFKC", text) if unicodedata.category(c) != "Cf")


def offline_bookings(server, first, second):
    """Both devices book while the server is away; the server numbers both bookings once they arrive."""
    server.stop()
    first.add_booking("سامر خليل", "إسطنبول")
    second.add_booking("سامر خليل", "دبي")
    check(True, "offline: each device saves a booking that waits for its number")
    server.start()
    first.synced()
    second.synced()
    first.synced()
    seen = {device.name: device.booking_numbers() for device in (first, second)}
    numbers = seen["first"]
    check(len(numbers) == 2 and len(set(numbers)) == 2 and all(re.fullmatch(r"B\d{4}-\d{5}", n) for n in numbers),
          f"after sync the two bookings carry distinct official numbers {numbers}")
    check(sorted(seen["second"]) == sorted(numbers), "both devices list both bookings with the same numbers")
    return numbers


def offline_reports(server, device, numbers):
    """Reports come from the device's own database while the server is away; export needs the server and
    says so; printing goes through the host all the same."""
    server.stop()
    device.go(f"/reports?from={TRAVEL_DATE}&to={TRAVEL_DATE}")
    device.see("محسوب من بيانات هذا الجهاز: يعمل بدون اتصال، ويشمل ما وصل بآخر مزامنة.")
    for number in numbers:
        device.see(number)
    check(True, "offline: the profit report is computed on the device, with both numbered bookings")
    device.click("PDF")
    device.see("التصدير يحتاج اتصالاً بالخادم. تقدر تطبع التقرير بدون اتصال.")
    check(True, "offline: a PDF export says it needs the server")
    device.click("طباعة")
    # The page learns from the host that the print job is done, and only then leaves its print layout.
    device.wait("return !document.documentElement.classList.contains('printing')", what="printing ended")
    check(os.path.exists(device.printed), "the host printed the report")
    text = pdf_text(device.printed)
    check("مكتب الاختبار" in text and "محسوب من بيانات" not in text and "مزامنة الآن" not in text,
          "on paper: the office's print header, without the screen's notes and bars")
    # The hyphen of a number, between two runs of opposite direction, may not survive the text extraction.
    check(all(re.search(r"\W*".join(number.split("-")), text) for number in numbers) and "الربح $" in text,
          "on paper: both bookings, with the last column of their table whole")


def online_cancel(server, device, number):
    """Cancelling goes through the server, which records the customer's refund in the same step; the device
    pulls that voucher and shows it among the booking's payments."""
    server.start()
    server.api("POST", "/cashboxes", {"name": "الصندوق الرئيسي", "currency": "USD", "type": "cash"},
               token=server.token())
    device.synced()
    device.go("/bookings")
    device.click(number, "td")
    device.wait("return /^\\/bookings\\/[0-9a-f-]+$/.test(location.pathname)", what="booking details")
    booking = device.session.execute("return location.pathname.split('/').pop()")
    device.click("إلغاء الحجز")
    device.fill("سبب الإلغاء", "ألغى العميل السفر")
    device.wait(FILL_STARTING, "المبلغ المسترد للعميل", "30", what="refund field")
    device.click("إلغاء الحجز", "dialog button")
    device.see("ملغى: ألغى العميل السفر")
    check(True, "online: the booking is cancelled through the server")
    device.go(f"/finance?booking={booking}")
    device.see("سندات هذا الحجز")
    device.wait("return [...document.querySelectorAll('tbody tr')].some((r) => r.innerText.includes('استرداد') && "
                "r.innerText.includes('30'))", what="refund voucher")
    check(True, "the refund voucher reaches the device and shows among the booking's payments")


def inside():
    work = os.environ["XDG_RUNTIME_DIR"]
    server = Server(work)
    server.start()
    log = open(os.path.join(work, "hosts.log"), "w+")
    devices = []
    try:
        first = Device("first", server, log)
        devices.append(first)
        first.sign_in()

        server.stop()
        traveler = first.add_traveler("سامر خليل", "N11223344")
        first.go(f"/travelers/{traveler}")
        first.click("تعديل")
        first.fill("الموبايل", "0999888777")
        first.click("حفظ التعديلات")
        first.see("0999888777")
        first.add_supplier("طيران الشام", "sham@example.com")
        first.sync()
        first.wait("return document.querySelector('.syncbar')?.innerText.includes(arguments[0])",
                   "بدون إنترنت · 2 تغيير على الجهاز", what="offline bar")
        check(True, "offline: the new traveller with his edit and a new supplier wait on the device")

        server.start()
        first.synced()
        found = server.travelers("سامر")
        check(found["total"] == 1 and found["items"][0]["mobile"] == "0999888777",
              "online again: the traveller reached the server with his new mobile")

        second = Device("second", server, log)
        devices.append(second)
        second.sign_in()
        second.go("/travelers")
        second.see("سامر خليل")
        check(True, "the second device shows the traveller after its pull")
        second.go("/suppliers")
        second.see("طيران الشام")
        check(True, "the supplier created offline on the first device reaches the second")

        server.stop()
        documents = f"/travelers/{traveler}/documents"
        first.go(documents)
        first.wait(ATTACH, "صورة الجواز", base64.b64encode(png()).decode(), what="attach")
        first.card_shows("صورة الجواز", "على الجهاز")
        check(True, "offline: a passport scan is kept on the device")
        first.session.execute(HOLD_UPLOADS)
        server.start()
        first.synced()
        second.synced()
        second.go(documents)
        second.card_shows("صورة الجواز", "بانتظار رفعه من جهاز آخر")
        check(True, "the second device knows the scan before its bytes reach the server")
        first.session.execute(RELEASE_UPLOADS)
        first.card_shows("صورة الجواز", "مرفوع")
        check(True, "online again: the scan uploads by itself")
        second.synced()
        second.go("/travelers")
        second.go(documents)
        second.card_shows("صورة الجواز", "مرفوع")
        second.wait(CARD_IMAGE_SHOWN, "صورة الجواز", what="preview")
        check(True, "the second device shows the uploaded scan's preview")

        server.stop()
        first.add_traveler("رنا يوسف", "P55667788", "0933111222")
        second.add_traveler("رنا يوسف حداد", "P55667788", "0933111223")
        server.start()
        first.synced()
        second.synced()
        first.synced()
        for device in (first, second):
            device.go("/travelers")
            device.see("سجلات مكررة بانتظار الدمج (1)")
            device.see("مكرر")
        check(True, "both devices mark the later record as a duplicate, with the banner and the chip")

        second.click("رنا يوسف حداد (P55667788)", "a")
        second.see("هذا السجل مكرر")
        second.click("دمج بالسجل الأصلي")
        second.click("دمج", "dialog button")
        second.wait("return !document.body.innerText.includes('هذا السجل مكرر')", what="merged")
        first.synced()
        for device in (first, second):
            device.go("/travelers?q=P55667788")
            device.wait("return document.querySelectorAll('tbody tr').length === 1 && "
                        "!document.body.innerText.includes('سجلات مكررة')", what="one record")
        check(server.travelers("P55667788")["total"] == 1, "after the merge one record is left on both devices")
        numbers = offline_bookings(server, first, second)
        offline_reports(server, first, numbers)
        online_cancel(server, first, numbers[0])
    except BaseException:
        for device in devices:
            try:
                where, shown = device.session.execute("return [location.pathname, document.body.innerText]")
                sys.stderr.write(f"{device.name} at {where}:\n{shown[-3000:]}\n")
            except Exception:  # noqa: BLE001 - a device that cannot answer has nothing more to show
                pass
        log.seek(0)
        sys.stderr.write("hosts and drivers:\n" + log.read()[-6000:])
        server.log.seek(0)
        sys.stderr.write("server:\n" + server.log.read()[-4000:])
        raise
    finally:
        for device in devices:
            device.close()
        if server.process and server.process.poll() is None:
            server.stop()
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--inside"]:
        sys.exit(inside())
    sys.exit(harness.run_inside_session(os.path.abspath(__file__), "--inside"))

import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  ARTIFACTS,
  BASE_URL,
  MANAGER,
  apiAs,
  launchBrowser,
  newPage,
  signIn,
  toast,
} from "./harness.mjs";

// The finance screens against the real routes, on an office seeded through the API: a traveller with a
// booking (pushed as a device would, the office has no booking routes of its own), its supplier, a dollar and
// a pound cashbox, yesterday's takings to close and yesterday's pound rate.

const localDate = (offsetDays = 0) => {
  const d = new Date();
  d.setDate(d.getDate() + offsetDays);
  const pad = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};
const TODAY = localDate();
const YESTERDAY = localDate(-1);
const dayFirst = (iso) => iso.split("-").reverse().join("/");

const OFFICE = {
  phone: "011 224 4668",
  address: "دمشق، شارع بغداد",
  receiptFooter: "شكراً لتعاملكم معنا",
};
const TRAVELER_NAME = "ريم الحسن";
const SUPPLIER_NAME = "فندق الياسمين";

/** The office as the test finds it: currencies, cashboxes, a traveller, a supplier and a booking. */
async function seed() {
  const api = await apiAs(MANAGER.phone, MANAGER.password);
  const office = await api("PATCH", "/settings/office", OFFICE);
  const codes = (await api("GET", "/currencies")).map((c) => c.code);
  for (const [code, name, symbol, decimals] of [
    ["USD", "دولار أمريكي", "$", 2],
    ["SYP", "ليرة سورية", "ل.س", 0],
  ]) {
    if (!codes.includes(code))
      await api("POST", "/currencies", { code, name, symbol, decimals });
  }
  await api("POST", "/exchange-rates", {
    currency: "SYP",
    rateToBase: 13000,
    date: YESTERDAY,
  });
  const dollars = await api("POST", "/cashboxes", {
    name: "الصندوق الرئيسي",
    currency: "USD",
    type: "cash",
  });
  const pounds = await api("POST", "/cashboxes", {
    name: "صندوق الليرة",
    currency: "SYP",
    type: "cash",
  });

  const traveler = await api("POST", "/travelers", {
    fullName: TRAVELER_NAME,
    fatherName: "محمود",
    motherName: "سلمى",
    mobile: "0944555666",
    address: "دمشق، المزة",
    birthDate: "1991-03-14",
    passportNo: "N7788990",
    passportExpiry: "2099-01-01",
    nationality: "SYR",
  });
  const supplier = await api("POST", "/suppliers", {
    name: SUPPLIER_NAME,
    type: "hotel",
    phone: "0113334455",
    currency: "USD",
  });
  const bookingId = crypto.randomUUID();
  const now = new Date().toISOString();
  const pushed = await api("POST", "/sync/push", {
    deviceId: crypto.randomUUID(),
    changes: [
      {
        entity: "bookings",
        id: bookingId,
        op: "upsert",
        clientTs: now,
        data: {
          id: bookingId,
          serviceTypeId: crypto.randomUUID(),
          supplierId: supplier.id,
          travelerIds: JSON.stringify([traveler.id]),
          travelDate: localDate(10),
          details: "{}",
          saleAmount: 1500,
          saleCurrency: "USD",
          costAmount: 1200,
          costCurrency: "USD",
          status: "confirmed",
          createdAt: now,
          updatedAt: now,
        },
      },
    ],
  });
  assert.equal(pushed.accepted.length, 1, JSON.stringify(pushed.rejected));

  const voucher = (fields) =>
    api("POST", "/vouchers", {
      id: crypto.randomUUID(),
      currency: "USD",
      rateToBase: 1,
      cashboxId: dollars.id,
      ...fields,
    });
  // A deposit on the booking, and yesterday's takings for the closing.
  await voucher({
    type: "in",
    amount: 500,
    bookingId,
    partyType: "traveler",
    partyId: traveler.id,
    partyName: TRAVELER_NAME,
    date: TODAY,
  });
  await voucher({
    type: "in",
    amount: 1000.5,
    partyType: "traveler",
    partyName: "زبون عابر",
    date: YESTERDAY,
  });
  return { api, office, dollars, pounds, traveler, supplier, bookingId };
}

describe("finance in the browser", () => {
  let browser;
  let page;
  let office;
  before(async () => {
    office = await seed();
    browser = await launchBrowser();
    page = await newPage(browser);
    await signIn(page, MANAGER.phone, MANAGER.password, "/finance");
    await page.getByRole("heading", { name: "المالية" }).waitFor();
  });
  // The other files of the suite expect an office without travellers or active suppliers.
  after(async () => {
    await browser?.close();
    if (!office) return;
    await office.api("POST", `/suppliers/${office.supplier.id}/deactivate`);
    await office.api("DELETE", `/travelers/${office.traveler.id}`);
  });

  const form = () =>
    page.locator("form", {
      has: page.getByRole("button", { name: "حفظ السند" }),
    });

  it("receives from a booking link with the remaining amount filled in", async () => {
    await page.goto(BASE_URL + `/finance?booking=${office.bookingId}&type=in`);
    const position = page.locator(".booking-payment");
    await position.getByText(`العميل: ${TRAVELER_NAME}`).waitFor();
    await position.getByText(/المتبقي: 1,000/).waitFor();
    const f = form();
    await f.getByLabel("المبلغ (USD)").waitFor();
    assert.equal(await f.getByLabel("نوع السند").inputValue(), "in");
    assert.equal(await f.getByLabel("الصندوق").inputValue(), office.dollars.id);
    assert.equal(await f.getByLabel("المبلغ (USD)").inputValue(), "1000");
    assert.equal(await f.getByLabel("سعر الصرف مقابل USD").inputValue(), "1");
    assert.ok(await f.getByLabel("سعر الصرف مقابل USD").isDisabled());
    assert.equal(await f.getByLabel("عميل").inputValue(), TRAVELER_NAME);
    await f.getByText("مرتبط بالحجز المفتوح").waitFor();

    await f.getByRole("button", { name: "حفظ السند" }).click();
    await toast(page, "تم حفظ السند");
    await position.getByText(/المتبقي: 0/).waitFor();
    // The form starts again from the booking as it now stands: nothing left to receive.
    await page.waitForFunction(
      (amount) => amount.value === "",
      await f.getByLabel("المبلغ (USD)").elementHandle(),
    );
    const list = page.locator(".ui-panel", { hasText: "سندات هذا الحجز" });
    await list.getByRole("row", { name: /\+1,000/ }).waitFor();
    assert.equal(
      await list.getByRole("row", { name: new RegExp(TRAVELER_NAME) }).count(),
      2,
    );
  });

  it("pays the booking's supplier what is still owed, less what the clerk chooses", async () => {
    await page.goto(BASE_URL + `/finance?booking=${office.bookingId}&type=out`);
    const f = form();
    await f.getByLabel("المبلغ (USD)").waitFor();
    assert.equal(await f.getByLabel("نوع السند").inputValue(), "out");
    assert.equal(await f.getByLabel("المبلغ (USD)").inputValue(), "1200");
    assert.equal(await f.getByLabel("المورد").inputValue(), office.supplier.id);
    await f.getByLabel("المبلغ (USD)").fill("700");
    await f.getByRole("button", { name: "حفظ السند" }).click();
    await toast(page, "تم حفظ السند");
    await page
      .locator(".booking-payment")
      .getByText(/المدفوع للمورد: 700/)
      .waitFor();
  });

  it("records an expense, reverses it, and marks both vouchers", async () => {
    await page.goto(BASE_URL + "/finance");
    const f = form();
    await f.getByLabel("نوع السند").selectOption("expense");
    await f.getByLabel("بند المصروف").fill("كهرباء");
    await f.getByLabel("المبلغ (USD)").fill("75");
    await f.getByText("بدون حجز").waitFor();
    await f.getByRole("button", { name: "حفظ السند" }).click();
    await toast(page, "تم حفظ السند");

    const rows = page.getByRole("row", { name: /كهرباء/ });
    await rows.first().getByRole("button", { name: "عكس" }).click();
    const dialog = page.getByRole("dialog", { name: "سند عكسي" });
    await dialog
      .getByText(/بعكس السند 20\d\d-\d{5} \(مصروف 75 \S* ?دولار\)/)
      .waitFor();
    await dialog.getByRole("button", { name: "تسجيل السند العكسي" }).click();
    await dialog.getByText("اكتب سبب العكس").waitFor();
    await dialog.getByLabel("سبب العكس").fill("سُجّل مرتين");
    await dialog.getByRole("button", { name: "تسجيل السند العكسي" }).click();
    await toast(page, "تم تسجيل السند العكسي");
    await dialog.waitFor({ state: "hidden" });

    await page.getByRole("row", { name: /كهرباء.*سند عكسي/ }).waitFor();
    const reversed = page.getByRole("row", { name: /كهرباء.*معكوس/ });
    await reversed.waitFor();
    assert.equal(await rows.count(), 2);
    assert.equal(await rows.getByRole("button", { name: "عكس" }).count(), 0);
    assert.equal(await reversed.locator(".is-reversed").count(), 1);
  });

  it("exchanges dollars for pounds and shows the rate of the exchange", async () => {
    await page.getByRole("button", { name: "تحويل / صرافة" }).click();
    const dialog = page.getByRole("dialog", {
      name: "تحويل بين الصناديق / صرافة",
    });
    await dialog.getByLabel("من صندوق").selectOption(office.dollars.id);
    await dialog.getByLabel("إلى صندوق").selectOption(office.pounds.id);
    await dialog.getByLabel("المبلغ المحوّل (USD)").fill("100");
    await dialog.getByLabel("المبلغ المستلم (SYP)").fill("1250000");
    await dialog.getByText("سعر الصرافة: 1 USD = 12,500 SYP").waitFor();
    // From the dollar no rate is asked for.
    assert.equal(await dialog.getByLabel(/مقابل USD اليوم/).count(), 0);
    await dialog.getByRole("button", { name: "تحويل", exact: true }).click();
    await toast(page, "تم التحويل");
    await dialog.waitFor({ state: "hidden" });
    await page.locator(".kpi-strip").getByText("1,250,000").waitFor();
    await page.getByRole("row", { name: /تحويل.*\+1,250,000/ }).waitFor();
  });

  it("adds a cashbox in a currency the office never used, adding the currency first", async () => {
    await page.goto(BASE_URL + "/finance/cashboxes");
    await page.getByRole("button", { name: "صندوق جديد" }).click();
    const dialog = page.getByRole("dialog", { name: "صندوق جديد" });
    await dialog.getByLabel("الاسم").fill("حساب اليورو");
    await dialog.getByLabel("العملة").click();
    await page.getByPlaceholder("ابحث بالاسم أو الرمز").fill("EUR");
    await page.keyboard.press("Enter");
    await dialog.getByLabel("النوع").selectOption("bank");
    await dialog.getByRole("button", { name: "حفظ" }).click();
    await toast(page, "تمت إضافة الصندوق");
    await page
      .getByRole("row", { name: /حساب اليورو.*حساب بنكي.*يورو.*فعّال/ })
      .waitFor();

    const euro = (await office.api("GET", "/currencies")).find(
      (c) => c.code === "EUR",
    );
    assert.deepEqual(
      {
        name: euro.name,
        symbol: euro.symbol,
        decimals: euro.decimals,
        isActive: euro.isActive,
      },
      { name: "يورو", symbol: "€", decimals: 2, isActive: true },
    );
  });

  it("sets today's rates, replacing a rate carried from yesterday", async () => {
    await page.goto(BASE_URL + "/finance/rates");
    const today = page.locator(".ui-panel", {
      hasText: `سعر اليوم (${TODAY})`,
    });
    const pound = today.getByRole("row", { name: /SYP/ });
    await pound.getByText(`(منذ ${YESTERDAY})`).waitFor();
    const euro = today.getByRole("row", { name: /EUR/ });
    await euro.getByText("لم يُحدد").waitFor();
    await today
      .getByRole("row", { name: /USD/ })
      .getByText("العملة الأساسية")
      .waitFor();

    await pound.getByLabel("سعر جديد").fill("12500");
    await pound.getByRole("button", { name: "حفظ" }).click();
    await toast(page, "تم حفظ سعر الصرف");
    await pound.getByText("12,500").waitFor();
    assert.equal(await pound.getByText("منذ").count(), 0);

    await euro.getByLabel("سعر جديد").fill("0.92");
    await euro.getByRole("button", { name: "حفظ" }).click();
    await euro.getByText("0.92", { exact: true }).waitFor();
    const history = page.locator(".ui-panel", { hasText: "سجل الأسعار" });
    await history.getByRole("row", { name: /SYP.*13,000/ }).waitFor();
    await history.getByRole("row", { name: /SYP.*12,500/ }).waitFor();
  });

  it("closes yesterday with a shortage of 0.5", async () => {
    await page.goto(BASE_URL + "/finance/closing");
    await page.getByLabel("اليوم").fill(dayFirst(YESTERDAY));
    const row = page.locator(".closing-row", { hasText: "الصندوق الرئيسي" });
    await row.getByText("1,000.5").waitFor();
    await row.getByText("بعد إدخال المعدود").waitFor();
    await row.getByLabel("المعدود (USD)").fill("1000");
    await row.getByText("نقص 0.5").waitFor();
    await row.getByLabel("ملاحظة").fill("نقص نصف دولار");
    await row.getByRole("button", { name: "إقفال" }).click();
    await toast(page, "تم إقفال اليوم");
    await row.getByText("مقفول", { exact: true }).waitFor();
    await row.getByText("نقص 0.5").waitFor();
    await page
      .locator(".ui-panel", { hasText: "الإقفالات السابقة" })
      .getByRole("row", {
        name: /الصندوق الرئيسي.*1,000\.5.*1,000.*نقص 0\.5.*نقص نصف دولار/,
      })
      .waitFor();

    await page.goto(BASE_URL + "/finance");
    await page
      .locator(".kpi-strip")
      .getByText(`مقفول حتى ${YESTERDAY}`)
      .waitFor();
  });

  it("reads what customers and suppliers owe and the supplier's statement", async () => {
    await page.goto(BASE_URL + "/finance/balances");
    const customer = page.getByRole("row", { name: new RegExp(TRAVELER_NAME) });
    await customer.waitFor();
    assert.match(await customer.innerText(), /1,500[\s\S]*1,500[\s\S]*0/);
    assert.equal(await customer.getByRole("link", { name: "قبض" }).count(), 0);

    await page.getByRole("button", { name: "ذمم الموردين" }).click();
    const supplier = page.getByRole("row", { name: new RegExp(SUPPLIER_NAME) });
    await supplier.waitFor();
    assert.match(await supplier.innerText(), /1,200[\s\S]*700[\s\S]*500/);
    await supplier.getByRole("link", { name: "كشف حساب" }).click();
    await page
      .getByRole("heading", { name: `كشف حساب: ${SUPPLIER_NAME}` })
      .waitFor();
    const usd = page.locator(".ui-panel", {
      hasText: "بعملة USD · المستحق: 500",
    });
    await usd.waitFor();
    const lines = await usd.locator("tbody tr").allInnerTexts();
    assert.equal(lines.length, 2, lines.join("\n"));
    assert.match(lines[0], /دفعة للمورد[\s\S]*700[\s\S]*−?-?700/);
    assert.match(lines[1], /تكلفة حجز[\s\S]*1,200[\s\S]*500/);

    await page.getByRole("button", { name: "رجوع للذمم" }).click();
    await page.getByRole("button", { name: "ذمم العملاء" }).waitFor();
    assert.equal(new URL(page.url()).search, "");
  });

  it("prints a voucher as an A5 receipt, right to left, with the office's details", async () => {
    const { items } = await office.api(
      "GET",
      `/vouchers?bookingId=${office.bookingId}&type=in`,
    );
    const received = items.find((v) => v.amount === 1000);
    assert.ok(received?.number, "the voucher has its official number");

    await page.goto(BASE_URL + "/finance");
    // The test looks at the print view itself instead of a print dialog.
    await page.evaluate(() => {
      window.print = () => {
        window.printCalls = (window.printCalls ?? 0) + 1;
      };
    });
    await page
      .getByRole("button", { name: `طباعة إيصال ${received.number}` })
      .click();
    const receipt = page.locator(".receipt-sheet .receipt");
    await receipt.waitFor({ state: "attached" });
    await page.waitForFunction(() => window.printCalls === 1);
    // The paper the desktop host's print dialog starts on.
    assert.equal(
      await page.evaluate(() => document.documentElement.dataset.printPaper),
      "A5",
    );

    await page.emulateMedia({ media: "print" });
    // A5 at 96 px to the inch.
    await page.setViewportSize({ width: 559, height: 794 });
    await receipt.waitFor();
    await page.screenshot({
      path: path.join(ARTIFACTS, "finance-receipt.png"),
      fullPage: true,
    });
    assert.equal(
      await page.locator(".shell__main").isVisible(),
      false,
      "only the receipt reaches paper",
    );
    assert.equal(
      await receipt.evaluate((el) => getComputedStyle(el).direction),
      "rtl",
    );
    const text = await receipt.innerText();
    for (const shown of [
      office.office.officeName,
      OFFICE.phone,
      OFFICE.address,
      OFFICE.receiptFooter,
      "سند قبض",
      received.number,
      "1,000 دولار أمريكي (USD)",
      TRAVELER_NAME,
      office.bookingId.slice(0, 8).toUpperCase(),
      received.date,
    ]) {
      assert.ok(text.includes(shown), `the receipt lacks ${shown}:\n${text}`);
    }

    // The page the receipt asks for is A5 (148 × 210 mm, 419.5 × 595.3 pt), and it is one page.
    const pdfPath = path.join(ARTIFACTS, "finance-receipt.pdf");
    await page.pdf({
      path: pdfPath,
      preferCSSPageSize: true,
      printBackground: true,
    });
    const pdf = (await readFile(pdfPath)).toString("latin1");
    const box = pdf.match(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/);
    assert.ok(box, "the PDF names its page size");
    assert.ok(
      Math.abs(Number(box[1]) - 419.5) < 1 &&
        Math.abs(Number(box[2]) - 595.3) < 1,
      box[0],
    );
    assert.equal(pdf.match(/\/Type\s*\/Page\b/g)?.length, 1);

    await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
    await receipt.waitFor({ state: "detached" });
    assert.equal(
      await page.evaluate(() => document.documentElement.dataset.printPaper),
      undefined,
    );
    await page.emulateMedia({ media: "screen" });
    await page.setViewportSize({ width: 1024, height: 680 });
  });
});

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
  screenshot,
  signIn,
} from "./harness.mjs";

// In a plain browser every report is computed on the server; exports always come from it.
const OFFLINE_EXPORT =
  "التصدير يحتاج اتصالاً بالخادم. تقدر تطبع التقرير بدون اتصال.";
const CASHBOX = "صندوق التقارير";
const today = new Date().toISOString().slice(0, 10);

async function downloaded(page, button) {
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    page.getByRole("button", { name: button }).click(),
  ]);
  const file = path.join(ARTIFACTS, `reports-${download.suggestedFilename()}`);
  await download.saveAs(file);
  return { name: download.suggestedFilename(), bytes: await readFile(file) };
}

describe("reports in the browser", () => {
  let browser;
  let page;
  before(async () => {
    const api = await apiAs(MANAGER.phone, MANAGER.password);
    const cashbox = await api("POST", "/cashboxes", {
      id: crypto.randomUUID(),
      name: CASHBOX,
      currency: "USD",
    });
    const voucher = (fields) =>
      api("POST", "/vouchers", {
        id: crypto.randomUUID(),
        currency: "USD",
        rateToBase: 1,
        cashboxId: cashbox.id,
        date: today,
        ...fields,
      });
    await voucher({
      type: "in",
      amount: 500,
      partyType: "traveler",
      partyName: "زبون نقدي",
    });
    await voucher({
      type: "expense",
      amount: 120,
      partyType: "expense",
      partyName: "إيجار المكتب",
    });
    browser = await launchBrowser();
    page = await newPage(browser, { viewport: { width: 1280, height: 800 } });
    await signIn(page, MANAGER.phone, MANAGER.password);
    await page.getByText("أهلاً").waitFor();
  });
  after(async () => browser?.close());

  it("the dashboard shows the cashbox, its chart and the latest vouchers", async () => {
    const card = page.locator(".kpi-link", { hasText: CASHBOX });
    await card.waitFor();
    assert.match(await card.innerText(), /380/);
    assert.match(
      await card.getAttribute("href"),
      /^\/reports\/cash\?cashboxId=[0-9a-f-]{36}$/,
    );
    await page.getByRole("img", { name: "أرصدة الصناديق · USD" }).waitFor();
    await page.getByRole("cell", { name: "إيجار المكتب" }).waitFor();
    await page.waitForLoadState("networkidle");
    await screenshot(page, "reports-dashboard");
  });

  it("the cash report is the server's, and exports Excel and PDF under the server's file names", async () => {
    await page.goto(`${BASE_URL}/reports/cash`);
    await page.getByRole("heading", { name: "حركة الصناديق" }).waitFor();
    await page.getByText("محسوب على الخادم.").waitFor();
    await page.getByRole("cell", { name: "زبون نقدي" }).waitFor();
    await screenshot(page, "reports-cash");

    const excel = await downloaded(page, "Excel");
    assert.match(excel.name, /\.xlsx$/);
    assert.equal(excel.bytes.subarray(0, 2).toString(), "PK");
    const pdf = await downloaded(page, "PDF");
    assert.match(pdf.name, /\.pdf$/);
    assert.equal(pdf.bytes.subarray(0, 5).toString(), "%PDF-");
  });

  it("export without the server says so, and printing still marks the page for paper", async () => {
    await page.goto(`${BASE_URL}/reports/pnl`);
    await page.getByRole("cell", { name: "إيجار المكتب" }).waitFor();
    await page.route(/format=/, (route) => route.abort("internetdisconnected"));
    await page.getByRole("button", { name: "PDF" }).click();
    await page.locator(".toast", { hasText: OFFLINE_EXPORT }).waitFor();
    await page.unroute(/format=/);

    await page.evaluate(() => {
      window.print = () => {
        window.printedMarked =
          document.documentElement.classList.contains("printing");
      };
    });
    await page.getByRole("button", { name: "طباعة" }).click();
    assert.equal(await page.evaluate(() => window.printedMarked), true);
    await page.emulateMedia({ media: "print" });
    assert.equal(
      await page
        .getByRole("navigation", { name: "القائمة الرئيسية" })
        .isVisible(),
      false,
    );
    assert.match(
      await page.locator(".report-print-head").innerText(),
      new RegExp(`تاريخ الطباعة: ${today}`),
    );
    await page.pdf({
      path: path.join(ARTIFACTS, "reports-pnl-printed.pdf"),
      format: "A4",
    });
    await page.emulateMedia({ media: "screen" });
  });
});

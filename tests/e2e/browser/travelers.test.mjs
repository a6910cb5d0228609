import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { BASE_URL, MANAGER, launchBrowser, newPage, signIn } from "./harness.mjs";

// In a plain browser the travellers feature works on the server directly.
const SAMER = {
  "الاسم الكامل": "سامر  خليل",
  "اسم الأب": "خليل",
  "اسم الأم": "ليلى",
  "الموبايل": "0944123456",
  "تاريخ الميلاد": "01/05/1990",
  "العنوان": "دمشق",
  "رقم الجواز": "ab123456",
  "انتهاء الجواز": "01/01/2099",
};

async function toast(page, text) {
  await page.locator(".toast", { hasText: text }).first().waitFor();
}

async function fillTraveler(page, fields) {
  for (const [label, value] of Object.entries(fields)) await page.getByLabel(label, { exact: true }).fill(value);
}

describe("travellers in the browser", () => {
  let browser;
  let page;
  const reads = [];
  before(async () => {
    browser = await launchBrowser();
    page = await newPage(browser);
    page.on("request", (request) => request.method() === "GET" && reads.push(new URL(request.url()).pathname));
    await signIn(page, MANAGER.phone, MANAGER.password, "/travelers");
    await page.getByRole("heading", { name: "المسافرون" }).waitFor();
  });
  after(async () => browser?.close());

  it("adds a traveller and refuses his passport number a second time", async () => {
    await page.getByText("لا يوجد مسافرون بعد").waitFor();
    await page.getByRole("link", { name: "مسافر جديد" }).first().click();
    await fillTraveler(page, SAMER);
    await page.getByRole("button", { name: "حفظ ومتابعة للأوراق" }).click();
    await toast(page, "تمت إضافة المسافر");
    await page.waitForURL(/\/travelers\/[0-9a-f-]+\/documents$/);

    await page.goto(BASE_URL + "/travelers/new");
    await fillTraveler(page, { ...SAMER, "الاسم الكامل": "سامر خليل الثاني", "رقم الجواز": "AB123456" });
    await page.getByRole("button", { name: "حفظ ومتابعة للأوراق" }).click();
    await page.getByText("رقم الجواز مسجّل لمسافر آخر بالمكتب").waitFor();
    assert.match(page.url(), /\/travelers\/new$/);
  });

  it("finds, edits and deletes the traveller", async () => {
    await page.goto(BASE_URL + "/travelers?q=" + encodeURIComponent("خليل سامر"));
    await page.getByRole("cell", { name: "سامر خليل" }).click();
    await page.getByRole("heading", { name: /سامر خليل/ }).waitFor();
    assert.match(await page.getByLabel("شريط MRZ توضيحي").innerText(), /^P<SYRKHLYL<<SAMR</);
    await page.setViewportSize({ width: 1280, height: 800 });
    const [scrolled, shown] = await page
      .getByLabel("شريط MRZ توضيحي")
      .evaluate((strip) => [strip.scrollWidth, strip.clientWidth]);
    assert.ok(scrolled <= shown, `the passport strip is cut at 1280 px: ${scrolled} > ${shown}`);
    const recordPath = new URL(page.url()).pathname;

    await page.getByRole("button", { name: "تعديل" }).click();
    assert.equal(await page.getByLabel("تاريخ الميلاد").inputValue(), "01/05/1990");
    await page.getByLabel("الموبايل", { exact: true }).fill("0999888777");
    await page.getByRole("button", { name: "حفظ التعديلات" }).click();
    await toast(page, "تم حفظ التعديلات");
    await page.getByText("0999888777").waitFor();

    await page.getByRole("button", { name: "حذف" }).click();
    const readsBeforeDelete = reads.length;
    await page.getByRole("dialog", { name: "حذف المسافر" }).getByRole("button", { name: "حذف" }).click();
    await toast(page, "تم حذف المسافر");
    await page.waitForURL(/\/travelers$/);
    await page.getByText("لا يوجد مسافرون بعد").waitFor();
    const afterDelete = reads.slice(readsBeforeDelete);
    assert.ok(!afterDelete.some((path) => path.endsWith(recordPath)), `re-read: ${afterDelete.join(", ")}`);
    assert.ok(!reads.some((path) => path.endsWith("/exchange-rates")), "nothing asks for the rates yet");
  });
});

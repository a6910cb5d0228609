import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  BASE_URL,
  MANAGER,
  launchBrowser,
  newPage,
  signIn,
  toast,
} from "./harness.mjs";

// In a plain browser the suppliers feature works on the server directly.
async function fillSupplier(page, { name, type, phone, email }) {
  await page.getByLabel("اسم المورد").fill(name);
  await page.getByLabel("النوع", { exact: true }).selectOption(type);
  if (phone !== undefined)
    await page.getByLabel("الهاتف", { exact: true }).fill(phone);
  if (email !== undefined)
    await page.getByLabel("البريد الإلكتروني").fill(email);
}

describe("suppliers in the browser", () => {
  let browser;
  let page;
  let detailsPath;
  before(async () => {
    browser = await launchBrowser();
    page = await newPage(browser);
    await signIn(page, MANAGER.phone, MANAGER.password, "/suppliers");
    await page.getByRole("heading", { name: "الموردون" }).waitFor();
  });
  after(async () => browser?.close());

  it("adds a supplier with its country and refuses the same name in another spelling", async () => {
    await page.getByText("لا يوجد موردون بعد").waitFor();
    await page.getByRole("link", { name: "مورد جديد" }).first().click();
    await page.getByRole("button", { name: "حفظ المورد" }).click();
    assert.equal(
      await page.getByText("أدخل الهاتف أو البريد الإلكتروني").count(),
      2,
    );
    await fillSupplier(page, {
      name: "شركة الأمل للسياحة",
      type: "agent",
      phone: "011 223 3445",
    });
    assert.equal(
      await page.getByText("أدخل الهاتف أو البريد الإلكتروني").count(),
      0,
    );
    await page.getByLabel("البلد").click();
    await page.getByPlaceholder("ابحث باسم البلد أو الرمز").fill("الأردن");
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "حفظ المورد" }).click();
    await toast(page, "تمت إضافة المورد");
    await page.waitForURL(/\/suppliers\/[0-9a-f-]+$/);
    await page.getByRole("heading", { name: /شركة الأمل للسياحة/ }).waitFor();
    await page.getByText("🇯🇴 الأردن").waitFor();
    detailsPath = new URL(page.url()).pathname;

    await page.goto(BASE_URL + "/suppliers/new");
    await fillSupplier(page, {
      name: "شركه الامل للسياحه",
      type: "hotel",
      email: "a@b.co",
    });
    await page.getByRole("button", { name: "حفظ المورد" }).click();
    await page.getByText("يوجد مورد بنفس الاسم").waitFor();
    assert.match(page.url(), /\/suppliers\/new$/);
    assert.equal(await page.locator(".toast--bad").count(), 0);
  });

  it("finds the supplier by the end of its phone number and edits it", async () => {
    await page.goto(BASE_URL + "/suppliers");
    await page.getByLabel("بحث").fill("3445");
    await page.getByRole("cell", { name: "شركة الأمل للسياحة" }).click();
    await page.waitForURL((url) => url.pathname === detailsPath);
    await page.getByRole("link", { name: "تعديل" }).click();
    await page
      .getByRole("heading", { name: "تعديل: شركة الأمل للسياحة" })
      .waitFor();
    await page.getByLabel("اسم المسؤول").fill("سامر خليل");
    await page.getByRole("button", { name: "حفظ التعديلات" }).click();
    await toast(page, "تم حفظ التعديلات");
    await page.waitForURL((url) => url.pathname === detailsPath);
    await page.getByText("سامر خليل").waitFor();
  });

  it("deactivates the supplier, hides it from the default list, and reactivates it", async () => {
    await page.getByRole("button", { name: "إيقاف" }).click();
    const dialog = page.getByRole("dialog", { name: "إيقاف المورد" });
    await dialog.getByRole("button", { name: "إيقاف" }).click();
    await toast(page, "تم تحديث حالة المورد");
    await page.getByText("هذا المورد موقوف", { exact: false }).waitFor();
    assert.equal(await dialog.isVisible(), false);

    await page.getByRole("link", { name: "رجوع", exact: true }).click();
    await page.getByText("لا يوجد موردون بعد").waitFor();
    await page.getByLabel("إظهار الموقوفين").check();
    const row = page.getByRole("row", { name: /شركة الأمل للسياحة/ });
    await row.getByText("موقوف").waitFor();
    await row.click();

    await page.getByRole("button", { name: "إعادة التفعيل" }).click();
    await toast(page, "تم تحديث حالة المورد");
    await page.getByRole("button", { name: "إيقاف" }).waitFor();
    await page.goto(BASE_URL + "/suppliers");
    await page.getByRole("cell", { name: "شركة الأمل للسياحة" }).waitFor();
  });
});

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  BASE_URL,
  MANAGER,
  apiAs,
  launchBrowser,
  newPage,
  signIn,
  toast,
} from "./harness.mjs";

// In a plain browser the bookings feature works on the server directly; cancelling records the refund there.
describe("bookings in the browser", () => {
  let browser;
  let page;
  let travelerId;
  let detailsPath;
  before(async () => {
    const api = await apiAs(MANAGER.phone, MANAGER.password);
    const traveler = await api("POST", "/travelers", {
      fullName: "رنا حداد",
      fatherName: "خليل",
      motherName: "ليلى",
      mobile: "0944123457",
      address: "دمشق",
      birthDate: "1990-02-03",
      passportNo: "N7654321",
      passportExpiry: "2099-01-01",
      nationality: "SYR",
    });
    travelerId = traveler.id;
    // The refund voucher of a cancellation needs a cashbox in the sale currency.
    await api("POST", "/cashboxes", {
      name: "الصندوق الرئيسي",
      currency: "USD",
      type: "cash",
    });
    browser = await launchBrowser();
    page = await newPage(browser);
    await signIn(
      page,
      MANAGER.phone,
      MANAGER.password,
      "/settings/service-types",
    );
    await page.getByRole("heading", { name: "أنواع الخدمات" }).waitFor();
  });
  after(async () => browser?.close());

  it("adds a service type that asks for no documents", async () => {
    await page.getByRole("cell", { name: /تذكرة طيران/ }).waitFor();
    await page.getByRole("button", { name: "خدمة جديدة" }).click();
    const dialog = page.getByRole("dialog", { name: "خدمة جديدة" });
    await dialog.getByLabel("اسم الخدمة").fill("ت");
    await dialog.getByRole("button", { name: "حفظ" }).click();
    await dialog.getByText("اكتب اسم الخدمة").waitFor();
    await dialog.getByLabel("اسم الخدمة").fill("تأمين سفر");
    await dialog.getByLabel("جواز السفر").uncheck();
    await dialog.getByRole("button", { name: "حفظ" }).click();
    await toast(page, "تمت إضافة الخدمة");
    const row = page.getByRole("row", { name: /تأمين سفر/ });
    await row.getByText("بدون").waitFor();
  });

  it("creates a booking for the traveller that starts in progress and gets its number", async () => {
    await page.goto(`${BASE_URL}/bookings?traveler=${travelerId}`);
    await page.getByText("لا توجد حجوزات بهالفلاتر").waitFor();
    await page.getByRole("link", { name: "حجز جديد" }).first().click();
    await page.getByRole("heading", { name: "حجز جديد" }).waitFor();
    await page.getByText("رنا حداد").waitFor();
    await page.getByLabel("نوع الخدمة").selectOption({ label: "تأمين سفر" });
    await page.getByLabel("تاريخ السفر").fill("01/03/2027");
    await page.getByLabel("إلى (الوجهة)", { exact: false }).fill("Istanbul");
    await page.getByLabel("سعر البيع", { exact: true }).fill("100");
    await page.getByLabel("التكلفة من المورد").fill("80");
    await page.getByText("الربح المتوقع: 20", { exact: false }).waitFor();
    await page.getByRole("button", { name: "إنشاء الحجز" }).click();
    await toast(page, "تم إنشاء الحجز");
    await page.waitForURL(/\/bookings\/[0-9a-f-]{36}$/);
    detailsPath = new URL(page.url()).pathname;
    await page.getByText("قيد التنفيذ").first().waitFor();
    assert.equal(await page.getByText("بانتظار الرقم").count(), 0);

    await page.goto(`${BASE_URL}/bookings`);
    await page.getByLabel("بحث").fill("ist");
    await page.getByRole("cell", { name: /Istanbul/ }).click();
    await page.waitForURL((url) => url.pathname === detailsPath);
  });

  it("cancels online; the refund voucher shows among the booking's payments", async () => {
    await page.getByRole("button", { name: "إلغاء الحجز" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("سبب الإلغاء").fill("ألغى العميل السفر");
    await dialog
      .getByLabel("المبلغ المسترد للعميل", { exact: false })
      .fill("30");
    await dialog.getByRole("button", { name: "إلغاء الحجز" }).click();
    await toast(page, "تم إلغاء الحجز");
    await page.getByText("ملغى: ألغى العميل السفر", { exact: false }).waitFor();
    assert.equal(
      await page.getByRole("button", { name: "إلغاء الحجز" }).count(),
      0,
    );

    const bookingId = detailsPath.split("/").pop();
    await page.goto(`${BASE_URL}/finance?booking=${bookingId}`);
    await page.getByText("سندات هذا الحجز").waitFor();
    const refund = page.getByRole("row", { name: /استرداد/ });
    await refund.waitFor();
    await refund.getByText("30", { exact: false }).first().waitFor();
  });
});

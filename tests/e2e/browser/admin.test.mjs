import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { BASE_URL, MANAGER, launchBrowser, newPage, screenshot, signIn, toast } from "./harness.mjs";

const NAV = "القائمة الرئيسية";
const CLERK = { name: "سلمى الاستقبال", phone: "0933111222", password: "clerk-pass-1", newPassword: "clerk-pass-2" };
const ACCOUNTANT = { name: "رامي المحاسب", phone: "0933111333", password: "accountant-1", newPassword: "accountant-2" };

async function navItems(page) {
  const nav = page.getByRole("navigation", { name: NAV });
  await nav.waitFor();
  return nav.getByRole("link").allTextContents();
}

async function addStaff(page, { name, phone, password }, roleName) {
  await page.goto(BASE_URL + "/users");
  await page.getByRole("button", { name: "موظف جديد" }).click();
  const dialog = page.getByRole("dialog", { name: "موظف جديد" });
  await dialog.getByLabel("الاسم").fill(name);
  await dialog.getByLabel("رقم الموبايل").fill(phone);
  await dialog.getByLabel("كلمة السر").fill(password);
  await dialog.getByLabel("الدور").selectOption({ label: roleName });
  await dialog.getByRole("button", { name: "حفظ" }).click();
  await toast(page, "تمت إضافة الموظف");
  await page.getByRole("cell", { name }).waitFor();
}

/** First sign-in of staff added by the manager: they must choose their own password before the shell opens. */
async function firstSignIn(page, person, { tryWrongPassword = false } = {}) {
  await signIn(page, person.phone, person.password);
  await page.getByRole("heading", { name: "اختر كلمة سر جديدة" }).waitFor();
  assert.equal(await page.getByRole("navigation", { name: NAV }).count(), 0);
  const change = async (current) => {
    await page.getByLabel("كلمة السر الحالية").fill(current);
    await page.getByLabel("كلمة السر الجديدة", { exact: true }).fill(person.newPassword);
    await page.getByLabel("تأكيد كلمة السر الجديدة").fill(person.newPassword);
    await page.getByRole("button", { name: "حفظ كلمة السر" }).click();
  };
  if (tryWrongPassword) {
    await change("not-my-password");
    const message = page.locator("#cp-current-err");
    await message.waitFor();
    assert.ok(((await message.textContent()) ?? "").length > 0);
  }
  await change(person.password);
}

describe("administration", () => {
  let browser;
  let manager;
  before(async () => {
    browser = await launchBrowser();
    manager = await newPage(browser);
    await signIn(manager, MANAGER.phone, MANAGER.password, "/users");
    await manager.getByRole("navigation", { name: NAV }).waitFor();
  });
  after(async () => browser?.close());

  it("adds staff members with the built-in roles", async () => {
    await addStaff(manager, CLERK, "موظف استقبال");
    await addStaff(manager, ACCOUNTANT, "محاسب");
    const own = manager.getByRole("row", { name: /\(أنت\)/ });
    assert.equal(await own.getByRole("button", { name: "إيقاف" }).count(), 0);
  });

  it("edits a role with a group's all box", async () => {
    await manager.goto(BASE_URL + "/users/roles");
    await manager.getByRole("cell", { name: "موظف استقبال" }).click();
    const dialog = manager.getByRole("dialog", { name: "الدور: موظف استقبال" });
    const all = dialog.getByRole("checkbox", { name: "الكل · المالية" });
    await all.waitFor();
    assert.equal(await all.isChecked(), false);
    await all.check();
    for (const label of ["عرض المالية", "تسجيل سند", "سند عكسي", "الصناديق", "أسعار الصرف", "إقفال الصندوق", "الذمم"]) {
      assert.equal(await dialog.getByRole("checkbox", { name: label }).isChecked(), true, label);
    }
    await screenshot(manager, "role-dialog-light");
    await manager.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
    await screenshot(manager, "role-dialog-dark");
    await manager.evaluate(() => document.documentElement.setAttribute("data-theme", "light"));
    await dialog.getByRole("button", { name: "حفظ" }).click();
    await toast(manager, "تم حفظ الدور");
    await manager.getByRole("row", { name: /موظف استقبال/ }).getByText("23 صلاحية").waitFor();
  });

  it("makes new staff choose a password, then shows each role its own navigation", async () => {
    const clerk = await newPage(browser);
    await firstSignIn(clerk, CLERK, { tryWrongPassword: true });
    assert.deepEqual(await navItems(clerk), ["لوحة التحكم", "المسافرون", "الحجوزات", "الموردون", "المالية"]);
    await clerk.context().close();

    const accountant = await newPage(browser);
    await firstSignIn(accountant, ACCOUNTANT);
    assert.deepEqual(await navItems(accountant), [
      "لوحة التحكم",
      "المسافرون",
      "الحجوزات",
      "الموردون",
      "المالية",
      "التقارير",
    ]);
    await accountant.context().close();
  });

  it("revokes a device after asking", async () => {
    await manager.goto(BASE_URL + "/users/devices");
    const row = manager.getByRole("row", { name: new RegExp(ACCOUNTANT.name) }).first();
    await row.getByRole("button", { name: "إلغاء الجهاز" }).click();
    const dialog = manager.getByRole("dialog", { name: "إلغاء الجهاز" });
    await dialog.getByText(`لن يستطيع ${ACCOUNTANT.name} الدخول`).waitFor();
    await dialog.getByRole("button", { name: "إلغاء الجهاز" }).click();
    await toast(manager, "تم إلغاء الجهاز");
    await row.getByText("ملغى").waitFor();
    await manager.getByText("معرّف هذا الجهاز:").waitFor();
  });

  it("saves office settings and shows the new name", async () => {
    await manager.goto(BASE_URL + "/settings");
    const name = manager.getByLabel("اسم المكتب");
    await assertValue(name);
    await name.fill("مكتب النور للسياحة");
    await manager.getByLabel("العنوان").fill("   ");
    await manager.getByLabel("تذييل الإيصالات").fill("شكراً لزيارتكم");
    await manager.getByRole("button", { name: "حفظ" }).click();
    await toast(manager, "تم حفظ الإعدادات");
    await manager.locator(".user-menu__role", { hasText: "مكتب النور للسياحة" }).waitFor();
  });

  it("lists those actions in the audit log", async () => {
    await manager.goto(BASE_URL + "/users/audit");
    await manager.getByText(`الاسم: ${CLERK.name}`).waitFor();
    await manager.getByText("الدور: موظف استقبال").first().waitFor();
    await manager.getByText(/^الصلاحيات: \d+ عنصر ← \d+ عنصر$/).first().waitFor();
    await manager.getByText(/^تذييل الإيصالات: (— ← )?شكراً لزيارتكم$/).waitFor();
    await manager.getByText("ملغى: لا ← نعم").waitFor();
    await manager.getByRole("combobox", { name: "النوع" }).selectOption({ label: "جهاز" });
    // The previous page stays on screen until the filtered one arrives.
    await manager.getByText(`الاسم: ${CLERK.name}`).waitFor({ state: "detached" });
    await manager.getByText("ملغى: لا ← نعم").waitFor();
    await manager.getByText(/^صفحة 1 من 1 · \d+ عملية$/).waitFor();
  });

  it("signs out", async () => {
    await manager.getByRole("button", { name: "خروج" }).click();
    await manager.getByRole("heading", { name: "تسجيل الدخول" }).waitFor();
  });
});

async function assertValue(locator) {
  for (let i = 0; i < 50 && !(await locator.inputValue()); i++) await new Promise((r) => setTimeout(r, 100));
  assert.ok(await locator.inputValue(), "settings loaded");
}

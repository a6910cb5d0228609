import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { BASE_URL, MANAGER, launchBrowser, newPage, screenshot, signIn } from "./harness.mjs";

const NAV = "القائمة الرئيسية";
const ALL_ITEMS = ["لوحة التحكم", "المسافرون", "الحجوزات", "الموردون", "المالية", "التقارير", "المستخدمون", "الإعدادات"];

describe("sign-in and the shell", () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => browser?.close());

  it("refuses a wrong password with the server's message, then signs in", async () => {
    const page = await newPage(browser);
    await page.goto(BASE_URL + "/");
    await page.getByRole("heading", { name: "تسجيل الدخول" }).waitFor();
    await screenshot(page, "login-light");
    await page.getByLabel("رقم الموبايل").fill(MANAGER.phone);
    await page.getByLabel("كلمة السر").fill("not-the-password");
    await page.getByRole("button", { name: "دخول" }).click();
    const alert = page.locator(".form-error");
    await alert.waitFor();
    const text = (await alert.textContent()) ?? "";
    assert.ok(text.length > 0 && !text.includes("حدث خطأ غير متوقع"), `server message shown: ${text}`);

    await page.getByLabel("كلمة السر").fill(MANAGER.password);
    await page.getByRole("button", { name: "دخول" }).click();
    const nav = page.getByRole("navigation", { name: NAV });
    await nav.waitFor();
    assert.deepEqual(await nav.getByRole("link").allTextContents(), ALL_ITEMS);
    await screenshot(page, "shell-light");
    await page.context().close();
  });

  it("follows a deep link after sign-in and keeps the theme across a reload", async () => {
    const page = await newPage(browser);
    await signIn(page, MANAGER.phone, MANAGER.password, "/bookings/5");
    await page.getByRole("navigation", { name: NAV }).waitFor();
    assert.equal(new URL(page.url()).pathname, "/bookings/5");

    const root = page.locator("html");
    assert.equal(await root.getAttribute("data-theme"), "light");
    await page.getByRole("button", { name: "التبديل إلى الوضع الليلي" }).click();
    assert.equal(await root.getAttribute("data-theme"), "dark");
    await page.reload();
    await page.getByRole("navigation", { name: NAV }).waitFor();
    assert.equal(await root.getAttribute("data-theme"), "dark");
    await page.getByRole("button", { name: "التبديل إلى الوضع النهاري" }).waitFor();
    await screenshot(page, "shell-dark");
    await page.context().close();
  });

  it("loads no feature screen and no SQL engine for the login page", async () => {
    const page = await newPage(browser);
    const scripts = [];
    page.on("request", (request) => scripts.push(new URL(request.url()).pathname));
    await page.goto(BASE_URL + "/login");
    await page.getByRole("heading", { name: "تسجيل الدخول" }).waitFor();
    await page.waitForLoadState("networkidle");
    const lazy = scripts.filter((path) => /sql-wasm|Page-/.test(path));
    assert.deepEqual(lazy, []);
    await page.context().close();
  });

  it("turns Arabic-Indic digits typed into the phone field into ASCII", async () => {
    const page = await newPage(browser, { colorScheme: "dark" });
    await page.goto(BASE_URL + "/login");
    const phone = page.getByLabel("رقم الموبايل");
    await phone.click();
    await page.keyboard.type("٠٩٤٤۱۲۳۴٥٦");
    assert.equal(await phone.inputValue(), "0944123456");
    await screenshot(page, "login-dark");
    await page.context().close();
  });

  it("shows the not-found screen inside the shell and signs out", async () => {
    const page = await newPage(browser);
    await signIn(page, MANAGER.phone, MANAGER.password, "/foo");
    await page.getByText("الصفحة غير موجودة").waitFor();
    await page.getByRole("navigation", { name: NAV }).waitFor();
    await page.getByRole("button", { name: "خروج" }).click();
    await page.getByRole("heading", { name: "تسجيل الدخول" }).waitFor();
    await page.reload();
    await page.getByRole("heading", { name: "تسجيل الدخول" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("tarvo.session")), null);
    await page.context().close();
  });

  it("fits a 1024 × 680 window and turns the navigation into a row below 760 px", async () => {
    const page = await newPage(browser);
    await signIn(page, MANAGER.phone, MANAGER.password, "/users");
    await page.getByRole("navigation", { name: NAV }).waitFor();
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `no horizontal overflow (${overflow}px)`);
    await page.setViewportSize({ width: 700, height: 680 });
    const direction = await page
      .getByRole("navigation", { name: NAV })
      .evaluate((nav) => getComputedStyle(nav).flexDirection);
    assert.equal(direction, "row");
    await page.context().close();
  });
});

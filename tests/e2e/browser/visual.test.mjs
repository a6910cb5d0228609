import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { BASE_URL, MANAGER, apiAs, launchBrowser, newPage, screenshot, signIn } from "./harness.mjs";

// Every screen that exists, at the widest and the narrowest width the shell shows its side menu, in both
// themes: nothing is cut off or hidden behind a sideways scroll, and each view is saved for a look.
const WIDTHS = [1280, 760];
const THEMES = ["light", "dark"];
const NAV = "القائمة الرئيسية";

/** What lies outside the main area or behind a sideways scroll; empty when everything shows. */
function overflowing() {
  const main = document.querySelector(".shell__main");
  const box = main.getBoundingClientRect();
  const found = [];
  if (main.scrollWidth > main.clientWidth + 1) found.push(`main scrolls: ${main.scrollWidth} > ${main.clientWidth}`);
  for (const wrap of main.querySelectorAll(".ui-table-wrap")) {
    if (wrap.scrollWidth > wrap.clientWidth + 1) found.push(`table scrolls: ${wrap.scrollWidth} > ${wrap.clientWidth}`);
  }
  for (const control of main.querySelectorAll("button, a, input, select, textarea")) {
    const rect = control.getBoundingClientRect();
    if (rect.width === 0) continue;
    if (rect.left < box.left - 1 || rect.right > box.right + 1) {
      found.push(`cut: ${control.getAttribute("aria-label") ?? control.textContent.trim()}`);
    }
  }
  return found;
}

describe("every screen at the shell's widths", () => {
  let browser;
  let page;
  let travelerId;
  before(async () => {
    const api = await apiAs(MANAGER.phone, MANAGER.password);
    const traveler = await api("POST", "/travelers", {
      fullName: "نور الهدى Smith",
      fatherName: "خليل",
      motherName: "ليلى",
      mobile: "+4915112345678",
      address: "حلب، شارع النيل",
      birthDate: "1978-07-25",
      passportNo: "N0123456789",
      passportExpiry: "2099-01-01",
      nationality: "SYR",
    });
    travelerId = traveler.id;
    browser = await launchBrowser();
    page = await newPage(browser, { viewport: { width: 1280, height: 800 } });
    await signIn(page, MANAGER.phone, MANAGER.password);
    await page.getByRole("navigation", { name: NAV }).waitFor();
  });
  after(async () => browser?.close());

  const screens = () => [
    ["dashboard", "/", "أهلاً"],
    ["travelers", "/travelers", "نور الهدى Smith"],
    ["traveler-new", "/travelers/new", "الاسم الكامل"],
    ["traveler", `/travelers/${travelerId}`, "البيانات الشخصية"],
    ["staff", "/users", "(أنت)"],
    ["roles", "/users/roles", "مدير المكتب"],
    ["devices", "/users/devices", "معرّف هذا الجهاز:"],
    ["audit", "/users/audit", "الاسم الكامل:"],
    ["settings", "/settings", "بيانات المكتب"],
  ];

  for (const width of WIDTHS) {
    for (const theme of THEMES) {
      it(`shows every screen whole at ${width} px, ${theme}`, async () => {
        await page.setViewportSize({ width, height: 800 });
        await page.evaluate((chosen) => localStorage.setItem("tarvo.theme", chosen), theme);
        for (const [name, path, shown] of screens()) {
          await page.goto(BASE_URL + path);
          await page.getByText(shown).first().waitFor();
          await page.waitForLoadState("networkidle");
          assert.equal(await page.locator("html").getAttribute("data-theme"), theme);
          await screenshot(page, `${name}-${width}-${theme}`);
          assert.deepEqual(await page.evaluate(overflowing), [], `${path} at ${width} px`);
        }
      });
    }
  }

  it("shows the traveller's dates day first and his record's fields by their Arabic labels in the log", async () => {
    await page.goto(BASE_URL + `/travelers/${travelerId}`);
    await page.getByRole("button", { name: "تعديل" }).click();
    assert.equal(await page.getByLabel("تاريخ الميلاد").inputValue(), "25/07/1978");
    await page.goto(BASE_URL + "/users/audit");
    await page.getByText("الاسم الكامل: نور الهدى Smith").first().waitFor();
    await page.getByText("تاريخ الميلاد: 25/07/1978").first().waitFor();
    const log = await page.locator(".ui-table").innerText();
    for (const internal of ["tenantId", "version", "birthDate", "fullName"]) {
      assert.ok(!log.includes(internal), `the log shows ${internal}`);
    }
  });

  it("offers a reload when a screen's code cannot be fetched, in Arabic only", async () => {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(BASE_URL + "/users");
    await page.getByText("(أنت)").waitFor();
    // As when the server is gone or a new build replaced the files.
    await page.route(/\/assets\/AuditPage[^/]*\.js$/, (route) => route.abort("connectionrefused"));
    await page.getByRole("link", { name: "سجل العمليات" }).click();
    const alert = page.getByRole("alert").filter({ hasText: "تعذّر تحميل هذه الشاشة" });
    await alert.waitFor();
    const text = await page.locator("body").innerText();
    assert.ok(!/Unexpected Application Error|Hey developer/.test(text), text);
    assert.equal(await page.getByRole("navigation", { name: NAV }).count(), 1);
    for (const theme of THEMES) {
      await page.evaluate((chosen) => document.documentElement.setAttribute("data-theme", chosen), theme);
      await screenshot(page, `route-error-${theme}`);
    }
    await page.unroute(/\/assets\/AuditPage[^/]*\.js$/);
    await alert.getByRole("button", { name: "إعادة تحميل الصفحة" }).click();
    await page.getByText("الاسم الكامل:").first().waitFor();
  });
});

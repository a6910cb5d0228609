// Shared set-up of the browser tests: Debian's Chromium through playwright-core, the server under test.
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../../../ui/package.json"));
const { chromium } = require("playwright-core");

export const BASE_URL = process.env.E2E_BASE_URL;
export const MANAGER = { phone: process.env.E2E_MANAGER_PHONE, password: process.env.E2E_MANAGER_PASSWORD };
export const ARTIFACTS = process.env.E2E_ARTIFACTS ?? path.join(here, "artifacts");

export async function launchBrowser() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

/** A fresh profile (storage, cookies) at the laptop size the interface is designed for. */
export async function newPage(browser, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 680 }, locale: "ar", ...options });
  const page = await context.newPage();
  page.setDefaultTimeout(10_000);
  return page;
}

export async function signIn(page, phone, password, path = "/") {
  await page.goto(BASE_URL + path);
  await page.getByRole("heading", { name: "تسجيل الدخول" }).waitFor();
  await page.getByLabel("رقم الموبايل").fill(phone);
  await page.getByLabel("كلمة السر").fill(password);
  await page.getByRole("button", { name: "دخول" }).click();
}

/** Waits until a toast with this text shows. */
export async function toast(page, text) {
  await page.locator(".toast", { hasText: text }).first().waitFor();
}

export async function screenshot(page, name) {
  await page.screenshot({ path: path.join(ARTIFACTS, `${name}.png`) });
}

/** Calls the server's API directly as the given user. */
export async function apiAs(phone, password) {
  const login = await fetch(`${BASE_URL}/api/v1/auth/login`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ phone, password, deviceId: crypto.randomUUID(), deviceName: "e2e" }),
  });
  if (!login.ok) throw new Error(`login ${phone}: ${login.status} ${await login.text()}`);
  const { accessToken } = await login.json();
  return async (method, route, body) => {
    const reply = await fetch(`${BASE_URL}/api/v1${route}`, {
      method,
      headers: { authorization: `Bearer ${accessToken}`, "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!reply.ok) throw new Error(`${method} ${route}: ${reply.status} ${await reply.text()}`);
    return reply.status === 204 ? null : reply.json();
  };
}

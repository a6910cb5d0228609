import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { deflateSync } from "node:zlib";
import { BASE_URL, MANAGER, apiAs, launchBrowser, newPage, signIn } from "./harness.mjs";

// In a plain browser the documents page works on the server directly: the file goes through the server's
// signed upload address and the preview comes from its signed download address.

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A plain RGB PNG of the given size: a passport-blue page with a lighter band. */
function passportScan(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++)
      row.set(y > height / 3 && y < height / 2 ? [200, 210, 230] : [31, 78, 121], 1 + x * 3);
    rows.push(row);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

describe("documents in the browser", () => {
  let browser;
  let page;
  let api;
  let travelerId;
  before(async () => {
    api = await apiAs(MANAGER.phone, MANAGER.password);
    travelerId = (
      await api("POST", "/travelers", {
        fullName: "رنا الحلبي",
        fatherName: "محمود",
        motherName: "سعاد",
        mobile: "0944555666",
        address: "حلب",
        birthDate: "1988-03-12",
        passportNo: "N7654321",
        passportExpiry: "2031-02-01",
      })
    ).id;
    browser = await launchBrowser();
    page = await newPage(browser);
    await signIn(page, MANAGER.phone, MANAGER.password, `/travelers/${travelerId}/documents`);
    await page.getByRole("heading", { name: /أوراق رنا الحلبي/ }).waitFor();
  });
  after(async () => browser?.close());

  const passportCard = () =>
    page.locator("article.doc-card", { has: page.getByRole("heading", { name: "صورة الجواز" }) });

  it("uploads a passport scan, shrunk to a JPEG, and previews it from the server", async () => {
    const card = passportCard();
    await card.getByText("فاضي").waitFor();
    await card.locator('input[type="file"]').setInputFiles({
      name: "passport.png",
      mimeType: "image/png",
      buffer: passportScan(2000, 1400),
    });
    await card.getByText("مرفوع").waitFor({ timeout: 20_000 });

    const preview = card.getByRole("img", { name: "صورة الجواز" });
    await preview.waitFor();
    await page.waitForFunction((img) => img.complete && img.naturalWidth > 0, await preview.elementHandle());
    const shown = await preview.evaluate(async (img) => {
      const reply = await fetch(img.src);
      return { type: reply.headers.get("content-type"), width: img.naturalWidth, height: img.naturalHeight };
    });
    assert.deepEqual(shown, { type: "image/jpeg", width: 1600, height: 1120 });
    assert.match(await preview.getAttribute("src"), /\/api\/v1\/documents\/[0-9a-f-]+\/file\?/);

    const [stored] = await api("GET", `/documents?travelerId=${travelerId}`);
    assert.equal(stored.uploadStatus, "uploaded");
    assert.equal(stored.mime, "image/jpeg");
  });

  it("sets the expiry date of the uploaded scan", async () => {
    const card = passportCard();
    await card.getByLabel("تاريخ الانتهاء").fill("01/02/2031");
    await page.locator(".toast", { hasText: "تم حفظ تاريخ الانتهاء" }).first().waitFor();
    const [stored] = await api("GET", `/documents?travelerId=${travelerId}`);
    assert.equal(stored.expiryDate, "2031-02-01");

    await page.reload();
    await passportCard().getByText("مرفوع").waitFor();
    assert.equal(await passportCard().getByLabel("تاريخ الانتهاء").inputValue(), "01/02/2031");
  });
});

import { it } from "vitest";
import {
  TENANT,
  openLocalRepository,
} from "../../ui/features/suppliers/testing";
import { median, report } from "../report";

const SUPPLIERS = 5_000;
const WORDS = [
  "الأمل",
  "الشام",
  "النور",
  "السلام",
  "الفردوس",
  "الياسمين",
  "قاسيون",
  "بردى",
  "الريان",
  "الواحة",
];
const KINDS = ["شركة طيران", "فندق", "وكالة", "مكتب", "سفريات"];
const CONTACTS = ["سامر خليل", "ليلى حداد", "عمر السيد", "ريم الحسن"];
const COUNTRIES = ["سوريا", "لبنان", "تركيا", "الأردن", "الإمارات"];
const QUERIES = [
  "امل",
  "فندق الشام",
  "3445",
  "011-20",
  "ليلى",
  "تركيا",
  "ي",
  "غير موجود",
  "طيران النور",
  "حداد لبنان",
];

it("searches 5,000 suppliers", async () => {
  const { raw, repository } = await openLocalRepository();
  const rows = Array.from({ length: SUPPLIERS }, (_, n) => {
    const id = `30000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
    const name = `${KINDS[n % KINDS.length]} ${WORDS[(n * 7) % WORDS.length]} ${n}`;
    const phone = `011-${String(2000000 + n)}`;
    return `('${id}', '${TENANT}', '${name}', 'hotel', '${CONTACTS[n % 4]}', '${phone}', '${COUNTRIES[n % 5]}', ${n % 10 ? 1 : 0}, '2026-01-01T00:00:00.000Z')`;
  });
  // Seeding goes around the repository; the capture triggers are off while it runs.
  await raw.execute("UPDATE _sync_state SET applying = 1");
  await raw.execute(
    `INSERT INTO suppliers (id, tenant_id, name, type, contact_name, phone, country, is_active, updated_at)
     VALUES ${rows.join(", ")}`,
  );
  await raw.execute("UPDATE _sync_state SET applying = 0");

  const times: number[] = [];
  for (let round = 0; round < 20; round++) {
    for (const q of QUERIES) {
      const started = performance.now();
      await repository.list({ q }, 1, 50);
      times.push(performance.now() - started);
    }
  }
  report(
    `local supplier search over ${SUPPLIERS} suppliers, median: ${median(times).toFixed(1)} ms (target ≤ 10 ms)`,
  );
});

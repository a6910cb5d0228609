import { it } from "vitest";
import { OPEN_STATUSES } from "../../ui/shared/bookings";
import {
  TENANT,
  openLocalBookings,
  travelers,
  types,
} from "../../ui/features/bookings/testing";
import type { BookingFilter } from "../../ui/features/bookings/types";
import { median, report } from "../report";

const BOOKINGS = 50_000;
const CHUNK = 5_000;
const STATUSES = [...OPEN_STATUSES, "done", "done", "cancelled"];
const PLACES = [
  "Istanbul",
  "Dubai",
  "جدة",
  "القاهرة",
  "بيروت",
  "Kuala Lumpur",
  "الدوحة",
  "Antalya",
];
const TYPE_IDS = Object.values(types);
const TRAVELER_IDS = Object.values(travelers);

// The filters the list screen combines: stage, traveller and search text.
const FILTERS: BookingFilter[] = [
  { status: "open" },
  {},
  { status: "done" },
  { status: "open", q: "ist" },
  { status: "open", q: "pnr-12" },
  { q: "جدة" },
  { status: "open", travelerId: TRAVELER_IDS[1] },
  { travelerId: TRAVELER_IDS[2], q: "dubai" },
  { status: "open", q: "غير موجود" },
  { q: "B-2026-004" },
];

function row(n: number): string {
  const id = `60000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
  const travelerIds = JSON.stringify([
    TRAVELER_IDS[n % 3],
    ...(n % 5 === 0 ? [TRAVELER_IDS[(n + 1) % 3]] : []),
  ]);
  const details = JSON.stringify({
    origin: "دمشق",
    destination: PLACES[n % PLACES.length],
    reference: `PNR-${n}`,
  });
  const number =
    n % 10 === 0 ? "NULL" : `'B-2026-${String(n).padStart(6, "0")}'`;
  const created = new Date(Date.UTC(2025, 0, 1) + n * 60_000).toISOString();
  return `('${id}', '${TENANT}', ${number}, '${TYPE_IDS[n % 3]}', '${travelerIds}', '2026-03-01', '${details}', 100, 'USD', 80, 'USD', '${STATUSES[n % STATUSES.length]}', '${created}', '${created}')`;
}

it("lists 50,000 bookings with filters", async () => {
  const { raw, repository } = await openLocalBookings();
  // Seeding goes around the repository; the capture triggers are off while it runs.
  await raw.execute("UPDATE _sync_state SET applying = 1");
  for (let start = 0; start < BOOKINGS; start += CHUNK) {
    const rows = Array.from({ length: CHUNK }, (_, k) => row(start + k));
    await raw.execute(
      `INSERT INTO bookings (id, tenant_id, number, service_type_id, traveler_ids, travel_date, details,
       sale_amount, sale_currency, cost_amount, cost_currency, status, created_at, updated_at)
       VALUES ${rows.join(", ")}`,
    );
  }
  await raw.execute("UPDATE _sync_state SET applying = 0");

  const times: number[] = [];
  const cpu: number[] = [];
  for (let round = 0; round < 5; round++) {
    for (const filter of FILTERS) {
      const started = performance.now();
      const used = process.cpuUsage();
      await repository.list(filter, 1, 50);
      const spent = process.cpuUsage(used);
      times.push(performance.now() - started);
      cpu.push((spent.user + spent.system) / 1000);
    }
  }
  report(
    `local bookings list with filters over ${BOOKINGS} bookings, first page, median: ${median(times).toFixed(1)} ms (target ≤ 50 ms)`,
  );
  // sql.js runs on this thread: its processor time is the wall time the list would take on an idle machine.
  report(
    `  processor time of the same calls, median: ${median(cpu).toFixed(1)} ms`,
  );
  // A local write moves the stamp: the next list rebuilds the office's search index first.
  const rebuilds: number[] = [];
  const rebuildCpu: number[] = [];
  for (let round = 0; round < 5; round++) {
    const booking = (await repository.list({ status: "processing" }, 1, 1))
      .items[0];
    await repository.update(booking.id, { saleAmount: booking.saleAmount + 1 });
    const started = performance.now();
    const used = process.cpuUsage();
    await repository.list({ status: "open" }, 1, 50);
    const spent = process.cpuUsage(used);
    rebuilds.push(performance.now() - started);
    rebuildCpu.push((spent.user + spent.system) / 1000);
  }
  report(
    `  first page after a local write (index rebuilt), median: ${median(rebuilds).toFixed(1)} ms, processor ${median(rebuildCpu).toFixed(1)} ms`,
  );
  for (const filter of FILTERS) {
    const started = performance.now();
    const page = await repository.list(filter, 1, 50);
    report(
      `  ${JSON.stringify(filter)}: ${(performance.now() - started).toFixed(1)} ms, ${page.total} found`,
    );
  }
});

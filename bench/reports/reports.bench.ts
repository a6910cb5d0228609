import { it } from "vitest";
import { openMigratedDb } from "../../ui/core/testing/sqljs";
import { localReads } from "../../ui/features/reports/localReads";
import { createLocalReports } from "../../ui/features/reports/localReports";
import { TENANT, seedReportData } from "../../ui/features/reports/testing";
import { BOOKINGS, TODAY, VOUCHERS, id, officeData } from "./office";
import { median, report } from "../report";

const ROUNDS = 3;

it(`computes every report over ${BOOKINGS} bookings and ${VOUCHERS} vouchers`, async () => {
  const { raw, db } = await openMigratedDb();
  // Seeding goes around the repositories; the capture triggers are off while it runs.
  await raw.execute("UPDATE _sync_state SET applying = 1");
  await seedReportData(raw, officeData());
  await raw.execute("UPDATE _sync_state SET applying = 0");
  const reports = createLocalReports({
    db: async () => db,
    tenantId: () => TENANT,
    today: () => TODAY,
    user: () => ({ id: id(6, 0), name: "مدير" }),
    can: () => true,
  });
  const reads = localReads(db, TENANT);
  const timed = async (run: () => Promise<unknown>) => {
    const times: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      const started = performance.now();
      await run();
      times.push(performance.now() - started);
    }
    return median(times).toFixed(0);
  };
  const runs: [string, () => Promise<unknown>][] = [
    ["dashboard", () => reports.dashboard()],
    ["profit (one month)", () => reports.profit({ groupBy: "service" })],
    [
      "profit (whole year)",
      () =>
        reports.profit({
          from: "2026-01-01",
          to: "2026-12-31",
          groupBy: "month",
        }),
    ],
    ["cash movement (one month)", () => reports.cashMovement({})],
    ["receivables", () => reports.receivables()],
    ["payables", () => reports.payables()],
    ["profit and loss (one month)", () => reports.pnl()],
  ];
  for (const [name, run] of runs) {
    report(
      `report ${name} over ${BOOKINGS} bookings and ${VOUCHERS} vouchers, reads included, median: ${await timed(run)} ms (target ≤ 500 ms)`,
    );
  }
  // For comparison, every row read whole, as the reports did before they read sums and folded vouchers. Last,
  // so that the garbage these reads leave is not collected while a report is timed.
  report(
    `reading all ${VOUCHERS} vouchers from the local database, median: ${await timed(() => reads.vouchers())} ms`,
  );
  report(
    `reading all ${BOOKINGS} bookings from the local database, median: ${await timed(() => reads.bookings())} ms`,
  );
});

// Dashboard and receivables over a large office, TypeScript on Node. The data set is generated from a seed with
// the same steps as tools/bench.cpp of the C++ rules, so both print the same receivables total.
import type { DatedRate } from "../../ui/shared/finance";
import {
  addDays,
  dashboard,
  receivables,
  type ReportBooking,
  type ReportVoucher,
} from "../../ui/shared/reports";
import { BOOKING_STATUSES } from "../../ui/shared/bookings/workflow";
import { rng } from "../../tests/vectors/lib/random";

const BOOKINGS = 50_000;
const VOUCHERS = 200_000;
const RUNS = 5;
const TODAY = "2026-12-31";

const CURRENCIES = ["USD", "USD", "EUR", "SYP", "TRY"];

function office() {
  const r = rng(42);
  const below = (n: number) => Math.floor(r() * n);
  const day = (n: number) => addDays("2026-01-01", n);
  const rates: DatedRate[] = [];
  for (let d = 0; d < 365; d += 7) {
    rates.push({
      currency: "EUR",
      date: day(d),
      rateToBase: 0.85 + below(1000) / 10000,
    });
    rates.push({
      currency: "SYP",
      date: day(d),
      rateToBase: 11000 + below(3000),
    });
    rates.push({
      currency: "TRY",
      date: day(d),
      rateToBase: 30 + below(500) / 100,
    });
  }
  const bookings: ReportBooking[] = [];
  for (let i = 0; i < BOOKINGS; i++) {
    const saleCurrency = CURRENCIES[below(5)];
    const created = day(below(365));
    bookings.push({
      id: `b${i}`,
      number: `B${i}`,
      serviceTypeId: `st${i % 5}`,
      supplierId: i % 17 === 0 ? null : `s${i % 300}`,
      travelerIds: [`t${i % 20000}`],
      travelDate: day(below(365)),
      saleAmount: 100 + below(500000) / 100,
      saleCurrency,
      costAmount: i % 11 === 0 ? null : 50 + below(300000) / 100,
      costCurrency: i % 3 === 0 ? null : CURRENCIES[below(5)],
      status: BOOKING_STATUSES[below(6)],
      createdBy: `u${i % 10}`,
      createdAt: `${created}T10:00:00.000Z`,
    });
  }
  const vouchers: ReportVoucher[] = [];
  for (let i = 0; i < VOUCHERS; i++) {
    const booking = bookings[below(BOOKINGS)];
    const kind = below(10);
    const currency = CURRENCIES[below(5)];
    const toSupplier = kind >= 6 && kind < 8;
    vouchers.push({
      id: `v${i}`,
      type:
        kind < 6
          ? "in"
          : toSupplier
            ? "out"
            : kind === 8
              ? "expense"
              : "transfer",
      direction: kind < 6 ? "in" : "out",
      amount: 1 + below(100000) / 100,
      currency,
      rateToBase:
        currency === "USD"
          ? 1
          : currency === "EUR"
            ? 0.9
            : currency === "SYP"
              ? 12000
              : 32,
      cashboxId: `c${below(8)}`,
      bookingId: kind === 8 ? null : booking.id,
      partyType:
        kind < 6
          ? "traveler"
          : toSupplier
            ? "supplier"
            : kind === 8
              ? "expense"
              : "cashbox",
      partyId:
        kind < 6
          ? booking.travelerIds[0]
          : toSupplier
            ? booking.supplierId
            : null,
      partyName: kind === 8 ? "مصاريف" : null,
      note: null,
      date: day(below(365)),
      number: `2026-${String(i + 1).padStart(6, "0")}`,
      localNumber: null,
      reversesId: null,
      reversedBy: null,
      createdAt: `${day(below(365))}T00:00:00.000Z`,
    });
  }
  const cashboxes = Array.from({ length: 8 }, (_, i) => ({
    id: `c${i}`,
    name: `صندوق ${i}`,
    currency: CURRENCIES[i % 5],
    isActive: i !== 7,
  }));
  const travelers = Array.from({ length: 20000 }, (_, i) => ({
    id: `t${i}`,
    fullName: `مسافر ${i}`,
    mobile: null,
    passportNo: `N${i}`,
    passportExpiry: day(below(900)),
  }));
  return { rates, bookings, vouchers, cashboxes, travelers };
}

function median(times: number[]): number {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Median wall time and median processor time of the process (the latter is steadier on a busy machine).
function time(run: () => unknown): {
  ms: number;
  cpuMs: number;
  result: unknown;
} {
  let result: unknown;
  const wall: number[] = [];
  const cpu: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const startCpu = process.cpuUsage();
    const start = performance.now();
    result = run();
    wall.push(performance.now() - start);
    const used = process.cpuUsage(startCpu);
    cpu.push((used.user + used.system) / 1000);
  }
  return { ms: median(wall), cpuMs: median(cpu), result };
}

const o = office();
const owed = time(() => receivables({ ...o, asOf: TODAY, travelers: null }));
const board = time(() =>
  dashboard({
    today: TODAY,
    bookings: o.bookings,
    travelers: o.travelers,
    documents: [],
    finance: {
      cashboxes: o.cashboxes,
      vouchers: o.vouchers,
      rates: o.rates,
      receivables: true,
    },
  }),
);
const total = (owed.result as { totalBase: number }).totalBase;
console.log(`ts_dashboard_ms ${board.ms.toFixed(1)}`);
console.log(`ts_dashboard_cpu_ms ${board.cpuMs.toFixed(1)}`);
console.log(`ts_receivables_ms ${owed.ms.toFixed(1)}`);
console.log(`ts_receivables_cpu_ms ${owed.cpuMs.toFixed(1)}`);
console.log(`ts_receivables_total ${total}`);

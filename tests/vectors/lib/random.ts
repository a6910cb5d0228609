import permissionTable from "../../../ui/shared/data/permissions.json";
import { BOOKING_STATUSES } from "../../../ui/shared/bookings/workflow";

// Seeded random inputs for the shared rules: the generator writes some once as vector files, the differential
// fuzz target draws many more and compares the two languages case by case.

export interface Call {
  function: string;
  args: unknown[];
}

export type Rng = () => number;

// mulberry32: small, fast and the same on every platform.
export function rng(seed: number): Rng {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const int = (r: Rng, lo: number, hi: number) =>
  lo + Math.floor(r() * (hi - lo + 1));
const pick = <T>(r: Rng, items: readonly T[]): T =>
  items[Math.floor(r() * items.length)];
const maybe = <T>(r: Rng, p: number, value: () => T): T | null =>
  r() < p ? value() : null;

const CODES = ["USD", "EUR", "SYP", "TRY", "KWD", "JPY", "IQD", "GBP"];
const RATED = ["USD", "EUR", "SYP", "TRY"];
const NAMES = [
  "أحمد",
  "احمد",
  "إيمان",
  "ايمان",
  "زبون 2",
  "زبون 10",
  "Ahmad",
  "ahmad",
  "سفارة",
  "مكتب الشام",
  "",
  "  ",
];

function decimal(r: Rng): number {
  switch (int(r, 0, 5)) {
    case 0:
      return int(r, -1000000, 1000000) / 1000; // three decimals
    case 1:
      return (int(r, -100000, 100000) + 0.5) / 100; // a half in the third place
    case 2:
      return (int(r, -2000, 2000) + 0.5) / 10 ** int(r, 0, 4);
    case 3:
      return (r() - 0.5) * 10 ** int(r, -6, 12);
    case 4:
      return int(r, 1, 99999) / int(r, 1, 9999);
    default:
      return int(r, -5000000, 5000000);
  }
}

function date(r: Rng): string {
  const month = int(r, 7, 12);
  const day = int(r, 1, month === 9 || month === 11 ? 30 : 31);
  return `2026-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

function rateFor(r: Rng, code: string): number {
  switch (code) {
    case "USD":
      return 1;
    case "EUR":
      return int(r, 8500, 9500) / 10000;
    case "SYP":
      return int(r, 11000, 14000);
    case "TRY":
      return int(r, 3000, 3500) / 100;
    default:
      return int(r, 1, 5000) / 100;
  }
}

function rates(r: Rng) {
  const count = int(r, 0, 8);
  return Array.from({ length: count }, () => {
    const currency = pick(r, ["EUR", "SYP", "SYP", "TRY"]);
    return { currency, date: date(r), rateToBase: rateFor(r, currency) };
  });
}

// A random office: bookings, vouchers, cashboxes, travellers and documents with ids that refer to each other.
function office(r: Rng, maxTravelers = 5) {
  const bookingCount = int(r, 0, 14);
  const travelers = Array.from(
    { length: int(r, maxTravelers > 5 ? maxTravelers / 2 : 0, maxTravelers) },
    (_, i) => ({
      id: `t${i}`,
      fullName: pick(r, NAMES),
      mobile: maybe(r, 0.7, () => `+9639${int(r, 10000000, 99999999)}`),
      passportNo: maybe(r, 0.8, () => `N${int(r, 1000000, 9999999)}`),
      passportExpiry: maybe(
        r,
        0.8,
        () => `${int(r, 2026, 2027)}-${date(r).slice(5)}`,
      ),
    }),
  );
  const cashboxes = Array.from({ length: int(r, 1, 4) }, (_, i) => ({
    id: `c${i}`,
    name: pick(r, ["صندوق الدولار", "البنك", "صندوق قديم", "Cash"]),
    currency: pick(r, RATED),
    isActive: r() < 0.8,
  }));
  const travelerId = () =>
    r() < 0.85 ? `t${int(r, 0, maxTravelers)}` : `t-gone`;
  const bookings = Array.from({ length: bookingCount }, (_, i) => {
    const saleCurrency = pick(r, RATED);
    const createdAt = `${date(r)}T${String(int(r, 0, 23)).padStart(2, "0")}:00:00.000Z`;
    return {
      id: `b${i}`,
      number: maybe(r, 0.9, () => `B${int(r, 1, 30)}`),
      serviceTypeId: pick(r, ["st0", "st1", "st-x"]),
      supplierId: maybe(r, 0.8, () => `s${int(r, 0, 2)}`),
      travelerIds: Array.from({ length: int(r, 0, 2) }, travelerId),
      travelDate: date(r),
      saleAmount: int(r, 0, 3000000) / pick(r, [1, 10, 100]),
      saleCurrency,
      costAmount: maybe(r, 0.8, () => int(r, 0, 2000000) / pick(r, [1, 100])),
      costCurrency: maybe(r, 0.7, () => pick(r, RATED)),
      status: pick(r, BOOKING_STATUSES),
      createdBy: maybe(r, 0.9, () => pick(r, ["u0", "u1", "u-gone"])),
      createdAt,
    };
  });
  const vouchers = Array.from({ length: int(r, 0, 30) }, (_, i) => {
    const box = pick(r, cashboxes);
    const type = pick(r, [
      "in",
      "out",
      "expense",
      "refund",
      "transfer",
      "in",
      "out",
    ]);
    const partyType =
      type === "transfer"
        ? "cashbox"
        : type === "expense"
          ? "expense"
          : type === "out"
            ? "supplier"
            : pick(r, ["traveler", "supplier"]);
    const direction =
      type === "transfer"
        ? pick(r, ["in", "out"])
        : type === "in"
          ? "in"
          : type === "refund"
            ? partyType === "supplier"
              ? "in"
              : "out"
            : "out";
    const partyId =
      partyType === "traveler"
        ? maybe(r, 0.8, travelerId)
        : partyType === "supplier"
          ? maybe(r, 0.9, () => `s${int(r, 0, 2)}`)
          : partyType === "cashbox"
            ? pick(r, cashboxes).id
            : null;
    return {
      id: `v${i}`,
      type,
      direction,
      amount: int(r, 1, 2000000) / pick(r, [1, 100]),
      currency: box.currency,
      rateToBase: box.currency === "USD" ? 1 : rateFor(r, box.currency),
      cashboxId: box.id,
      bookingId:
        type === "expense"
          ? null
          : maybe(r, 0.8, () => `b${int(r, 0, bookingCount + 1)}`),
      partyType,
      partyId,
      partyName: maybe(r, 0.5, () => pick(r, NAMES)),
      note: maybe(r, 0.3, () => pick(r, ["", "دفعة أولى", "مرتجع"])),
      date: date(r),
      number: maybe(r, 0.7, () => `2026-${String(i + 1).padStart(5, "0")}`),
      localNumber: maybe(r, 0.3, () => `D1-${String(i + 1).padStart(4, "0")}`),
      reversesId: null as string | null,
      reversedBy: null as string | null,
      createdAt: `${date(r)}T00:00:${String(int(r, 0, 59)).padStart(2, "0")}.000Z`,
    };
  });
  // Some reversal pairs.
  for (let i = 0; i + 1 < vouchers.length; i += 2) {
    if (r() < 0.15) {
      vouchers[i].reversedBy = vouchers[i + 1].id;
      vouchers[i + 1].reversesId = vouchers[i].id;
    }
  }
  const documents = Array.from({ length: int(r, 0, maxTravelers) }, () => ({
    travelerId: travelerId(),
    typeKey: pick(r, ["visa", "visa", "passport"]),
    expiryDate: maybe(r, 0.9, () => date(r)),
  }));
  return {
    bookings,
    vouchers,
    cashboxes,
    travelers,
    documents,
    rates: rates(r),
  };
}

function balanceBookings(
  bookings: ReturnType<typeof office>["bookings"],
  r: Rng,
) {
  return bookings.map((b) => ({
    id: b.id,
    saleCurrency: b.saleCurrency,
    saleAmount: r() < 0.1 ? null : b.saleAmount,
    costCurrency: b.costCurrency ?? b.saleCurrency,
    costAmount: b.costAmount,
    supplierId: b.supplierId,
    travelerIds: b.travelerIds,
    status: b.status,
    date: maybe(r, 0.9, () => b.travelDate),
  }));
}

const SERVICE_NAMES = { st0: "تذكرة طيران", st1: "معاملة فيزا" };
const USER_NAMES = { u0: "ليلى", u1: "خالد" };
const SUPPLIER_NAMES = { s0: "سفارة", s1: "أجنحة الشام" };

const PERMISSION_KEYS = permissionTable.groups.flatMap((g) =>
  g.permissions.map((p) => p.key),
);
const PERMISSION_ENTRIES = [
  ...PERMISSION_KEYS,
  ...new Set(PERMISSION_KEYS.map((k) => `${k.slice(0, k.lastIndexOf("."))}.*`)),
  ...new Set(PERMISSION_KEYS.map((k) => `${k.split(".")[0]}.*`)),
  "*",
  "nope.key",
  "finance",
  "",
];

const generators: Record<string, (r: Rng) => unknown[]> = {
  expandPermissions: (r) => [
    Array.from({ length: int(r, 0, 6) }, () => pick(r, PERMISSION_ENTRIES)),
  ],
  roundMoney: (r) => [decimal(r), pick(r, CODES)],
  roundRate: (r) => [int(r, 1, 1000000) / int(r, 1, 100000000)],
  rateOn: (r) => [rates(r), pick(r, RATED), date(r)],
  amountIn: (r) => {
    const currency = pick(r, RATED);
    const voucher = {
      amount: decimal(r),
      currency,
      rateToBase: rateFor(r, currency),
      date: date(r),
    };
    return [voucher, pick(r, RATED), rates(r)];
  },
  transferRates: (r) => {
    const from = pick(r, RATED);
    return [
      int(r, 1, 10000000) / 100,
      from,
      maybe(r, 0.6, () => rateFor(r, from)),
      int(r, 1, 10000000) / 100,
      pick(r, RATED),
    ];
  },
  formatAmount: (r) => [decimal(r), pick(r, [...CODES, "XYZ"])],
  customerBalances: (r) => {
    const o = office(r);
    return [balanceBookings(o.bookings, r), o.vouchers, o.rates];
  },
  supplierBalances: (r) => {
    const o = office(r);
    return [balanceBookings(o.bookings, r), o.vouchers, o.rates];
  },
  supplierStatement: (r) => {
    const o = office(r);
    return [
      `s${int(r, 0, 2)}`,
      balanceBookings(o.bookings, r),
      o.vouchers,
      o.rates,
    ];
  },
  profitReport: (r) => {
    const o = office(r);
    const from = date(r);
    return [
      {
        ...o,
        serviceNames: SERVICE_NAMES,
        userNames: USER_NAMES,
        from: r() < 0.8 ? "2026-07-01" : from,
        to: "2026-12-31",
        groupBy: pick(r, ["month", "service", "user"]),
      },
    ];
  },
  cashMovement: (r) => {
    const o = office(r);
    const from = date(r);
    const to = date(r);
    return [
      {
        ...o,
        from: from < to ? from : to,
        to: from < to ? to : from,
        cashboxId: maybe(r, 0.2, () => `c${int(r, 0, 4)}`),
      },
    ];
  },
  receivables: (r) => {
    const o = office(r);
    const travelers = Object.fromEntries(o.travelers.map((t) => [t.id, t]));
    return [{ ...o, asOf: date(r), travelers: r() < 0.8 ? travelers : null }];
  },
  payables: (r) => {
    const o = office(r);
    return [{ ...o, asOf: date(r), supplierNames: SUPPLIER_NAMES }];
  },
  profitAndLoss: (r) => {
    const o = office(r);
    return [
      {
        ...o,
        serviceNames: SERVICE_NAMES,
        userNames: USER_NAMES,
        month: date(r).slice(0, 7),
      },
    ];
  },
  dashboard: (r) => {
    // Up to 80 travellers, so that the attention list often exceeds its limit.
    const o = office(r, 80);
    const finance = {
      cashboxes: o.cashboxes,
      vouchers: o.vouchers,
      rates: o.rates,
      receivables: r() < 0.8,
    };
    return [
      {
        today: date(r),
        bookings: o.bookings,
        travelers: o.travelers,
        documents: r() < 0.9 ? o.documents : null,
        finance: r() < 0.8 ? finance : null,
      },
    ];
  },
  addMonths: (r) => [
    `${int(r, 2020, 2030)}-${date(r).slice(5)}`,
    int(r, -30, 30),
  ],
  daysBetween: (r) => [
    `${int(r, 2020, 2030)}-${date(r).slice(5)}`,
    `${int(r, 2020, 2030)}-${date(r).slice(5)}`,
  ],
  periodOrMonth: (r) => [
    date(r),
    maybe(r, 0.5, () => date(r)),
    maybe(r, 0.5, () => date(r)),
  ],
};

// `count` cases of every function (of those the registries hold), from one seed.
export function randomCases(
  seed: number,
  count: number,
  only?: (name: string) => boolean,
): Call[] {
  const calls: Call[] = [];
  for (const [name, generate] of Object.entries(generators)) {
    if (only && !only(name)) continue;
    const r = rng(seed ^ hash(name));
    for (let i = 0; i < count; i++)
      calls.push({ function: name, args: generate(r) });
  }
  return calls;
}

function hash(text: string): number {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++)
    h = Math.imul(h ^ text.charCodeAt(i), 16777619);
  return h >>> 0;
}

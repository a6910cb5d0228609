// Writes the generated vector files: the reference samples of the balance and report rules, and randomised
// cases from a fixed seed. Expectations come from the TypeScript rules; the vitest suites check the figures of
// the samples, and tests/vectors/run holds the C++ rules to the same answers.
//   tests/vectors/generate    (rewrites tests/vectors/sample-*.json and random-*.json)
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { balancesSample } from "../../../ui/shared/finance/balances-sample";
import { reportsSample } from "../../../ui/shared/reports/sample";
import { randomCases, type Call } from "./random";
import { asJson, toJsonText, type ModuleVectors } from "./runner";

const RANDOM_SEED = 20261001;
const RANDOM_CASES_PER_FUNCTION = 30;

function sampleCalls(): Call[] {
  const b = balancesSample();
  const s = reportsSample();
  const travelers = Object.fromEntries(s.travelers.map((t) => [t.id, t]));
  const october = { from: "2026-10-01", to: "2026-10-31" };
  const finance = {
    cashboxes: s.cashboxes,
    vouchers: s.vouchers,
    rates: s.rates,
    receivables: true,
  };
  const dashboardInput = {
    today: "2026-10-01",
    bookings: s.bookings,
    travelers: s.travelers,
    documents: s.documents,
  };
  return [
    { function: "paidByCustomer", args: [b.vouchers, "B", "SYP", b.rates] },
    { function: "paidToSupplier", args: [b.vouchers, "B", "USD", b.rates] },
    { function: "customerBalances", args: [b.bookings, b.vouchers, b.rates] },
    { function: "supplierBalances", args: [b.bookings, b.vouchers, b.rates] },
    {
      function: "supplierStatement",
      args: ["S", b.bookings, b.vouchers, b.rates],
    },
    { function: "reportsSample", args: [] },
    ...(["month", "service", "user"] as const).map((groupBy) => ({
      function: "profitReport",
      args: [{ ...s, ...october, groupBy }],
    })),
    { function: "cashMovement", args: [{ ...s, ...october }] },
    { function: "cashMovement", args: [{ ...s, ...october, cashboxId: "c4" }] },
    {
      function: "receivables",
      args: [{ ...s, asOf: "2026-10-10", travelers }],
    },
    {
      function: "receivables",
      args: [{ ...s, asOf: "2026-09-01", travelers: null }],
    },
    { function: "payables", args: [{ ...s, asOf: "2026-10-10" }] },
    { function: "profitAndLoss", args: [{ ...s, month: "2026-10" }] },
    { function: "dashboard", args: [{ ...dashboardInput, finance }] },
    {
      function: "dashboard",
      args: [
        { ...dashboardInput, finance: { ...finance, receivables: false } },
      ],
    },
    {
      function: "dashboard",
      args: [{ ...dashboardInput, documents: null, finance: null }],
    },
    { function: "withoutTransfers", args: [s.vouchers] },
  ];
}

// Groups calls into one vector file per function, with the TypeScript answers as expectations.
export function writeVectorFiles(
  dir: string,
  prefix: string,
  calls: Call[],
  modules: ModuleVectors[],
): void {
  const registry = Object.assign(
    {},
    ...modules.map((m) => m.functions),
  ) as Record<string, (...a: unknown[]) => unknown>;
  const files = new Map<string, { args: unknown[]; expect?: unknown }[]>();
  for (const call of calls) {
    const fn = registry[call.function];
    if (!fn) throw new Error(`no function ${call.function}`);
    const cases = files.get(call.function) ?? [];
    cases.push({
      args: call.args,
      expect: asJson(fn(...structuredClone(call.args))),
    });
    files.set(call.function, cases);
  }
  for (const [name, cases] of files) {
    // One case per line keeps the files small and their diffs readable.
    const lines = cases.map((c) => toJsonText(c)).join(",\n");
    const head = `{"function": ${JSON.stringify(name)}, "cases": [`;
    writeFileSync(
      join(dir, `${prefix}${name}.json`),
      `${head}\n${lines}\n]}\n`,
    );
  }
}

export function main(modules: ModuleVectors[]): void {
  const dir = process.argv[2];
  writeVectorFiles(dir, "sample-", sampleCalls(), modules);
  writeVectorFiles(
    dir,
    "random-",
    randomCases(RANDOM_SEED, RANDOM_CASES_PER_FUNCTION),
    modules,
  );
}

// Writes tests/vectors/forms-random-*.json: seeded random inputs for the rule sets and text functions of the
// forms, with the TypeScript answers as expectations; tests/vectors/run then holds the C++ rules to them.
// The inputs mix white space of every kind, Arabic marks, case-mapping oddities and near-valid values.
//   cd ui && npx rolldown shared/validation/random-forms.ts --file /tmp/random-forms.mjs --platform node \
//     && node /tmp/random-forms.mjs ../tests/vectors
import { writeFileSync } from "node:fs";
import * as audit from "../audit/vectors";
import * as auth from "../auth/vectors";
import * as bookings from "../bookings/vectors";
import * as documents from "../documents/vectors";
import * as suppliers from "../suppliers/vectors";
import * as travelers from "../travelers/vectors";
import { firstErrors } from ".";

const SEED = 20261216;
const CASES = 40;
const TODAY = "2026-06-15";

let state = SEED;
// mulberry32
function random(): number {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)];
const digits = (n: number) => Array.from({ length: n }, () => String(Math.floor(random() * 10))).join("");

const ATOMS = [
  ...["", " ", "  ", "\t", "\u00a0", "\u3000", "\ufeff", "\u200b", "\n"],
  ...["a", "Z", "ß", "ſ", "ı", "\u212a", "İ", "é", "É", "Σ", "ΑΣ ", "😀", "0", "9", "٣"],
  ...["+", "-", "/", ".", "..", "@", "_", "'", "<"],
  ...["محمد", "أحمد", "إ", "آ", "ٱ", "ة", "ى", "ـ", "َ", "ء", "ؤ", "ئ"],
  ...["09", "963", "+963", "+9639", "12345678", "2026-06-15", "SYR", "syr", "N0123", "a@b.co"],
];
const text = (atoms = 6) => Array.from({ length: Math.floor(random() * atoms) }, () => pick(ATOMS)).join("");
const date = () =>
  pick([
    "2026-06-15",
    "2026-06-14",
    "2026-06-16",
    "1905-06-15",
    "1906-06-15",
    "2024-02-29",
    "2023-02-29",
    " 2030-01-01 ",
    "2030-1-01",
    "",
    null,
    5,
  ]);
const uuid = () =>
  pick(["0f8fad5b-d9cb-469f-a165-70867728950e", "7c9e6679-7425-40de-944b-e07fc1f90ae7", "x", text(2)]);
const mobile = () =>
  pick([
    "09" + digits(8),
    "+9639" + digits(8),
    "+963" + digits(10),
    "+49" + digits(10),
    "08" + digits(8),
    ` 09${digits(8)} `,
    text(),
  ]);

type Gen = () => unknown;
// Each member is left out, null or of the wrong type now and then.
function record(members: Record<string, Gen>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [name, gen] of Object.entries(members)) {
    const roll = random();
    if (roll < 0.1) continue;
    out[name] = roll < 0.15 ? null : roll < 0.2 ? 42 : gen();
  }
  return out;
}

const traveler = () =>
  record({
    fullName: () => pick(["محمد أحمد", " a  b ", "ab", text()]),
    fatherName: () => text(3),
    motherName: () => pick(["فاطمة", text(2)]),
    mobile,
    address: () => text(3),
    birthDate: date,
    passportNo: () => pick(["N01234567", text(4) + digits(5), "ab" + text(2) + "1234"]),
    passportIssueDate: date,
    passportExpiry: date,
    nationalId: () => pick([digits(6), text(4), "AB-12/3"]),
    visitRequestNo: () => text(12),
    saudiResidenceNo: () => pick([digits(10), digits(9), text()]),
    visaAppointment: date,
    nationality: () => pick(["SYR", "syr", "ſyr", text(2)]),
    notes: () => text(4),
  });

const supplier = () =>
  record({
    name: () => pick(["شركة الأمل", text(4)]),
    type: () => pick(["airline", "hotel", "bank", text(1)]),
    contactName: () => text(3),
    phone: () =>
      pick([
        "+963 11 222-3344",
        digits(Math.floor(random() * 24)),
        "+" + digits(Math.floor(random() * 24)),
        text(),
      ]),
    email: () => pick(["a@b.co", `${text(3)}@${text(2)}.com`, "\u212ax@Ex.COM", "a@b" + text(2), text(4)]),
    country: () => text(3),
    currency: () => pick(["USD", "usd", "SYP", " EUR", text(1)]),
    notes: () => text(3),
  });

const amount = () =>
  pick([100, 0, -1, 12.345, 19.99, 0.1 + 0.2, random() * 1000, Math.round(random() * 100000) / 100]);
const booking = () =>
  record({
    serviceTypeId: uuid,
    supplierId: uuid,
    travelerIds: () => Array.from({ length: Math.floor(random() * 4) }, uuid),
    travelDate: date,
    details: () => pick([{ origin: text(3), destination: text(3) }, text(1), {}]),
    saleAmount: amount,
    saleCurrency: () => pick(["USD", "usd", "KWD"]),
    costAmount: amount,
    costCurrency: () => pick(["USD", "SYP", ""]),
  });

const modules = [audit, auth, bookings, documents, suppliers, travelers];
const schemas = Object.assign({}, ...modules.map((m) => m.schemas)) as typeof travelers.schemas;
const functions = Object.assign({}, ...modules.map((m) => m.functions)) as Record<
  string,
  (...args: unknown[]) => unknown
>;

const schemaInputs: Record<string, Gen> = {
  TravelerInput: traveler,
  UpdateTravelerInput: traveler,
  SupplierInput: supplier,
  UpdateSupplierInput: supplier,
  BookingInput: booking,
  UpdateBookingInput: booking,
  LoginInput: () =>
    record({ phone: mobile, password: () => text(3), deviceId: uuid, deviceName: () => text(3) }),
};

const functionArgs: Record<string, () => unknown[]> = {
  normalizeArabicName: () => [text(8)],
  toMrzLatin: () => [text(8)],
  mrzLines: () => [
    {
      fullName: text(6),
      nationality: pick(["SYR", "XXB", "ab", text(2)]),
      passportNo: pick(["N01234567", "N012345678", digits(12), text(3) + digits(4)]),
      birthDate: pick(["1990-05-01", "bad"]),
      passportExpiry: "2030-01-01",
      nationalId: pick([null, digits(8), "AB-1/2"]),
    },
  ],
  expectedProfit: () => [
    {
      saleAmount: random() * 1000,
      saleCurrency: "USD",
      costAmount: pick([null, random() * 1000, Math.round(random() * 100000) / 100]),
      costCurrency: pick(["USD", "SYP"]),
    },
  ],
  remainingToPay: () => [Math.round(random() * 100000) / 100, random() * 1000],
};

const dir = process.argv[2] ?? ".";
const write = (name: string, body: unknown) =>
  writeFileSync(`${dir}/forms-random-${name}.json`, JSON.stringify(body, null, 2) + "\n");

for (const [name, gen] of Object.entries(schemaInputs)) {
  const cases = Array.from({ length: CASES }, () => {
    const input = gen();
    const parsed = schemas[name](TODAY).safeParse(input);
    return {
      input,
      today: TODAY,
      ok: parsed.success,
      errors: parsed.success ? {} : firstErrors(parsed.error),
    };
  });
  write(name, { schema: name, cases });
}
for (const [name, gen] of Object.entries(functionArgs)) {
  const cases = Array.from({ length: CASES }, () => {
    const args = gen();
    return { args, expect: functions[name](...structuredClone(args)) ?? null };
  });
  write(name, { function: name, cases });
}

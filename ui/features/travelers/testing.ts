import type { SqlBackend } from "../../core/db";
import { openMigratedDb } from "../../core/testing/sqljs";
import type { TravelerFields } from "../../shared/travelers";
import { createLocalTravelerRepository, type LocalRepositoryDeps } from "./localRepository";

export const TENANT = "22222222-2222-4222-8222-222222222222";

/** A valid new traveller; `overrides` change single fields. */
export function travelerInput(overrides: Partial<TravelerFields> = {}): TravelerFields {
  return {
    fullName: "محمد أحمد",
    fatherName: "أحمد",
    motherName: "فاطمة",
    mobile: "0944123456",
    address: "دمشق",
    birthDate: "1990-05-01",
    passportNo: "N01234567",
    passportExpiry: "2099-01-01",
    nationality: "SYR",
    ...overrides,
  };
}

/** Inserts `count` valid travellers of the test office in one statement, numbered from `firstNumber`. */
export async function seedTravelers(
  raw: SqlBackend,
  count: number,
  nameOf: (i: number) => string,
  firstNumber = 0,
) {
  const rows = Array.from({ length: count }, (_, k) => {
    const i = firstNumber + k;
    const id = `10000000-0000-4000-8000-${String(i).padStart(12, "0")}`;
    const mobile = `09${String(44000000 + i).padStart(8, "0")}`;
    return `('${id}', '${TENANT}', '${nameOf(k)}', 'أب', 'أم', '${mobile}', 'دمشق', '1990-01-01', 'N${String(i).padStart(7, "0")}', '2099-01-01', '2026-01-01T00:00:00.000Z')`;
  });
  await raw.execute(
    `INSERT INTO travelers (id, tenant_id, full_name, father_name, mother_name, mobile, address, birth_date,
     passport_no, passport_expiry, updated_at) VALUES ${rows.join(", ")}`,
  );
}

let sequence = 0;
const nextId = () => `00000000-0000-4000-8000-${String(++sequence).padStart(12, "0")}`;

/** A local repository over a fresh sql.js database built by the real migrations. */
export async function openLocalRepository(deps: Partial<LocalRepositoryDeps> = {}) {
  const { raw, db } = await openMigratedDb();
  const repository = createLocalTravelerRepository({
    db: async () => db,
    tenantId: () => TENANT,
    mergeOnServer: async () => {
      throw new Error("no server in this test");
    },
    syncNow: async () => undefined,
    newId: nextId,
    ...deps,
  });
  return { raw, db, repository };
}

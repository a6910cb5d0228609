import type { SqlBackend } from "../../core/db";
import { openMigratedDb } from "../../core/testing/sqljs";
import { createLocalSupplierRepository, type LocalRepositoryDeps } from "./localRepository";
import type { SupplierFields } from "./types";

export const TENANT = "22222222-2222-4222-8222-222222222222";

/** A valid new supplier; `overrides` change single fields. */
export function supplierInput(overrides: SupplierFields = {}): SupplierFields {
  return { name: "شركة الأمل", type: "agent", phone: "+963112233445", ...overrides };
}

/** Inserts `count` active suppliers of the test office in one statement, numbered from 0. */
export async function seedSuppliers(raw: SqlBackend, count: number, nameOf: (i: number) => string) {
  const rows = Array.from({ length: count }, (_, i) => {
    const id = `30000000-0000-4000-8000-${String(i).padStart(12, "0")}`;
    const phone = `011-${String(2000000 + i)}`;
    return `('${id}', '${TENANT}', '${nameOf(i)}', 'hotel', '${phone}', '2026-01-01T00:00:00.000Z')`;
  });
  await raw.execute(
    `INSERT INTO suppliers (id, tenant_id, name, type, phone, updated_at) VALUES ${rows.join(", ")}`,
  );
}

let sequence = 0;
const nextId = () => `00000000-0000-4000-8000-${String(++sequence).padStart(12, "0")}`;

/** A local repository over a fresh sql.js database built by the real migrations. */
export async function openLocalRepository(deps: Partial<LocalRepositoryDeps> = {}) {
  const { raw, db } = await openMigratedDb();
  const repository = createLocalSupplierRepository({
    db: async () => db,
    tenantId: () => TENANT,
    newId: nextId,
    ...deps,
  });
  return { raw, db, repository };
}

import type { LocalDb, SqlBackend } from "../../core/db";
import { stampedCache } from "../../core/feature";
import { SupplierInput, UpdateSupplierInput } from "../../shared/suppliers";
import { normalizeArabicName } from "../../shared/travelers";
import { SUPPLIER_NOT_FOUND, SupplierError, nameTaken } from "./errors";
import { buildSupplierIndex, filterSuppliers } from "./search";
import { suppliersTable as table } from "./table";
import { OPTIONS_LIMIT, toSummary, type Supplier, type SupplierRepository } from "./types";

export interface LocalRepositoryDeps {
  db: () => Promise<LocalDb>;
  /** The signed-in user's office. */
  tenantId: () => string;
  now?: () => string;
  newId?: () => string;
}

/** Whether another live supplier of the office (active or not) has the same name after normalisation. */
async function nameInUse(raw: Pick<SqlBackend, "select">, tenantId: string, name: string, exceptId: string) {
  const rows = await raw.select<{ name: string }>(
    "SELECT name FROM suppliers WHERE tenant_id = $1 AND deleted_at IS NULL AND id <> $2",
    [tenantId, exceptId],
  );
  const wanted = normalizeArabicName(name);
  return rows.some((row) => normalizeArabicName(row.name) === wanted);
}

export function createLocalSupplierRepository(deps: LocalRepositoryDeps): SupplierRepository {
  const now = deps.now ?? (() => new Date().toISOString());
  const newId = deps.newId ?? (() => crypto.randomUUID());

  // Every live supplier of the office in list order with its matching forms, rebuilt only after a change.
  const currentIndex = stampedCache(async (db, tenantId) =>
    buildSupplierIndex(
      (await db.select(`${table.select} WHERE tenant_id = $1 AND deleted_at IS NULL`, [tenantId])).map(
        table.fromRow,
      ),
    ),
  );

  async function load(raw: Pick<SqlBackend, "select">, id: string): Promise<Supplier | null> {
    const rows = await raw.select(`${table.select} WHERE id = $1 AND tenant_id = $2 AND deleted_at IS NULL`, [
      id,
      deps.tenantId(),
    ]);
    return rows.length > 0 ? table.fromRow(rows[0]) : null;
  }

  /** Writes `changes` to the stored supplier once `check` accepts the result; nothing when none differs. */
  async function change(id: string, changes: Partial<Supplier>, check: (next: Supplier) => void = () => {}) {
    const db = await deps.db();
    return db.write(async (raw) => {
      const stored = await load(raw, id);
      if (!stored) throw new SupplierError(SUPPLIER_NOT_FOUND);
      const update = table.update(stored, changes, now());
      if (!update) return stored;
      check(update.record);
      if (
        update.record.name !== stored.name &&
        (await nameInUse(raw, stored.tenantId, update.record.name, id))
      )
        throw nameTaken();
      await raw.execute(update.statement.sql, update.statement.params);
      return update.record;
    });
  }

  const setActive = (id: string, isActive: boolean) => change(id, { isActive });

  const list: SupplierRepository["list"] = async (filter, page = 1, pageSize = 50) => {
    const found = filterSuppliers(await currentIndex(await deps.db(), deps.tenantId()), filter);
    const start = (page - 1) * pageSize;
    return { items: found.slice(start, start + pageSize), total: found.length, page };
  };

  return {
    list,

    async get(id) {
      return load(await deps.db(), id);
    },

    async create(input) {
      const fields = SupplierError.parseInput(SupplierInput, input);
      const db = await deps.db();
      const tenantId = deps.tenantId();
      const id = newId();
      await db.write(async (raw) => {
        if (await nameInUse(raw, tenantId, fields.name, id)) throw nameTaken();
        const { sql, params } = table.insert({
          ...fields,
          id,
          tenantId,
          isActive: true,
          version: 0,
          updatedAt: now(),
          deletedAt: null,
        });
        await raw.execute(sql, params);
      });
      const created = await load(db, id);
      if (!created) throw new SupplierError(SUPPLIER_NOT_FOUND);
      return created;
    },

    async update(id, patch) {
      const changes: Partial<Supplier> = SupplierError.parseInput(UpdateSupplierInput, patch);
      // The edited record must still pass the rules of a new one (a phone or an e-mail stays), as the
      // server checks every pushed record so.
      return change(id, changes, (next) => SupplierError.parseInput(SupplierInput, next));
    },

    deactivate: (id) => setActive(id, false),
    activate: (id) => setActive(id, true),

    async options() {
      return (await list({}, 1, OPTIONS_LIMIT)).items.map(toSummary);
    },
  };
}

import { placeholders, type LocalDb, type SqlBackend } from "../../core/db";
import { stampedCache } from "../../core/feature";
import { TravelerInput, UpdateTravelerInput } from "../../shared/travelers";
import { TRAVELER_NOT_FOUND, TravelerError, passportTaken } from "./errors";
import { buildSearchIndex, searchIndex, type SearchCandidate } from "./search";
import { travelersTable as table } from "./table";
import { toSummary, type Traveler, type TravelerPatch, type TravelerRepository } from "./types";

export interface LocalRepositoryDeps {
  db: () => Promise<LocalDb>;
  /** The signed-in user's office. */
  tenantId: () => string;
  /** Merging is decided by the server; the local database learns the result by the next pull. */
  mergeOnServer: (id: string, intoId: string) => Promise<Traveler>;
  syncNow: () => Promise<void>;
  now?: () => string;
  newId?: () => string;
}

async function passportInUse(raw: SqlBackend, tenantId: string, passportNo: string, exceptId: string) {
  const rows = await raw.select(
    "SELECT 1 FROM travelers WHERE tenant_id = $1 AND passport_no = $2 AND deleted_at IS NULL AND id <> $3 LIMIT 1",
    [tenantId, passportNo, exceptId],
  );
  return rows.length > 0;
}

export function createLocalTravelerRepository(deps: LocalRepositoryDeps): TravelerRepository {
  const now = deps.now ?? (() => new Date().toISOString());
  const newId = deps.newId ?? (() => crypto.randomUUID());

  // The matching forms of every live traveller, rebuilt only when the table may have changed.
  const currentIndex = stampedCache(async (db, tenantId) =>
    buildSearchIndex(
      await db.select<SearchCandidate>(
        `SELECT id, full_name AS fullName, mobile, passport_no AS passportNo FROM travelers
         WHERE tenant_id = $1 AND deleted_at IS NULL`,
        [tenantId],
      ),
    ),
  );

  async function load(raw: Pick<SqlBackend, "select">, id: string): Promise<Traveler | null> {
    const rows = await raw.select(`${table.select} WHERE id = $1 AND tenant_id = $2 AND deleted_at IS NULL`, [
      id,
      deps.tenantId(),
    ]);
    return rows.length > 0 ? table.fromRow(rows[0]) : null;
  }

  return {
    async search(q = "", page = 1, pageSize = 50) {
      const db = await deps.db();
      const { ids, total } = searchIndex(await currentIndex(db, deps.tenantId()), q, page, pageSize);
      if (ids.length === 0) return { items: [], total, page };
      const rows = await db.select(`${table.select} WHERE id IN (${placeholders(ids.length)})`, ids);
      const byId = new Map(rows.map((row) => [String(row.id), table.fromRow(row)]));
      return { items: ids.flatMap((id) => byId.get(id) ?? []), total, page };
    },

    async get(id) {
      return load(await deps.db(), id);
    },

    async summaries(ids) {
      if (ids.length === 0) return [];
      const db = await deps.db();
      const rows = await db.select(
        `${table.select} WHERE tenant_id = $1 AND id IN (${placeholders(ids.length, 2)})`,
        [deps.tenantId(), ...ids],
      );
      return rows.map((row) => toSummary(table.fromRow(row)));
    },

    async create(input) {
      const fields = TravelerError.parseInput(TravelerInput, input);
      const db = await deps.db();
      const tenantId = deps.tenantId();
      const id = newId();
      const updatedAt = now();
      await db.write(async (raw) => {
        if (await passportInUse(raw, tenantId, fields.passportNo, id)) throw passportTaken();
        const { sql, params } = table.insert({
          ...fields,
          id,
          tenantId,
          version: 0,
          updatedAt,
          deletedAt: null,
        });
        await raw.execute(sql, params);
      });
      const created = await load(db, id);
      if (!created) throw new TravelerError(TRAVELER_NOT_FOUND);
      return created;
    },

    async update(id, patch: TravelerPatch) {
      const changes = TravelerError.parseInput(UpdateTravelerInput, patch);
      const db = await deps.db();
      return db.write(async (raw) => {
        const stored = await load(raw, id);
        if (!stored) throw new TravelerError(TRAVELER_NOT_FOUND);
        const update = table.update(stored, changes, now());
        if (!update) return stored;
        const { passportNo } = update.record;
        if (passportNo !== stored.passportNo && (await passportInUse(raw, stored.tenantId, passportNo, id)))
          throw passportTaken();
        await raw.execute(update.statement.sql, update.statement.params);
        return update.record;
      });
    },

    async remove(id) {
      const db = await deps.db();
      const { sql, params } = table.softDelete(id, deps.tenantId(), now());
      await db.execute(sql, params);
    },

    async duplicates() {
      const db = await deps.db();
      const rows = await db.select(
        `${table.select} WHERE tenant_id = $1 AND duplicate_of IS NOT NULL AND deleted_at IS NULL
         ORDER BY full_name, id`,
        [deps.tenantId()],
      );
      return rows.map(table.fromRow);
    },

    async merge(id, intoId) {
      const kept = await deps.mergeOnServer(id, intoId);
      await deps.syncNow();
      return kept;
    },
  };
}

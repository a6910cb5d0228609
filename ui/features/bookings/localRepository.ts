import { placeholders, type LocalDb, type SqlBackend } from "../../core/db";
import { stampedCache } from "../../core/feature";
import {
  BOOKING_STATUSES,
  BookingInput,
  UpdateBookingInput,
  canEdit,
  canTransition,
  type BookingStatus,
} from "../../shared/bookings";
import { changedBookingFields } from "./changes";
import { BOOKING_NOT_FOUND, BookingError, NOT_EDITABLE, TRANSITION_REFUSED } from "./errors";
import { INDEX_SELECT, buildBookingIndex, filterBookings } from "./search";
import { bookingsTable as table, serviceTypesTable } from "./table";
import type { Booking, BookingRepository } from "./types";

export interface LocalRepositoryDeps {
  db: () => Promise<LocalDb>;
  /** The signed-in user's office. */
  tenantId: () => string;
  /** The signed-in user; null without a session. */
  userId: () => string | null;
  /** What only the server does: cancel, and the service-type catalogue's writes and fallback read. */
  server: Pick<BookingRepository, "cancel" | "serviceTypes" | "createServiceType" | "updateServiceType">;
  syncNow: () => Promise<void>;
  now?: () => string;
  newId?: () => string;
}

/** Stands in for the creator when nobody is signed in. */
export const FALLBACK_USER_ID = "00000000-0000-4000-8000-000000000002";

export function createLocalBookingRepository(deps: LocalRepositoryDeps): BookingRepository {
  const now = deps.now ?? (() => new Date().toISOString());
  const newId = deps.newId ?? (() => crypto.randomUUID());

  // Every live booking of the office in list order with its searched texts, rebuilt only after a change.
  const currentIndex = stampedCache(async (db, tenantId) => {
    const [row] = await db.select<{ lines: string | null }>(INDEX_SELECT, [tenantId]);
    return buildBookingIndex(row?.lines);
  });

  async function load(raw: Pick<SqlBackend, "select">, id: string): Promise<Booking | null> {
    const rows = await raw.select(`${table.select} WHERE id = $1 AND tenant_id = $2 AND deleted_at IS NULL`, [
      id,
      deps.tenantId(),
    ]);
    return rows.length > 0 ? table.fromRow(rows[0]) : null;
  }

  /** Writes the changes `decide` gives for the stored booking; nothing when none differs. */
  async function change(id: string, decide: (stored: Booking) => Partial<Booking>): Promise<Booking> {
    const db = await deps.db();
    return db.write(async (raw) => {
      const stored = await load(raw, id);
      if (!stored) throw new BookingError(BOOKING_NOT_FOUND);
      const update = table.update(stored, decide(stored), now());
      if (!update) return stored;
      await raw.execute(update.statement.sql, update.statement.params);
      return update.record;
    });
  }

  return {
    async list(filter, page = 1, pageSize = 50) {
      const db = await deps.db();
      const tenantId = deps.tenantId();
      const found = filterBookings(await currentIndex(db, tenantId), filter);
      const ids = found.slice((page - 1) * pageSize, page * pageSize);
      if (ids.length === 0) return { items: [], total: found.length, page };
      // The unary plus keeps the planner on the primary key rather than an index of the office.
      const rows = await db.select(
        `${table.select} WHERE +tenant_id = $1 AND id IN (${placeholders(ids.length, 2)})`,
        [tenantId, ...ids],
      );
      const byId = new Map(rows.map((row) => [String(row.id), table.fromRow(row)]));
      return { items: ids.flatMap((id) => byId.get(id) ?? []), total: found.length, page };
    },

    async get(id) {
      return load(await deps.db(), id);
    },

    async create(input, status: BookingStatus) {
      const fields = BookingError.parseInput(BookingInput, input);
      if (!BOOKING_STATUSES.includes(status)) throw new BookingError(TRANSITION_REFUSED);
      const db = await deps.db();
      const at = now();
      const id = newId();
      const { sql, params } = table.insert({
        ...fields,
        supplierId: fields.supplierId ?? null,
        id,
        tenantId: deps.tenantId(),
        version: 0,
        updatedAt: at,
        createdAt: at,
        deletedAt: null,
        status,
        createdBy: deps.userId() ?? FALLBACK_USER_ID,
      });
      await db.write((raw) => raw.execute(sql, params));
      const created = await load(db, id);
      if (!created) throw new BookingError(BOOKING_NOT_FOUND);
      return created;
    },

    async update(id, patch) {
      const fields = BookingError.parseInput(UpdateBookingInput, patch);
      return change(id, (stored) => {
        if (!canEdit(stored.status)) throw new BookingError(NOT_EDITABLE);
        return changedBookingFields(stored, fields) as Partial<Booking>;
      });
    },

    async changeStatus(id, to) {
      return change(id, (stored) => {
        if (!canTransition(stored.status, to)) throw new BookingError(TRANSITION_REFUSED);
        return { status: to };
      });
    },

    async cancel(id, input) {
      const cancelled = await deps.server.cancel(id, input);
      // The cancellation reaches this device with the next pull; the caller need not wait for it.
      void deps.syncNow().catch(() => undefined);
      return cancelled;
    },

    async serviceTypes() {
      const db = await deps.db();
      const rows = await db.select(
        `${serviceTypesTable.select} WHERE tenant_id = $1 AND deleted_at IS NULL ORDER BY sort, name`,
        [deps.tenantId()],
      );
      if (rows.length === 0) return deps.server.serviceTypes();
      return rows.map(serviceTypesTable.fromRow);
    },

    createServiceType: (input) => deps.server.createServiceType(input),
    updateServiceType: (id, patch) => deps.server.updateServiceType(id, patch),
  };
}

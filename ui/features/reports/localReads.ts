import type { LocalDb } from "../../core/db";
import { BASE_CURRENCY, isCurrencyCode, type DatedRate } from "../../shared/finance";
import type {
  Names,
  ReportBooking,
  ReportCashbox,
  ReportDocument,
  ReportTraveler,
  ReportVoucher,
} from "../../shared/reports";

type Db = Pick<LocalDb, "select">;
type Row = Record<string, unknown>;

const str = (v: unknown): string => (v == null ? "" : String(v));
const strOrNull = (v: unknown): string | null => (v == null ? null : String(v));
const num = (v: unknown): number => Number(v);
const currency = (v: unknown): string => (isCurrencyCode(v) ? v : BASE_CURRENCY);

/** The traveller ids of a booking; anything unreadable gives none, non-text members are dropped. */
export function parseTravelerIds(text: unknown): string[] {
  // Also when the column was not read: a failed parse costs far more than the check.
  if (text == null || text === "") return [];
  try {
    const value: unknown = JSON.parse(str(text));
    return Array.isArray(value) ? value.filter((id): id is string => typeof id === "string") : [];
  } catch {
    return [];
  }
}

export function toReportBooking(r: Row): ReportBooking {
  return {
    id: str(r.id),
    number: strOrNull(r.number),
    serviceTypeId: str(r.service_type_id),
    supplierId: strOrNull(r.supplier_id),
    travelerIds: parseTravelerIds(r.traveler_ids),
    travelDate: str(r.travel_date),
    saleAmount: num(r.sale_amount),
    saleCurrency: currency(r.sale_currency),
    costAmount: r.cost_amount == null ? null : num(r.cost_amount),
    costCurrency: r.cost_currency == null ? null : currency(r.cost_currency),
    status: str(r.status),
    createdBy: strOrNull(r.created_by),
    createdAt: str(r.created_at),
  };
}

export function toReportVoucher(r: Row): ReportVoucher {
  return {
    id: str(r.id),
    type: str(r.type) as ReportVoucher["type"],
    direction: str(r.direction) as ReportVoucher["direction"],
    amount: num(r.amount),
    currency: str(r.currency),
    rateToBase: num(r.rate_to_base),
    cashboxId: str(r.cashbox_id),
    bookingId: strOrNull(r.booking_id),
    partyType: str(r.party_type) as ReportVoucher["partyType"],
    partyId: strOrNull(r.party_id),
    partyName: strOrNull(r.party_name),
    note: strOrNull(r.note),
    date: str(r.date),
    number: strOrNull(r.number),
    localNumber: strOrNull(r.local_number),
    reversesId: strOrNull(r.reverses_id),
    reversedBy: strOrNull(r.reversed_by),
    createdAt: str(r.created_at),
  };
}

export function toReportTraveler(r: Row): ReportTraveler {
  return {
    id: str(r.id),
    fullName: str(r.full_name),
    mobile: strOrNull(r.mobile),
    passportNo: strOrNull(r.passport_no),
    passportExpiry: strOrNull(r.passport_expiry),
  };
}

const BOOKING_COLUMNS = [
  "id",
  "number",
  "service_type_id",
  "supplier_id",
  "traveler_ids",
  "travel_date",
  "sale_amount",
  "sale_currency",
  "cost_amount",
  "cost_currency",
  "status",
  "created_by",
  "created_at",
] as const;

const VOUCHER_COLUMNS = [
  "id",
  "type",
  "direction",
  "amount",
  "currency",
  "rate_to_base",
  "cashbox_id",
  "booking_id",
  "party_type",
  "party_id",
  "party_name",
  "note",
  "date",
  "number",
  "local_number",
  "reverses_id",
  "reversed_by",
  "created_at",
] as const;

export type BookingColumn = (typeof BOOKING_COLUMNS)[number];
export type VoucherColumn = (typeof VOUCHER_COLUMNS)[number];

/** What a profit computation reads of a booking. */
export const PROFIT_BOOKING_COLUMNS: readonly BookingColumn[] = BOOKING_COLUMNS.filter(
  (c) => c !== "supplier_id" && c !== "traveler_ids",
);

/** What a profit computation reads of the vouchers of a cancelled booking. */
export const PROFIT_VOUCHER_COLUMNS: readonly VoucherColumn[] = [
  "type",
  "direction",
  "amount",
  "currency",
  "rate_to_base",
  "booking_id",
  "party_type",
  "date",
];

/** And what a profit and loss also reads of the expenses of its month. */
export const PNL_VOUCHER_COLUMNS: readonly VoucherColumn[] = [
  ...PROFIT_VOUCHER_COLUMNS,
  "party_name",
  "reverses_id",
  "reversed_by",
];

export interface BookingFilter {
  from?: string;
  to?: string;
  status?: string;
  /** The columns to read; the others come back empty (the rule reading them must not need them). */
  columns?: readonly BookingColumn[];
}

export interface VoucherFilter {
  /** Dated on or after this day. */
  from?: string;
  /** Dated on or before this day. */
  until?: string;
  cashboxId?: string;
  /** Only what balances count: no transfers, and tied to a booking or paid to a supplier. */
  balancesOnly?: boolean;
  /**
   * Only what a profit computation over the bookings travelling in the period reads: the vouchers of its
   * cancelled bookings (the others take no voucher) and, with `expenses`, the expenses dated in it.
   */
  profitOf?: { from: string; to: string; expenses: boolean };
  columns?: readonly VoucherColumn[];
}

export interface TravelerFilter {
  withDuplicates?: boolean;
  /** With `passportsExpiring`: only these travellers and those whose passport expires in the given days. */
  ids?: readonly string[];
  passportsExpiring?: { from: string; to: string };
}

/** A WHERE clause built from fixed SQL pieces; values are always bound. */
function conditions(first: string, ...values: unknown[]) {
  const where = [first];
  const params: unknown[] = [...values];
  const add = (clause: string, ...values: unknown[]) => {
    where.push(clause);
    params.push(...values);
  };
  return { where, params, add };
}

/**
 * The vouchers of a profit computation, found by row id in searches that each follow an index and keep to the
 * office (a condition on the office beside them would have the engine read all its vouchers in date order).
 */
function profitScope(
  tenantId: string,
  profitOf: NonNullable<VoucherFilter["profitOf"]>,
): [string, ...unknown[]] {
  const { from, to, expenses } = profitOf;
  const cancelled = `SELECT rowid FROM vouchers WHERE tenant_id = ? AND booking_id IN (SELECT id FROM bookings
    WHERE tenant_id = ? AND deleted_at IS NULL AND status = 'cancelled' AND travel_date >= ? AND travel_date <= ?)`;
  if (!expenses) return [`rowid IN (${cancelled})`, tenantId, tenantId, from, to];
  return [
    `rowid IN (${cancelled}
      UNION SELECT rowid FROM vouchers WHERE tenant_id = ? AND date >= ? AND date <= ? AND type = 'expense')`,
    tenantId,
    tenantId,
    from,
    to,
    tenantId,
    from,
    to,
  ];
}

/** Every read of the reports, always inside one office. */
export function localReads(db: Db, tenantId: string) {
  const names = async (table: string): Promise<Names> => {
    const rows = await db.select<{ id: string; name: string }>(
      `SELECT id, name FROM ${table} WHERE tenant_id = ?`,
      [tenantId],
    );
    return Object.fromEntries(rows.map((r) => [r.id, r.name]));
  };
  return {
    async bookings(filter: BookingFilter = {}): Promise<ReportBooking[]> {
      const { where, params, add } = conditions("tenant_id = ? AND deleted_at IS NULL", tenantId);
      if (filter.from) add("travel_date >= ?", filter.from);
      if (filter.to) add("travel_date <= ?", filter.to);
      if (filter.status) add("status = ?", filter.status);
      // One status is a small part of the bookings: found by its index, then sorted.
      const rows = await db.select(
        `SELECT ${(filter.columns ?? BOOKING_COLUMNS).join(", ")}
         FROM bookings${filter.status ? " INDEXED BY bookings_tenant_status" : ""} WHERE ${where.join(" AND ")} ORDER BY travel_date, created_at, rowid`,
        params,
      );
      return rows.map(toReportBooking);
    },

    async vouchers(filter: VoucherFilter = {}): Promise<ReportVoucher[]> {
      const { where, params, add } = filter.profitOf
        ? conditions(...profitScope(tenantId, filter.profitOf))
        : conditions("tenant_id = ?", tenantId);
      if (filter.from) add("date >= ?", filter.from);
      if (filter.until) add("date <= ?", filter.until);
      if (filter.cashboxId) add("cashbox_id = ?", filter.cashboxId);
      if (filter.balancesOnly) {
        where.push("type <> 'transfer' AND (booking_id IS NOT NULL OR party_type = 'supplier')");
      }
      const rows = await db.select(
        `SELECT ${(filter.columns ?? VOUCHER_COLUMNS).join(", ")}
         FROM vouchers WHERE ${where.join(" AND ")} ORDER BY date, created_at, rowid`,
        params,
      );
      return rows.map(toReportVoucher);
    },

    async rates(): Promise<DatedRate[]> {
      const rows = await db.select<{ currency: string; date: string; rate_to_base: number }>(
        "SELECT currency, date, rate_to_base FROM exchange_rates WHERE tenant_id = ?",
        [tenantId],
      );
      return rows.map((r) => ({ currency: r.currency, date: r.date, rateToBase: num(r.rate_to_base) }));
    },

    async cashboxes(): Promise<ReportCashbox[]> {
      const rows = await db.select(
        `SELECT id, name, currency, is_active FROM cashboxes WHERE tenant_id = ? AND deleted_at IS NULL
         ORDER BY name`,
        [tenantId],
      );
      return rows.map((r) => ({
        id: str(r.id),
        name: str(r.name),
        currency: str(r.currency),
        isActive: num(r.is_active) === 1,
      }));
    },

    async travelers(filter: TravelerFilter = {}): Promise<ReportTraveler[]> {
      const { where, params, add } = conditions("tenant_id = ? AND deleted_at IS NULL", tenantId);
      if (!filter.withDuplicates) where.push("duplicate_of IS NULL");
      const { ids, passportsExpiring: expiring } = filter;
      if (ids && expiring) {
        add(
          "(id IN (SELECT value FROM json_each(?)) OR (passport_expiry >= ? AND passport_expiry <= ?))",
          JSON.stringify(ids),
          expiring.from,
          expiring.to,
        );
      } else if (ids) add("id IN (SELECT value FROM json_each(?))", JSON.stringify(ids));
      else if (expiring) add("passport_expiry >= ? AND passport_expiry <= ?", expiring.from, expiring.to);
      const rows = await db.select(
        `SELECT id, full_name, mobile, passport_no, passport_expiry FROM travelers WHERE ${where.join(" AND ")}
         ORDER BY rowid`,
        params,
      );
      return rows.map(toReportTraveler);
    },

    /** Visa documents with an expiry date (within `expiring`, when given); null when this device keeps none. */
    async visaDocuments(expiring?: { from: string; to: string }): Promise<ReportDocument[] | null> {
      const present = await db.select(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'documents'",
      );
      if (present.length === 0) return null;
      const { where, params, add } = conditions(
        "tenant_id = ? AND deleted_at IS NULL AND type_key = 'visa' AND expiry_date IS NOT NULL",
        tenantId,
      );
      if (expiring) add("expiry_date >= ? AND expiry_date <= ?", expiring.from, expiring.to);
      const rows = await db.select(
        `SELECT traveler_id, type_key, expiry_date FROM documents WHERE ${where.join(" AND ")} ORDER BY rowid`,
        params,
      );
      return rows.map((r) => ({
        travelerId: str(r.traveler_id),
        typeKey: str(r.type_key),
        expiryDate: strOrNull(r.expiry_date),
      }));
    },

    serviceNames: () => names("service_types"),
    supplierNames: () => names("suppliers"),
  };
}

export type LocalReads = ReturnType<typeof localReads>;

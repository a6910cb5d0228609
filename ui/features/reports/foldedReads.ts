import type { LocalDb } from "../../core/db";
import { OPEN_STATUSES } from "../../shared/bookings";
import {
  CURRENCIES,
  CURRENCY_CODES,
  currencyDecimals,
  isCurrencyCode,
  MONEY_ROUNDING_EPSILON,
} from "../../shared/finance";
import {
  addDays,
  addMonths,
  ATTENTION_LIMIT,
  PASSPORT_WARNING_MONTHS,
  VISA_WARNING_DAYS,
  type AttentionKind,
  type ReportBooking,
  type ReportDocument,
  type ReportTraveler,
  type ReportVoucher,
} from "../../shared/reports";
import { toReportBooking, toReportVoucher, toReportTraveler, type LocalReads } from "./localReads";

type Db = Pick<LocalDb, "select">;
type Row = Record<string, unknown>;

// The report rules read every voucher and every booking of the office. The reads below hand them fewer records
// that the rules treat exactly as the many they stand for: a voucher that folds many vouchers carries their sum,
// and the fields the rule reads (cashbox, party, currency, booking, and the rate and date when the rule converts
// its amount) are those of every voucher folded into it. Amounts are money with at most their currency's
// decimals, so adding them in another order changes no rounded figure.

const SIGNED_IN = "CASE WHEN direction = 'in' THEN amount ELSE -amount END";
const SIGNED_IN_V = "CASE WHEN v.direction = 'in' THEN v.amount ELSE -v.amount END";

/** A voucher made from the columns read; the fields of columns not read are empty. */
const voucherOf = (row: Row): ReportVoucher => toReportVoucher(row);

// Whether a column holds a calendar date written YYYY-MM-DD, the only dates whose order as text is the order of
// their days.
const PLAIN_DATE = (column: string) => `(date(${column}) IS ${column})`;

/**
 * What a customer paid towards a booking in its own currency, as one voucher. Written out whole: one is made per
 * owed booking, and objects spread from another are slower for the rule to read.
 */
function paidVoucher(booking: ReportBooking, amount: number): ReportVoucher {
  return {
    id: "",
    type: "in",
    direction: "in",
    amount,
    currency: booking.saleCurrency,
    rateToBase: 1,
    cashboxId: "",
    bookingId: booking.id,
    partyType: "traveler",
    partyId: null,
    partyName: null,
    note: null,
    date: "",
    number: null,
    localNumber: null,
    reversesId: null,
    reversedBy: null,
    createdAt: "",
  };
}

export function foldedReads(db: Db, tenantId: string, reads: LocalReads) {
  return {
    /**
     * The vouchers a cash movement reads: those of the period, and one per cashbox with the signed sum of its
     * vouchers before it (dated at the last of them).
     */
    async cashVouchers(from: string, to: string, cashboxId?: string): Promise<ReportVoucher[]> {
      const [before, within] = await Promise.all([
        db.select(
          `SELECT cashbox_id, MAX(date) AS date, 'in' AS direction, total(${SIGNED_IN}) AS amount FROM vouchers
           WHERE tenant_id = ? AND date < ? AND date <= ?${cashboxId ? " AND cashbox_id = ?" : ""}
           GROUP BY cashbox_id`,
          cashboxId ? [tenantId, from, to, cashboxId] : [tenantId, from, to],
        ),
        reads.vouchers({
          from,
          until: to,
          cashboxId,
          columns: [
            "id",
            "type",
            "direction",
            "amount",
            "cashbox_id",
            "party_name",
            "note",
            "date",
            "number",
            "local_number",
            "created_at",
          ],
        }),
      ]);
      return [...before.map(voucherOf), ...within];
    },

    /**
     * What the dashboard reads of the vouchers: the five newest, and per cashbox the signed sums of all its
     * others, undated so that they never count as new. The others are summed in two parts: those dated before
     * the oldest of the five, which need no look at each voucher's id, and the few dated from it on. One
     * statement, so that all parts see the same vouchers.
     */
    async dashboardVouchers(): Promise<ReportVoucher[]> {
      const rows = await db.select(
        `WITH newest AS (SELECT rowid, date FROM vouchers WHERE tenant_id = ?1
           ORDER BY date DESC, created_at DESC, rowid LIMIT 5)
         SELECT id, type, direction, amount, currency, cashbox_id, party_name, date, number, local_number,
           created_at FROM vouchers WHERE rowid IN (SELECT rowid FROM newest)
         UNION ALL
         SELECT NULL, NULL, 'in', total(${SIGNED_IN}), NULL, cashbox_id, NULL, '', NULL, NULL, ''
           FROM vouchers INDEXED BY vouchers_tenant_cashbox
           WHERE tenant_id = ?1 AND date < (SELECT min(date) FROM newest) GROUP BY cashbox_id
         UNION ALL
         SELECT NULL, NULL, 'in', total(${SIGNED_IN}), NULL, cashbox_id, NULL, '', NULL, NULL, ''
           FROM vouchers INDEXED BY vouchers_tenant_date WHERE tenant_id = ?1 AND date >= (SELECT min(date) FROM newest)
             AND rowid NOT IN (SELECT rowid FROM newest) GROUP BY cashbox_id`,
        [tenantId],
      );
      return rows.map(voucherOf);
    },

    /**
     * The dashboard's attention lists and booking counts. Of each list only the items that can be among the
     * first shown: those dated up to the date of its ATTENTION_LIMIT-th item (ties included, as the list is
     * ordered by days left, which follow the dates), and any whose date is not a plain calendar date. The rule
     * then picks the same first items as from every row; the counts come from here.
     */
    async attention(today: string): Promise<{
      bookings: ReportBooking[];
      travelers: ReportTraveler[];
      documents: ReportDocument[] | null;
      counts: Record<AttentionKind, number>;
      openBookings: number;
    }> {
      const passportTo = addMonths(today, PASSPORT_WARNING_MONTHS);
      const visaTo = addDays(today, VISA_WARNING_DAYS);
      const [[bookingCounts], pending, hasDocuments] = await Promise.all([
        db.select<{ open: number; pending: number }>(
          `SELECT count(*) AS open, count(CASE WHEN status = 'docs_pending' THEN 1 END) AS pending
           FROM bookings INDEXED BY bookings_tenant_status_live
           WHERE tenant_id = ? AND status IN (SELECT value FROM json_each(?)) AND deleted_at IS NULL`,
          [tenantId, JSON.stringify(OPEN_STATUSES)],
        ),
        db.select(
          `WITH pending AS (SELECT rowid, travel_date, created_at FROM bookings INDEXED BY bookings_tenant_status_live
             WHERE tenant_id = ?1 AND status = 'docs_pending' AND deleted_at IS NULL)
           SELECT id, number, traveler_ids, travel_date, status FROM bookings WHERE rowid IN (
             SELECT rowid FROM pending WHERE NOT ${PLAIN_DATE("travel_date")} OR travel_date <= coalesce(
               (SELECT travel_date FROM pending WHERE ${PLAIN_DATE("travel_date")}
                ORDER BY travel_date LIMIT 1 OFFSET ?2), travel_date))
           ORDER BY travel_date, created_at, rowid`,
          [tenantId, ATTENTION_LIMIT - 1],
        ),
        db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'documents'"),
      ]);
      const bookings = pending.map(toReportBooking);
      const live = "tenant_id = ?1 AND deleted_at IS NULL AND duplicate_of IS NULL";
      const visas =
        hasDocuments.length === 0
          ? null
          : await db.select(
              `WITH visas AS (SELECT d.rowid, d.expiry_date FROM documents d
                 WHERE d.tenant_id = ?1 AND d.deleted_at IS NULL AND d.type_key = 'visa'
                   AND d.expiry_date >= ?2 AND d.expiry_date <= ?3
                   AND EXISTS (SELECT 1 FROM travelers t WHERE t.id = d.traveler_id AND t.tenant_id = d.tenant_id
                     AND t.deleted_at IS NULL AND t.duplicate_of IS NULL))
               SELECT traveler_id, type_key, expiry_date, (SELECT count(*) FROM visas) AS count FROM documents
               WHERE rowid IN (SELECT rowid FROM visas WHERE NOT ${PLAIN_DATE("expiry_date")} OR expiry_date <= coalesce(
                 (SELECT expiry_date FROM visas WHERE ${PLAIN_DATE("expiry_date")}
                  ORDER BY expiry_date LIMIT 1 OFFSET ?4), expiry_date))
               ORDER BY rowid`,
              [tenantId, today, visaTo, ATTENTION_LIMIT - 1],
            );
      const documents = visas?.map((r) => ({
        travelerId: String(r.traveler_id),
        typeKey: String(r.type_key),
        expiryDate: r.expiry_date == null ? null : String(r.expiry_date),
      }));
      const named = [
        ...bookings.map((b) => b.travelerIds[0]).filter((id) => id !== undefined),
        ...(documents ?? []).map((d) => d.travelerId),
      ];
      const [travelers, [passports]] = await Promise.all([
        db.select(
          `WITH expiring AS (SELECT rowid, passport_expiry FROM travelers
             WHERE ${live} AND passport_expiry >= ?2 AND passport_expiry <= ?3)
           SELECT id, full_name, mobile, passport_no, passport_expiry FROM travelers
           WHERE ${live} AND (id IN (SELECT value FROM json_each(?4)) OR rowid IN (
             SELECT rowid FROM expiring WHERE NOT ${PLAIN_DATE("passport_expiry")} OR passport_expiry <= coalesce(
               (SELECT passport_expiry FROM expiring WHERE ${PLAIN_DATE("passport_expiry")}
                ORDER BY passport_expiry LIMIT 1 OFFSET ?5), passport_expiry)))
           ORDER BY rowid`,
          [tenantId, today, passportTo, JSON.stringify(named), ATTENTION_LIMIT - 1],
        ),
        db.select<{ count: number }>(
          `SELECT count(*) AS count FROM travelers WHERE ${live} AND passport_expiry >= ?2 AND passport_expiry <= ?3`,
          [tenantId, today, passportTo],
        ),
      ]);
      return {
        bookings,
        travelers: travelers.map(toReportTraveler),
        documents: documents ?? null,
        counts: {
          missing_docs: Number(bookingCounts?.pending ?? 0),
          passport_expiring: Number(passports?.count ?? 0),
          visa_expiring: Number(visas?.[0]?.count ?? 0),
        },
        openBookings: Number(bookingCounts?.open ?? 0),
      };
    },

    /**
     * The receivables' input: the bookings that may still be owed something, in the bookings' order, with what
     * their customers paid, and the travellers those bookings name. A booking's payments in its own currency
     * come as one voucher; a booking paid in another currency, or whose customer is known only by the name on
     * its vouchers, keeps its vouchers, as the rule converts and names from them.
     */
    async owed(): Promise<{
      bookings: ReportBooking[];
      vouchers: ReportVoucher[];
      travelers: Record<string, ReportTraveler>;
    }> {
      const order = "b.travel_date, b.created_at, b.rowid";
      const params: unknown[] = [tenantId, MONEY_ROUNDING_EPSILON];
      // Bookings paid only in their currency that owe nothing are left out here, as the rule would leave them.
      const owes = `coalesce((b.sale_amount - paid + ?2) * ${roundingScale("b.sale_currency", params)} >= 0.5, 1)`;
      const found = await db.select(
        `${owedBookings(order, ", substr(b.created_at, 1, 10) AS created_at", owes)} ORDER BY ${order}`,
        params,
      );
      const bookings = found.map(toReportBooking);
      const travelers = await travelerDirectory(reads, bookings);
      const vouchers = await withPayments(db, tenantId, found, bookings, (booking) =>
        Object.hasOwn(travelers, booking.travelerIds[0]),
      );
      return { bookings, vouchers, travelers };
    },

    /**
     * The input of the receivables' total alone, which neither the bookings' order, nor their creation days,
     * nor how many bookings a customer owes for change: what each customer owes in each currency, over the
     * bookings that owe something, as one booking; the bookings the rule must see one by one (as in `owed`)
     * as they are. A booking owes something when the rule's rounding of its sale less its payments is above 0.
     * Only currencies whose amounts never have more decimals than the rule rounds to are summed so: their
     * bookings' rounded remainders add up to the rounding of their sum.
     */
    async owedByCustomer(): Promise<{ bookings: ReportBooking[]; vouchers: ReportVoucher[] }> {
      const params: unknown[] = [tenantId, MONEY_ROUNDING_EPSILON];
      const scale = roundingScale("sale_currency", params);
      // One row per customer and currency for plain bookings that owe something, one per booking for the others.
      const found = await db.select(
        `WITH owed AS (${owedBookings("b.rowid", `, ${FIRST_TRAVELER} AS first`)}),
           scaled AS (SELECT *, ${scale} AS scale FROM owed),
           keyed AS (SELECT *, converted = 0 AND first IS NOT NULL AND instr(first, char(92)) = 0 AND scale IS NOT NULL
             AS plain FROM scaled)
         SELECT CASE WHEN plain THEN NULL ELSE id END AS id, sale_currency,
           CASE WHEN plain THEN json_array(first) ELSE max(traveler_ids) END AS traveler_ids,
           total(sale_amount) AS sale_amount, total(paid) AS paid, max(converted) AS converted
         FROM keyed WHERE NOT plain OR (sale_amount - paid + ?2) * scale >= 0.5
         GROUP BY CASE WHEN plain THEN first END, sale_currency, CASE WHEN plain THEN NULL ELSE id END`,
        params,
      );
      const bookings = found.map((row, i) =>
        toReportBooking(row.id == null ? { ...row, id: `owed-${i}` } : row),
      );
      const vouchers = await withPayments(db, tenantId, found, bookings, () => true);
      return { bookings, vouchers };
    },

    /**
     * The payables' input. Bookings: one per supplier and currencies with the sum of their open costs, in the
     * order of the first booking of each, and one without a supplier for each pair of currencies that a voucher
     * converts into. Vouchers: the supplier vouchers of open or unknown bookings, folded by supplier, currency
     * and name (and by rate and date where the rule converts), in the order of the first of each. Dates and
     * times are text of fixed width, so a date joined to a time orders as the pair does.
     */
    async payables(): Promise<{ bookings: ReportBooking[]; vouchers: ReportVoucher[] }> {
      const [costs, paid] = await Promise.all([
        db.select(
          `SELECT supplier_id, cost_currency, sale_currency, MIN(status) AS status, total(cost_amount) AS cost_amount,
             MIN(travel_date || ' ' || created_at) AS first_at
           FROM bookings NOT INDEXED WHERE tenant_id = ? AND deleted_at IS NULL AND status <> 'cancelled'
             AND supplier_id IS NOT NULL AND cost_amount IS NOT NULL
           GROUP BY supplier_id, cost_currency, sale_currency ORDER BY first_at`,
          [tenantId],
        ),
        // A voucher is plain when the rule counts it in its own currency: it names no booking that this device
        // holds, or the booking's cost is in the voucher's currency (one the rule knows).
        db.select(
          `SELECT party_id, currency, party_name, plain,
             CASE WHEN plain THEN NULL ELSE booking_cost END AS booking_cost,
             CASE WHEN plain THEN NULL ELSE booking_sale END AS booking_sale,
             MIN(booking_status) AS booking_status,
             CASE WHEN plain THEN 1 ELSE rate_to_base END AS rate,
             CASE WHEN plain THEN '' ELSE date END AS day,
             total(CASE WHEN direction = 'out' THEN amount ELSE -amount END) AS sum,
             MIN(date || ' ' || created_at) AS first_at
           FROM (
             SELECT v.party_id, v.currency, v.party_name, v.rate_to_base, v.date, v.created_at, v.direction, v.amount,
               b.cost_currency AS booking_cost, b.sale_currency AS booking_sale, b.status AS booking_status,
               b.id IS NULL OR (v.currency = coalesce(b.cost_currency, b.sale_currency)
                 AND v.currency IN (SELECT value FROM json_each(?2))) AS plain
             FROM vouchers v LEFT JOIN bookings b
               ON b.id = v.booking_id AND b.tenant_id = v.tenant_id AND b.deleted_at IS NULL
             WHERE v.tenant_id = ?1 AND v.party_type = 'supplier' AND v.party_id IS NOT NULL
               AND v.type <> 'transfer' AND (b.id IS NULL OR b.status <> 'cancelled'))
           GROUP BY party_id, currency, party_name, plain, 5, 6, 8, 9
           ORDER BY first_at`,
          [tenantId, JSON.stringify(CURRENCY_CODES)],
        ),
      ]);
      const bookings = costs.map((row, i) =>
        toReportBooking({ ...row, id: `cost-${i}`, sale_amount: 0, traveler_ids: "[]" }),
      );
      // One booking for each pair of currencies a converted voucher belongs to, which the rule looks up.
      const pairs = new Map<string, ReportBooking>();
      const vouchers = paid.map((row) => {
        let bookingId: string | null = null;
        if (!Number(row.plain)) {
          bookingId = `pair-${String(row.booking_cost)}-${String(row.booking_sale)}`;
          if (!pairs.has(bookingId)) {
            pairs.set(
              bookingId,
              toReportBooking({
                id: bookingId,
                cost_currency: row.booking_cost,
                sale_currency: row.booking_sale,
                status: row.booking_status,
                sale_amount: 0,
                traveler_ids: "[]",
              }),
            );
          }
        }
        return voucherOf({
          type: "out",
          direction: "out",
          amount: row.sum,
          currency: row.currency,
          rate_to_base: row.rate,
          date: row.day,
          booking_id: bookingId,
          party_type: "supplier",
          party_id: row.party_id,
          party_name: row.party_name,
        });
      });
      return { bookings: [...bookings, ...pairs.values()], vouchers };
    },
  };
}

// The open bookings that may still owe something (and, paid only in their currency, meet `owes`), one row each
// with what their customers paid in the booking's currency and how many of their payments are in another. Bookings are keyed by row number rather than id, which
// is cheaper to read and is all the rule matches vouchers by; every one read is open, the only status the rule
// asks about. The table is read in its own order (following an index would visit it row by row), grouped in
// `order`. The last condition is a loose bound: whatever the rule's rounding, a booking paid a whole unit beyond
// its sale owes nothing.
function owedBookings(order: string, columns: string, owes = "1"): string {
  return `SELECT b.rowid AS id, b.sale_amount, b.sale_currency, b.traveler_ids${columns},
      total(CASE WHEN v.currency = b.sale_currency THEN ${SIGNED_IN_V} END) AS paid,
      count(CASE WHEN v.currency <> b.sale_currency THEN 1 END) AS converted
    FROM bookings b NOT INDEXED LEFT JOIN vouchers v ON v.tenant_id = b.tenant_id AND v.booking_id = b.id
      AND v.party_type = 'traveler' AND v.type <> 'transfer'
    WHERE b.tenant_id = ?1 AND b.deleted_at IS NULL AND b.status <> 'cancelled'
    GROUP BY ${order}
    HAVING converted > 0 OR (b.sale_amount - paid > -1 AND ${owes})`;
}

// How many units of the rule's rounding make one of `currency`, for the currencies whose amounts never have more
// decimals than the rule rounds to; else null. Where such a remainder is above 0 once rounded, so is
// (remainder + MONEY_ROUNDING_EPSILON) * scale >= 0.5, with the same floating-point steps as the rule's. The lists
// of codes are bound in `params`.
function roundingScale(currency: string, params: unknown[]): string {
  const byScale = new Map<number, string[]>();
  for (const row of CURRENCIES) {
    if (row.decimals > currencyDecimals(row.code)) continue;
    const scale = 10 ** currencyDecimals(row.code);
    byScale.set(scale, [...(byScale.get(scale) ?? []), row.code]);
  }
  const cases = [...byScale].map(([scale, codes]) => {
    params.push(JSON.stringify(codes), scale);
    return `WHEN ${currency} IN (SELECT value FROM json_each(?${params.length - 1})) THEN ?${params.length}`;
  });
  return `(CASE ${cases.join(" ")} END)`;
}

// The first traveller of a booking when its list is valid JSON that opens with a text, else null (the rule's own
// reading of the list then decides). The text is cut from the list rather than decoded, which is the same
// whenever it holds no backslash; \`plain\` below leaves the others to the rule.
const FIRST_TRAVELER = `CASE WHEN substr(b.traveler_ids, 1, 2) = '["' AND json_valid(b.traveler_ids)
  THEN substr(b.traveler_ids, 3, instr(substr(b.traveler_ids, 3), '"') - 1) END`;

// The vouchers of bookings read by `owedBookings`: for a plain booking (paid only in its currency, in a known
// currency, naming a traveller that `known` accepts) one voucher with what was paid; for the others their own.
async function withPayments(
  db: Db,
  tenantId: string,
  found: readonly Row[],
  bookings: readonly ReportBooking[],
  known: (booking: ReportBooking) => boolean,
): Promise<ReportVoucher[]> {
  const detailed: string[] = [];
  const vouchers: ReportVoucher[] = [];
  found.forEach((row, i) => {
    const booking = bookings[i];
    const plain =
      Number(row.converted) === 0 &&
      isCurrencyCode(row.sale_currency) &&
      booking.travelerIds.length > 0 &&
      known(booking);
    if (plain) vouchers.push(paidVoucher(booking, Number(row.paid)));
    else detailed.push(booking.id);
  });
  if (detailed.length > 0) {
    const own = await db.select(
      `SELECT b.rowid AS booking_id, v.type, v.direction, v.amount, v.currency, v.rate_to_base, v.party_type,
         v.party_name, v.date
       FROM vouchers v JOIN bookings b ON b.id = v.booking_id AND b.tenant_id = v.tenant_id
       WHERE b.rowid IN (SELECT value FROM json_each(?)) AND v.tenant_id = ?
         AND v.party_type = 'traveler' AND v.type <> 'transfer'
       ORDER BY v.date, v.created_at, v.rowid`,
      [JSON.stringify(detailed.map(Number)), tenantId],
    );
    vouchers.push(...own.map(voucherOf));
  }
  return vouchers;
}

// The travellers (duplicates included) that the bookings name first.
async function travelerDirectory(
  reads: LocalReads,
  bookings: readonly ReportBooking[],
): Promise<Record<string, ReportTraveler>> {
  const ids = new Set<string>();
  for (const b of bookings) if (b.travelerIds.length > 0) ids.add(b.travelerIds[0]);
  const travelers = await reads.travelers({ withDuplicates: true, ids: [...ids] });
  return Object.fromEntries(travelers.map((t) => [t.id, t]));
}

export type FoldedReads = ReturnType<typeof foldedReads>;

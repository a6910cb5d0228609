import type { LocalDb } from "../../core/db";
import { OPEN_STATUSES } from "../../shared/bookings";
import { CURRENCY_CODES, isCurrencyCode } from "../../shared/finance";
import type { ReportBooking, ReportTraveler, ReportVoucher } from "../../shared/reports";
import { toReportBooking, toReportVoucher, type LocalReads } from "./localReads";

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

const EMPTY_VOUCHER = voucherOf({ type: "in", direction: "in", amount: 0, rate_to_base: 1 });

/** What a customer paid towards a booking in its own currency, as one voucher. */
function paidVoucher(booking: ReportBooking, amount: number): ReportVoucher {
  return {
    ...EMPTY_VOUCHER,
    bookingId: booking.id,
    partyType: "traveler",
    amount,
    currency: booking.saleCurrency,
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
     * What the dashboard reads of the vouchers: the five newest, and one per cashbox with the signed sum of all
     * its others, undated so that it never counts as new. One statement, so both see the same vouchers.
     */
    async dashboardVouchers(): Promise<ReportVoucher[]> {
      const rows = await db.select(
        `WITH newest AS (SELECT rowid FROM vouchers WHERE tenant_id = ?1 ORDER BY date DESC, created_at DESC, rowid LIMIT 5)
         SELECT id, type, direction, amount, currency, cashbox_id, party_name, date, number, local_number,
           created_at FROM vouchers WHERE rowid IN newest
         UNION ALL
         SELECT NULL, NULL, 'in', total(${SIGNED_IN}), NULL, cashbox_id, NULL, '', NULL, NULL, ''
           FROM vouchers WHERE tenant_id = ?1 AND rowid NOT IN newest GROUP BY cashbox_id`,
        [tenantId],
      );
      return rows.map(voucherOf);
    },

    /** How many bookings are in one of the workflow's open statuses. */
    async openBookings(): Promise<number> {
      const [row] = await db.select<{ count: number }>(
        `SELECT count(*) AS count FROM bookings WHERE tenant_id = ? AND deleted_at IS NULL
         AND status IN (SELECT value FROM json_each(?))`,
        [tenantId, JSON.stringify(OPEN_STATUSES)],
      );
      return Number(row?.count ?? 0);
    },

    /**
     * The receivables' input: the bookings that may still be owed something, in the bookings' order, with what
     * their customers paid. A booking's payments in its own currency come as one voucher; a booking paid in
     * another currency, or whose customer is known only by the name on its vouchers, keeps its vouchers, as
     * the rule converts and names from them. For `rows`, also the travellers those bookings name; without, only
     * the total is wanted, which neither the bookings' order nor their creation days change.
     */
    async owed(rows: boolean): Promise<{
      bookings: ReportBooking[];
      vouchers: ReportVoucher[];
      travelers: Record<string, ReportTraveler> | null;
    }> {
      // Bookings are keyed by row number rather than id, which is cheaper to read and is all the rule matches
      // vouchers by; every one read is open, the only status the rule asks about. The table is read in its own
      // order and then sorted: following the travel-date index would visit it row by row. The last condition is
      // a loose bound: whatever the rule's rounding, a booking paid a whole unit beyond its sale owes nothing.
      const order = rows ? "b.travel_date, b.created_at, b.rowid" : "b.rowid";
      const found = await db.select(
        `SELECT b.rowid AS id, b.sale_amount, b.sale_currency, b.traveler_ids
           ${rows ? ", substr(b.created_at, 1, 10) AS created_at" : ""},
           total(CASE WHEN v.currency = b.sale_currency THEN ${SIGNED_IN_V} END) AS paid,
           count(CASE WHEN v.currency <> b.sale_currency THEN 1 END) AS converted
         FROM bookings b NOT INDEXED LEFT JOIN vouchers v ON v.tenant_id = b.tenant_id AND v.booking_id = b.id
           AND v.party_type = 'traveler' AND v.type <> 'transfer'
         WHERE b.tenant_id = ? AND b.deleted_at IS NULL AND b.status <> 'cancelled'
         GROUP BY ${order}
         HAVING converted > 0 OR b.sale_amount - paid > -1
         ORDER BY ${order}`,
        [tenantId],
      );
      const bookings = found.map(toReportBooking);
      const travelers = rows ? await travelerDirectory(reads, bookings) : null;
      const detailed: string[] = [];
      const vouchers: ReportVoucher[] = [];
      found.forEach((row, i) => {
        const booking = bookings[i];
        const first = booking.travelerIds[0];
        const plain =
          Number(row.converted) === 0 &&
          isCurrencyCode(row.sale_currency) &&
          first !== undefined &&
          (!travelers || Object.hasOwn(travelers, first));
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
      return { bookings, vouchers, travelers };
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

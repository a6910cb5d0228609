import { OPEN_STATUSES } from "../../shared/bookings";
import type { BookingFilter } from "./types";

/** What the list filters a booking by, kept for every live booking of the office in list order. */
export interface IndexedBooking {
  id: string;
  createdAt: string;
  status: string;
  /** The JSON text of the traveller ids. */
  travelerIds: string;
  supplierId: string;
  serviceTypeId: string;
  travelDate: string;
  /** Number, origin, destination and reference, lower-cased, one per line. */
  text: string;
}

// Unit and record separators: neither can occur in ids, numbers, dates or JSON text (JSON escapes them).
const UNIT = "\u001f";
const RECORD = "\u001e";
const FIELDS = [
  "id",
  "created_at",
  "status",
  "traveler_ids",
  "coalesce(supplier_id, '')",
  "service_type_id",
  "travel_date",
];

/**
 * The office's live bookings in list order (newest first, then id) as one text: reading 50,000 rows one by one
 * costs many times more than one value.
 */
export const INDEX_SELECT = `SELECT group_concat(line, char(30)) AS lines FROM (
  SELECT ${[...FIELDS, "coalesce(number, '')", "details"].join(" || char(31) || ")} AS line
  FROM bookings WHERE tenant_id = $1 AND deleted_at IS NULL ORDER BY created_at DESC, id ASC)`;

/** The searched details of a booking's JSON text, lower-cased, one per line. */
function detailsText(json: string | undefined): string {
  let details: Record<string, unknown> = {};
  try {
    const value: unknown = JSON.parse(json ?? "{}");
    if (value && typeof value === "object") details = value as Record<string, unknown>;
  } catch {
    // A malformed text has nothing to find.
  }
  return [details.origin, details.destination, details.reference].map((v) => String(v ?? "")).join("\n");
}

/** List order: newest first, then by id. */
const inListOrder = (a: IndexedBooking, b: IndexedBooking) =>
  a.createdAt > b.createdAt ? -1 : a.createdAt < b.createdAt ? 1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0;

export function buildBookingIndex(lines: string | null | undefined): IndexedBooking[] {
  if (!lines) return [];
  const index = lines.split(RECORD).map((line): IndexedBooking => {
    const [id, createdAt, status, travelerIds, supplierId, serviceTypeId, travelDate, number, details] =
      line.split(UNIT);
    return {
      id,
      createdAt,
      status,
      travelerIds,
      supplierId,
      serviceTypeId,
      travelDate,
      text: `${number}\n${detailsText(details)}`.toLowerCase(),
    };
  });
  // The aggregate keeps the inner order in practice, but SQLite does not promise it: check, and sort if not.
  const ordered = index.every((entry, i) => i === 0 || inListOrder(index[i - 1], entry) <= 0);
  return ordered ? index : index.sort(inListOrder);
}

/** The lower-cased words of a search text; none matches everything. */
export function searchWords(q: string | undefined): string[] {
  return (q ?? "")
    .trim()
    .toLowerCase()
    .split(/\s+/)
    .filter((word) => word !== "");
}

/** The ids the filter keeps, in list order; every word must be in one of the searched texts. */
export function filterBookings(index: readonly IndexedBooking[], filter: BookingFilter): string[] {
  const words = searchWords(filter.q);
  const open = new Set<string>(OPEN_STATUSES);
  // Ids are stored as JSON strings: the quoted id cannot match inside another one.
  const traveler = filter.travelerId && JSON.stringify(filter.travelerId);
  return index
    .filter(
      (b) =>
        (filter.status === "open" ? open.has(b.status) : !filter.status || b.status === filter.status) &&
        (!traveler || b.travelerIds.includes(traveler)) &&
        (!filter.supplierId || b.supplierId === filter.supplierId) &&
        (!filter.serviceTypeId || b.serviceTypeId === filter.serviceTypeId) &&
        (!filter.from || b.travelDate >= filter.from) &&
        (!filter.to || b.travelDate <= filter.to) &&
        words.every((word) => b.text.includes(word)),
    )
    .map((b) => b.id);
}

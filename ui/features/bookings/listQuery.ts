import { OPEN_STATUSES } from "../../shared/bookings";
import type { SqlParam } from "../../core/db";
import type { BookingFilter } from "./types";

/** The lower-cased words of a search text; none matches everything. */
export function searchWords(q: string | undefined): string[] {
  return (q ?? "")
    .trim()
    .toLowerCase()
    .split(/\s+/)
    .filter((word) => word !== "");
}

// The texts a search word may be found in, each lower-cased and missing as empty.
const SEARCHED = [
  "number",
  "json_extract(details, '$.origin')",
  "json_extract(details, '$.destination')",
  "json_extract(details, '$.reference')",
].map((text) => `lower(coalesce(${text}, ''))`);

/**
 * The conditions of a local list after the office and the live rows: every value is a parameter. A search
 * word must be contained in at least one of the number, origin, destination or reference.
 */
export function bookingConditions(tenantId: string, filter: BookingFilter) {
  const params: SqlParam[] = [tenantId];
  const param = (value: SqlParam) => {
    params.push(value);
    return `$${params.length}`;
  };
  const where = ["tenant_id = $1", "deleted_at IS NULL"];
  if (filter.status === "open") where.push(`status IN (${OPEN_STATUSES.map((s) => param(s)).join(", ")})`);
  else if (filter.status) where.push(`status = ${param(filter.status)}`);
  // Ids are stored as JSON strings: the quoted id cannot match inside another one.
  if (filter.travelerId) where.push(`instr(traveler_ids, ${param(JSON.stringify(filter.travelerId))}) > 0`);
  if (filter.supplierId) where.push(`supplier_id = ${param(filter.supplierId)}`);
  if (filter.serviceTypeId) where.push(`service_type_id = ${param(filter.serviceTypeId)}`);
  if (filter.from) where.push(`travel_date >= ${param(filter.from)}`);
  if (filter.to) where.push(`travel_date <= ${param(filter.to)}`);
  for (const word of searchWords(filter.q)) {
    const p = param(word);
    where.push(`(${SEARCHED.map((text) => `instr(${text}, ${p}) > 0`).join(" OR ")})`);
  }
  return { where: where.join(" AND "), params };
}

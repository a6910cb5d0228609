import type { SqlBackend } from "../../core/db";
import { placeholders } from "../../core/db/sqlText";
import type { ReportsSample } from "../../shared/reports";

export const TENANT = "22222222-2222-4222-8222-222222222222";
const STAMP = "2026-01-01T00:00:00.000Z";

/** Inserts rows of one shape in a few statements. */
export async function insertRows(raw: SqlBackend, table: string, rows: readonly Record<string, unknown>[]) {
  if (rows.length === 0) return;
  const columns = Object.keys(rows[0]);
  const perStatement = Math.max(1, Math.floor(10_000 / columns.length));
  for (let i = 0; i < rows.length; i += perStatement) {
    const chunk = rows.slice(i, i + perStatement);
    await raw.execute(
      `INSERT INTO ${table} (${columns.join(", ")}) VALUES ${chunk.map((_, k) => `(${placeholders(columns.length, k * columns.length + 1)})`).join(", ")}`,
      chunk.flatMap((r) => columns.map((c) => r[c])),
    );
  }
}

/** Writes a report data set into the local tables as a synchronisation would have left it. */
export async function seedReportData(raw: SqlBackend, data: ReportsSample, tenantId = TENANT) {
  const common = { tenant_id: tenantId, updated_at: STAMP };
  await insertRows(
    raw,
    "exchange_rates",
    data.rates.map((r, i) => ({
      id: `${tenantId}-rate-${i}`,
      currency: r.currency,
      date: r.date,
      rate_to_base: r.rateToBase,
      ...common,
    })),
  );
  await insertRows(
    raw,
    "cashboxes",
    data.cashboxes.map((c) => ({
      id: c.id,
      name: c.name,
      currency: c.currency,
      is_active: c.isActive ? 1 : 0,
      ...common,
    })),
  );
  await insertRows(
    raw,
    "service_types",
    Object.entries(data.serviceNames).map(([id, name]) => ({ id, name, ...common })),
  );
  await insertRows(
    raw,
    "suppliers",
    Object.entries(data.supplierNames).map(([id, name]) => ({ id, name, type: "airline", ...common })),
  );
  await insertRows(
    raw,
    "travelers",
    data.travelers.map((t) => ({
      id: t.id,
      full_name: t.fullName,
      father_name: "محمد",
      mother_name: "فاطمة",
      mobile: t.mobile ?? "",
      address: "دمشق",
      birth_date: "1990-01-01",
      passport_no: t.passportNo ?? "",
      passport_expiry: t.passportExpiry ?? "",
      ...common,
    })),
  );
  await insertRows(
    raw,
    "documents",
    data.documents.map((d, i) => ({
      id: `${tenantId}-doc-${i}`,
      traveler_id: d.travelerId,
      type_key: d.typeKey,
      mime: "image/jpeg",
      size: 1,
      expiry_date: d.expiryDate,
      ...common,
    })),
  );
  await insertRows(
    raw,
    "bookings",
    data.bookings.map((b) => ({
      id: b.id,
      number: b.number,
      service_type_id: b.serviceTypeId,
      supplier_id: b.supplierId,
      traveler_ids: JSON.stringify(b.travelerIds),
      travel_date: b.travelDate,
      sale_amount: b.saleAmount,
      sale_currency: b.saleCurrency,
      cost_amount: b.costAmount,
      cost_currency: b.costCurrency,
      status: b.status,
      created_by: b.createdBy,
      created_at: b.createdAt,
      ...common,
    })),
  );
  await insertRows(
    raw,
    "vouchers",
    data.vouchers.map((v) => ({
      id: v.id,
      type: v.type,
      direction: v.direction,
      amount: v.amount,
      currency: v.currency,
      rate_to_base: v.rateToBase,
      cashbox_id: v.cashboxId,
      booking_id: v.bookingId,
      party_type: v.partyType,
      party_id: v.partyId,
      party_name: v.partyName,
      note: v.note,
      date: v.date,
      number: v.number,
      local_number: v.localNumber,
      reverses_id: v.reversesId,
      reversed_by: v.reversedBy,
      created_at: v.createdAt,
      ...common,
    })),
  );
}

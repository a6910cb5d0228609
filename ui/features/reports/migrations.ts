import type { LocalMigration } from "../../core/db/types";

// Indexes that let the reports read sums and periods instead of whole tables. The wide ones hold every column
// their query reads, so that the engine never visits the table's rows for them.
export const reportsMigrations: readonly LocalMigration[] = [
  {
    id: "reports_001",
    sql: `CREATE INDEX IF NOT EXISTS bookings_tenant_travel ON bookings (tenant_id, travel_date, created_at);
CREATE INDEX IF NOT EXISTS bookings_id_balance ON bookings (id, tenant_id, deleted_at, status, cost_currency, sale_currency);
CREATE INDEX IF NOT EXISTS vouchers_tenant_date ON vouchers (tenant_id, date, created_at);
CREATE INDEX IF NOT EXISTS vouchers_tenant_cashbox ON vouchers (tenant_id, cashbox_id, date, direction, amount);
CREATE INDEX IF NOT EXISTS vouchers_tenant_booking_party ON vouchers
  (tenant_id, booking_id, party_type, currency, type, direction, amount);
CREATE INDEX IF NOT EXISTS vouchers_tenant_party ON vouchers
  (tenant_id, party_type, party_id, currency, party_name, booking_id, type, direction, amount, rate_to_base, date, created_at)`,
  },
  {
    id: "reports_002",
    // The dashboard counts open bookings and finds the earliest travelling ones waiting for documents without
    // visiting the table.
    sql: "CREATE INDEX IF NOT EXISTS bookings_tenant_status_live ON bookings (tenant_id, status, deleted_at, travel_date, created_at)",
  },
];

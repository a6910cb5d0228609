import type { LocalMigration } from "../core/db";
import { bookingsMigrations } from "../features/bookings/migrations";
import { documentsMigrations } from "../features/documents/migrations";
import { financeMigrations } from "../features/finance/migrations";
import { reportsMigrations } from "../features/reports/migrations";
import { suppliersMigrations } from "../features/suppliers/migrations";
import { travelersMigrations } from "../features/travelers/migrations";

/** Every feature's list, in the order in which a fresh database is built. */
export const appLocalMigrations: readonly LocalMigration[] = [
  ...travelersMigrations,
  ...documentsMigrations,
  ...suppliersMigrations,
  ...bookingsMigrations,
  ...financeMigrations,
  ...reportsMigrations,
];

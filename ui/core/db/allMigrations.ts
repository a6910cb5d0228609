import { bookingsMigrations } from "../../features/bookings/migrations";
import { documentsMigrations } from "../../features/documents/migrations";
import { financeMigrations } from "../../features/finance/migrations";
import { suppliersMigrations } from "../../features/suppliers/migrations";
import { travelersMigrations } from "../../features/travelers/migrations";
import type { LocalMigration } from "./types";

/** Every feature's list, in the order in which a fresh database is built. */
export const allLocalMigrations: readonly LocalMigration[] = [
  ...travelersMigrations,
  ...documentsMigrations,
  ...suppliersMigrations,
  ...bookingsMigrations,
  ...financeMigrations,
];

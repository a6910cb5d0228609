import { getLocalDb } from "../../core/db";
import { currentTenantId, repositoryChoice } from "../../core/feature";
import { getSession } from "../../core/session";
import { syncNow } from "../../core/sync";
import { createLocalBookingRepository } from "./localRepository";
import { createServerBookingRepository } from "./serverRepository";
import type { BookingRepository } from "./types";

const choice = repositoryChoice<BookingRepository>({
  feature: "bookings",
  tables: ["bookings", "service_types"],
  warning: "[bookings] local tables missing (core/db migrate not run yet): using the server API",
  server: () => createServerBookingRepository(),
  local: (server) =>
    createLocalBookingRepository({
      db: getLocalDb,
      tenantId: currentTenantId,
      userId: () => getSession()?.user.id ?? null,
      server,
      syncNow,
    }),
});

/** The repository of this run: local inside the desktop host, the server's otherwise. */
export const bookingRepository = choice.get;
export const setBookingRepositoryForTests = choice.setForTests;

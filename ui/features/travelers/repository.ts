import { getLocalDb } from "../../core/db";
import { currentTenantId, repositoryChoice } from "../../core/feature";
import { syncNow } from "../../core/sync";
import { createLocalTravelerRepository } from "./localRepository";
import { createServerTravelerRepository } from "./serverRepository";
import type { TravelerRepository } from "./types";

const choice = repositoryChoice<TravelerRepository>({
  feature: "travelers",
  tables: ["travelers"],
  server: () => createServerTravelerRepository(),
  local: (server) =>
    createLocalTravelerRepository({
      db: getLocalDb,
      tenantId: currentTenantId,
      mergeOnServer: server.merge,
      syncNow,
    }),
});

/** The repository of this run: local inside the desktop host, the server's otherwise. */
export const travelerRepository = choice.get;
export const setTravelerRepositoryForTests = choice.setForTests;

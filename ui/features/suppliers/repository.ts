import { getLocalDb } from "../../core/db";
import { currentTenantId, repositoryChoice } from "../../core/feature";
import { createLocalSupplierRepository } from "./localRepository";
import { createServerSupplierRepository } from "./serverRepository";
import type { SupplierRepository } from "./types";

const choice = repositoryChoice<SupplierRepository>({
  feature: "suppliers",
  tables: ["suppliers"],
  server: () => createServerSupplierRepository(),
  local: () => createLocalSupplierRepository({ db: getLocalDb, tenantId: currentTenantId }),
});

/** The repository of this run: local inside the desktop host, the server's otherwise. */
export const supplierRepository = choice.get;
export const setSupplierRepositoryForTests = choice.setForTests;

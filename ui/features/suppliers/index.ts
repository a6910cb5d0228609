// What other features use: the repository, the cached reads and the supplier choices.
export { supplierRepository } from "./repository";
export { supplierKeys } from "./keys";
export { useSupplierOptions } from "./queries";
export { SupplierError } from "./errors";
export { supplierTypeLabel } from "./display";
export type { Supplier, SupplierPage, SupplierRepository, SupplierSummary } from "./types";

// What every feature builds on: the repository choice, its error class, mutations with toasts, the local
// table description, toasts and permission checks. The shell imports toasts.ts and user.ts directly, so the
// first screen does not load the rest of the kit.
export { repositoryChoice } from "./repositoryChoice";
export type { RepositoryChoice } from "./repositoryChoice";
export { FeatureError, featureErrorText } from "./errors";
export { ReadFailure } from "./ReadFailure";
export { reportFailure, useFeatureMutation } from "./mutation";
export type { FeatureMutation } from "./mutation";
export { localTable } from "./localTable";
export { stampedCache } from "./stampedCache";
export type { ColumnType, LocalTable, SyncedRecord } from "./localTable";
export { getToasts, notify } from "./toasts";
export { can, currentTenantId, useCan } from "./user";

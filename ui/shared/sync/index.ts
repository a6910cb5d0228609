import { z } from "zod";

export const SYNC_ENTITY_PATTERN = /^[a-z_][a-z0-9_]*$/;

export const SyncEntity = z.string().regex(SYNC_ENTITY_PATTERN);
export type SyncEntity = z.infer<typeof SyncEntity>;

export const KNOWN_SYNC_ENTITIES = [
  "travelers",
  "documents",
  "bookings",
  "booking_travelers",
  "vouchers",
  "cashboxes",
  "exchange_rates",
  "cash_closings",
  "suppliers",
] as const;

export const PUSH_MAX_CHANGES = 1000;
export const PULL_PAGE_SIZE = 500;

export const syncRoutes = {
  base: "/sync",
  push: "/sync/push",
  pull: "/sync/pull",
  status: "/sync/status",
} as const;

export { SyncPermissions } from "../auth/permissions";

const Uuid = z
  .string()
  .regex(/^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/);

export const ChangeOp = z.enum(["upsert", "delete"]);
export type ChangeOp = z.infer<typeof ChangeOp>;

export const Change = z.object({
  entity: SyncEntity,
  id: Uuid,
  op: ChangeOp,
  data: z.record(z.string(), z.unknown()),
  clientTs: z.iso.datetime(),
});
export type Change = z.infer<typeof Change>;

export const PushRequest = z.object({
  deviceId: Uuid,
  changes: z.array(Change).max(PUSH_MAX_CHANGES),
});
export type PushRequest = z.infer<typeof PushRequest>;

export const PushResponse = z.object({
  accepted: z.array(Uuid),
  rejected: z.array(z.object({ id: Uuid, reason: z.string() })),
});
export type PushResponse = z.infer<typeof PushResponse>;

export const PullQuery = z.object({
  since: z.coerce.number().int().min(0).default(0),
  deviceId: Uuid.optional(),
});
export type PullQuery = z.infer<typeof PullQuery>;

export const PullResponse = z.object({
  version: z.number().int(),
  changes: z.array(Change),
  hasMore: z.boolean(),
});
export type PullResponse = z.infer<typeof PullResponse>;

export const SyncStatus = z.object({
  latestVersion: z.number().int(),
  lastPulledVersion: z.number().int(),
  lastPushAt: z.iso.datetime().nullable(),
  lastPullAt: z.iso.datetime().nullable(),
});
export type SyncStatus = z.infer<typeof SyncStatus>;

/** `passport_issue_date` → `passportIssueDate`. */
export function toCamelCase(column: string): string {
  return column.replace(/_([a-z0-9])/g, (_, c: string) => c.toUpperCase());
}

/** `passportIssueDate` → `passport_issue_date`. */
export function toSnakeCase(field: string): string {
  return field.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
}

export function mapKeys(
  data: Record<string, unknown>,
  map: (key: string) => string,
): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(data)) out[map(key)] = value;
  return out;
}

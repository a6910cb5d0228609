import catalogue from "../data/permissions.json";

/** A permission key ("bookings.view_cost") or, in role definitions, a wildcard ("*", "finance.*"). */
export type PermissionKey = string;

export interface PermissionGroup {
  module: string;
  permissions: PermissionKey[];
}

export const ALL: PermissionKey = "*";

export const PERMISSION_GROUPS: readonly PermissionGroup[] = catalogue.groups.map((group) => ({
  module: group.module,
  permissions: group.permissions.map((permission) => permission.key),
}));

export const ALL_PERMISSIONS: readonly PermissionKey[] = PERMISSION_GROUPS.flatMap(
  (group) => group.permissions,
);

/** Arabic labels of the role editor; a module or key without one is shown under its raw name. */
export const PERMISSION_MODULE_LABELS: Readonly<Record<string, string>> = Object.fromEntries(
  catalogue.groups.map((group) => [group.module, group.label]),
);
export const PERMISSION_LABELS: Readonly<Record<PermissionKey, string>> = Object.fromEntries(
  catalogue.groups.flatMap((group) =>
    group.permissions.map((permission) => [permission.key, permission.label]),
  ),
);

function permissionMap<Member extends string>(module: string): Readonly<Record<Member, PermissionKey>> {
  const group = catalogue.groups.find((candidate) => candidate.module === module);
  if (!group) throw new Error(`unknown permission module ${module}`);
  return Object.fromEntries(
    group.permissions.map((permission) => [permission.member, permission.key]),
  ) as Record<Member, PermissionKey>;
}

export const TravelersPermissions = permissionMap<"view" | "create" | "update" | "delete" | "merge">(
  "travelers",
);
export const DocumentsPermissions = permissionMap<"view" | "upload" | "delete" | "types_manage">("documents");
export const BookingsPermissions = permissionMap<
  "view" | "create" | "update" | "change_status" | "cancel" | "view_cost" | "service_types_manage"
>("bookings");
export const FinancePermissions = permissionMap<
  | "view"
  | "vouchers_create"
  | "vouchers_reverse"
  | "cashboxes_manage"
  | "rates_manage"
  | "closing_create"
  | "balances_view"
>("finance");
export const SuppliersPermissions = permissionMap<"view" | "manage">("suppliers");
export const ReportsPermissions = permissionMap<"view" | "dashboard_view" | "export">("reports");
export const AuthPermissions = permissionMap<"users_manage" | "roles_manage" | "settings_manage">("auth");
export const AuditPermissions = permissionMap<"view">("audit");
export const SyncPermissions = permissionMap<"use">("sync");

const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** A role's list of keys and wildcards as the sorted effective keys; unknown keys are dropped. */
export function expandPermissions(list: readonly PermissionKey[]): PermissionKey[] {
  if (list.includes(ALL)) return [ALL];
  const keys = new Set<PermissionKey>();
  for (const entry of list) {
    if (entry.endsWith(".*")) {
      const prefix = entry.slice(0, -1);
      for (const key of ALL_PERMISSIONS) if (key.startsWith(prefix)) keys.add(key);
    } else if (ALL_PERMISSIONS.includes(entry)) {
      keys.add(entry);
    }
  }
  return [...keys].sort(byCodeUnits);
}

/** Granted lists are expanded already: only "*" is interpreted here. */
export function hasPermission(granted: readonly PermissionKey[], key: PermissionKey): boolean {
  return granted.includes(ALL) || granted.includes(key);
}

export interface DefaultRole {
  key: string;
  name: string;
  permissions: PermissionKey[];
}

export const DEFAULT_ROLES: readonly DefaultRole[] = catalogue.defaultRoles.map((role) => ({
  key: role.key,
  name: role.name,
  permissions: expandPermissions(role.grants).filter((key) => !role.except.includes(key)),
}));

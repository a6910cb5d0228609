import { apiJson, jsonInit, type ListPage } from "../../core/api";
import { AUDIT_PAGE_SIZE, auditRoutes, type AuditLogEntry } from "../../shared/audit";
import {
  authRoutes,
  type Device,
  type OfficeSettings,
  type PermissionGroup,
  type Role,
  type User,
} from "../../shared/auth";

export type { AuditLogEntry, Device, OfficeSettings, PermissionGroup, Role, User };

export interface AuditFilters {
  entity: string;
  from: string;
  to: string;
  page: number;
}

/** Cache keys of the administration screens. */
export const adminKeys = {
  users: ["users"] as const,
  roles: ["roles"] as const,
  permissions: ["permissions"] as const,
  devices: ["devices"] as const,
  audit: (filters: AuditFilters) =>
    ["audit", filters.entity, filters.from, filters.to, filters.page] as const,
  officeSettings: ["office-settings"] as const,
};

export interface CreateUserBody {
  name: string;
  phone: string;
  password: string;
  roleId: string;
}
export type UpdateUserBody = Partial<Omit<CreateUserBody, "password"> & { isActive: boolean }>;
export interface RoleBody {
  name: string;
  permissions: string[];
}

export function auditQueryString({ entity, from, to, page }: AuditFilters): string {
  const query = new URLSearchParams({ page: String(page), pageSize: String(AUDIT_PAGE_SIZE) });
  if (entity) query.set("entity", entity);
  if (from) query.set("from", from);
  if (to) query.set("to", to);
  return query.toString();
}

// Ids come from the server; encoding keeps one that is not a plain UUID from changing the path.
const id = (value: string) => encodeURIComponent(value);

export const adminApi = {
  listUsers: () => apiJson<User[]>(authRoutes.users),
  createUser: (body: CreateUserBody) => apiJson<User>(authRoutes.users, jsonInit("POST", body)),
  updateUser: (userId: string, body: UpdateUserBody) =>
    apiJson<User>(authRoutes.user(id(userId)), jsonInit("PATCH", body)),
  resetPassword: (userId: string, password: string) =>
    apiJson<unknown>(authRoutes.resetPassword(id(userId)), jsonInit("POST", { password })),
  listRoles: () => apiJson<Role[]>(authRoutes.roles),
  createRole: (body: RoleBody) => apiJson<Role>(authRoutes.roles, jsonInit("POST", body)),
  updateRole: (roleId: string, body: RoleBody) =>
    apiJson<Role>(authRoutes.role(id(roleId)), jsonInit("PATCH", body)),
  deleteRole: (roleId: string) => apiJson<unknown>(authRoutes.role(id(roleId)), { method: "DELETE" }),
  permissions: () => apiJson<PermissionGroup[]>(authRoutes.permissions),
  listDevices: () => apiJson<Device[]>(authRoutes.devices),
  revokeDevice: (deviceId: string) =>
    apiJson<unknown>(authRoutes.revokeDevice(id(deviceId)), { method: "POST" }),
  officeSettings: () => apiJson<OfficeSettings>(authRoutes.officeSettings),
  saveOfficeSettings: (body: Partial<OfficeSettings>) =>
    apiJson<OfficeSettings>(authRoutes.officeSettings, jsonInit("PATCH", body)),
  audit: (filters: AuditFilters) =>
    apiJson<ListPage<AuditLogEntry>>(`${auditRoutes.list}?${auditQueryString(filters)}`),
};

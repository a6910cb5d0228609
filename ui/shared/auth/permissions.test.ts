import { describe, expect, it } from "vitest";
import catalogue from "../data/permissions.json";
import * as permissions from "./permissions";

describe("permission catalogue", () => {
  it("exposes every module's keys under their member names", () => {
    const maps: Record<string, Record<string, string>> = {
      travelers: permissions.TravelersPermissions,
      documents: permissions.DocumentsPermissions,
      bookings: permissions.BookingsPermissions,
      finance: permissions.FinancePermissions,
      suppliers: permissions.SuppliersPermissions,
      reports: permissions.ReportsPermissions,
      auth: permissions.AuthPermissions,
      audit: permissions.AuditPermissions,
      sync: permissions.SyncPermissions,
    };
    expect(Object.keys(maps)).toEqual(catalogue.groups.map((group) => group.module));
    for (const group of catalogue.groups) {
      expect(maps[group.module]).toEqual(
        Object.fromEntries(group.permissions.map((permission) => [permission.member, permission.key])),
      );
    }
    expect(permissions.ALL_PERMISSIONS).toHaveLength(33);
    expect(permissions.BookingsPermissions.service_types_manage).toBe("bookings.service_types.manage");
  });

  it("labels modules and keys for the role editor", () => {
    expect(permissions.PERMISSION_MODULE_LABELS.audit).toBe("سجل العمليات");
    expect(permissions.PERMISSION_LABELS["finance.closing.create"]).toBe("إقفال الصندوق");
  });
});

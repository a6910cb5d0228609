import { describe, expect, it } from "vitest";
import { auditActionLabel, auditChangeLines, formatAuditValue } from "./audit";

const roleId = "3f0c2a8e-1b7d-4c55-9a0e-2b6f8d4c1a90";
const roles = { [roleId]: "محاسب" };

describe("audit lines", () => {
  it("lists a new record's members, the role id as the role's name", () => {
    expect(auditChangeLines(null, { name: "سامر", roleId }, roles)).toEqual(["الاسم: سامر", "الدور: محاسب"]);
  });

  it("shows one line for a changed flag and skips unchanged members", () => {
    expect(auditChangeLines({ name: "x", isActive: true }, { name: "x", isActive: false })).toEqual([
      "فعّال: نعم ← لا",
    ]);
  });

  it("marks removed members and keeps the order before, then after", () => {
    expect(auditChangeLines({ address: "حلب", zeta: 1 }, { alpha: [1, 2] })).toEqual([
      "العنوان: حلب (حُذف)",
      "zeta: 1 (حُذف)",
      "alpha: 2 عنصر",
    ]);
    expect(auditChangeLines({ phone: "0911111111" }, null)).toEqual(["الموبايل: 0911111111 (حُذف)"]);
  });

  it.each([
    [null, "—"],
    ["", "—"],
    [false, "لا"],
    [{ a: 1 }, "…"],
    [12.5, "12.5"],
    ["0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b"],
    ["0F8FAD5B-D9CB-469F-A165-70867728950E", "0F8FAD5B-D9CB-469F-A165-70867728950E"],
  ])("formats %j as %s", (value, shown) => {
    expect(formatAuditValue(value)).toBe(shown);
  });

  it("labels unknown actions by their raw name", () => {
    expect(auditActionLabel("merge")).toEqual({ label: "دمج", tone: "warn" });
    expect(auditActionLabel("restore")).toEqual({ label: "restore", tone: "neutral" });
  });
});

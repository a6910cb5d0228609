import { describe, expect, it } from "vitest";
import { Change, PullQuery, PushRequest, SyncPermissions, toCamelCase, toSnakeCase } from ".";

describe("field names", () => {
  it.each([
    ["passport_issue_date", "passportIssueDate"],
    ["saudi_residence_no", "saudiResidenceNo"],
    ["tenant_id", "tenantId"],
    ["id", "id"],
  ])("%s ⇄ %s", (column, field) => {
    expect(toCamelCase(column)).toBe(field);
    expect(toSnakeCase(field)).toBe(column);
  });

  it("does not map back a column whose underscore precedes a digit", () => {
    expect(toSnakeCase(toCamelCase("line_2"))).not.toBe("line_2");
  });
});

describe("shapes", () => {
  const change = {
    entity: "travelers",
    id: "0A1B2C3D-0000-4000-8000-000000000001",
    op: "upsert",
    data: { id: "x" },
    clientTs: "2026-01-01T00:00:00.000Z",
  };

  it("accepts a change and refuses bad entities, ops and times", () => {
    expect(Change.safeParse(change).success).toBe(true);
    for (const bad of [
      { entity: "Travelers" },
      { op: "remove" },
      { clientTs: "2026-01-01T00:00:00+02:00" },
      { id: "x" },
    ]) {
      expect(Change.safeParse({ ...change, ...bad }).success).toBe(false);
    }
  });

  it("limits a push to 1000 changes and reads since as a whole number", () => {
    const push = (n: number) => ({ deviceId: change.id, changes: Array(n).fill(change) });
    expect(PushRequest.safeParse(push(1000)).success).toBe(true);
    expect(PushRequest.safeParse(push(1001)).success).toBe(false);
    expect(PullQuery.parse({})).toEqual({ since: 0 });
    expect(PullQuery.parse({ since: "42" }).since).toBe(42);
    expect(PullQuery.safeParse({ since: "-1" }).success).toBe(false);
    expect(PullQuery.safeParse({ since: "1.5" }).success).toBe(false);
    expect(SyncPermissions.use).toBe("sync.use");
  });
});

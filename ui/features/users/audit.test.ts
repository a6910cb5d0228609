import { describe, expect, it } from "vitest";
import { auditQueryString } from "./api";
describe("audit query", () => {
  it("sends page and size always, filters only when set", () => {
    expect(auditQueryString({ entity: "", from: "", to: "", page: 1 })).toBe("page=1&pageSize=50");
    expect(auditQueryString({ entity: "users", from: "2024-01-01", to: "", page: 3 })).toBe(
      "page=3&pageSize=50&entity=users&from=2024-01-01",
    );
  });
});

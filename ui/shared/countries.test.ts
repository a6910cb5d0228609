import { describe, expect, it } from "vitest";
import { COUNTRIES, EXTRA_NATIONALITIES, countryByIso3 } from "./countries";

describe("country table", () => {
  it("holds 198 distinct countries, the priority group first", () => {
    expect(COUNTRIES).toHaveLength(198);
    expect(new Set(COUNTRIES.map((c) => c.iso)).size).toBe(198);
    expect(new Set(COUNTRIES.map((c) => c.iso3)).size).toBe(198);
    expect(COUNTRIES.slice(0, 3).map((c) => c.iso)).toEqual(["SY", "LB", "JO"]);
    expect(COUNTRIES[37].iso).toBe("GR");
    expect(COUNTRIES[38].iso).toBe("AF");
    expect(COUNTRIES[197].iso).toBe("ZW");
  });

  it("has well-formed codes and every text filled", () => {
    for (const c of COUNTRIES) {
      expect(c.iso).toMatch(/^[A-Z]{2}$/);
      expect(c.iso3).toMatch(/^[A-Z]{3}$/);
      expect(c.dial).toMatch(/^[1-9]\d{0,3}$/);
      expect(c.name.trim()).not.toBe("");
      expect(c.nationality.trim()).not.toBe("");
    }
    expect(countryByIso3("RKS")?.iso).toBe("XK");
    expect(COUNTRIES.filter((c) => c.dial === "1").map((c) => c.iso)).toEqual(["US", "CA"]);
    expect(EXTRA_NATIONALITIES.map((n) => n.iso3)).toEqual(["XXA", "XXB"]);
  });
});

import { describe, expect, it } from "vitest";
import {
  addDays,
  formatDayFirst,
  initialMonthView,
  isOutOfRange,
  leadingBlanks,
  maskDayFirst,
  parseCalendarValue,
  parseDayFirst,
  tabStopDay,
  yearOptions,
} from "./calendarRules";
import { normalizeDigits } from "./digits";
import { filterOptions, normalizeForMatch } from "./match";
import { COUNTRIES } from "../shared/countries";
import { composePhone, splitPhone } from "./phone";

describe("normalizeDigits", () => {
  it.each([
    ["٠٩٤٤١٢٣٤٥٦", "0944123456"],
    ["۰۹۴۴۱۲۳۴۵۶", "0944123456"],
    ["شارع ٥ بناء ۷", "شارع 5 بناء 7"],
    ["abc 123", "abc 123"],
  ])("%s → %s", (input, output) => expect(normalizeDigits(input)).toBe(output));
});

describe("calendar rules", () => {
  it("parses only full dates and months", () => {
    expect(parseCalendarValue("2024-06-15")).toEqual({ year: 2024, month: 5, day: 15 });
    expect(parseCalendarValue("2024-06")).toEqual({ year: 2024, month: 5, day: 1 });
    for (const bad of ["", "2024-6-1", "2024-13-01", "2024-02-30", "15/06/2024", "2024-06-15T00:00"]) {
      expect(parseCalendarValue(bad)).toBeNull();
    }
  });

  it("opens on the value, else on a max that lies in the past, else on this month", () => {
    expect(initialMonthView("2021-03-04", "2000-05-31", "2026-12-16")).toEqual({ year: 2021, month: 2 });
    expect(initialMonthView("", "2000-05-31", "2026-12-16")).toEqual({ year: 2000, month: 4 });
    expect(initialMonthView("", "2030-01-01", "2026-12-16")).toEqual({ year: 2026, month: 11 });
  });

  it("lists years from max down to min and adds a shown year outside them", () => {
    expect(yearOptions(undefined, "2000-05-31", 2000, "2026-12-16").slice(0, 2)).toEqual([2000, 1999]);
    expect(yearOptions(undefined, "2000-05-31", 2000, "2026-12-16").at(-1)).toBe(1926);
    expect(yearOptions("2020-01-01", "2022-12-31", 2030, "2026-12-16")).toEqual([2030, 2022, 2021, 2020]);
    expect(yearOptions(undefined, undefined, 2026, "2026-12-16")[0]).toBe(2046);
  });

  it("disables days and months beyond the limits cut to their length", () => {
    expect(isOutOfRange("2000-06-01", undefined, "2000-05-31")).toBe(true);
    expect(isOutOfRange("2000-05-31", undefined, "2000-05-31")).toBe(false);
    expect(isOutOfRange("2000-05", undefined, "2000-05-31")).toBe(false);
    expect(isOutOfRange("2000-06", undefined, "2000-05-31")).toBe(true);
    expect(isOutOfRange("2024-01-09", "2024-01-10")).toBe(true);
    expect(isOutOfRange("2024-01", "2024-01-10")).toBe(false);
  });

  it("counts blank cells from Saturday", () => {
    expect(leadingBlanks(2024, 5)).toBe(0); // June 2024 starts on a Saturday
    expect(leadingBlanks(2024, 2)).toBe(6); // March 2024 starts on a Friday
    expect(leadingBlanks(2024, 8)).toBe(1); // September 2024 starts on a Sunday
  });

  it("moves across month ends and picks the tab stop", () => {
    expect(addDays("2024-01-31", 1)).toBe("2024-02-01");
    expect(addDays("2024-03-01", -7)).toBe("2024-02-23");
    expect(tabStopDay({ year: 2024, month: 5 }, "2024-06-20", "2024-06-03")).toBe(20);
    expect(tabStopDay({ year: 2024, month: 5 }, "2024-07-20", "2024-06-03")).toBe(3);
    expect(tabStopDay({ year: 2024, month: 6 }, "", "2024-06-03")).toBe(1);
  });
});

describe("day-first date text", () => {
  it.each([
    ["25/07/1978", "date", "1978-07-25"],
    ["5/7/1978", "date", "1978-07-05"],
    [" 25-07-1978 ", "date", "1978-07-25"],
    ["25.07.1978", "date", "1978-07-25"],
    ["25 07 1978", "date", "1978-07-25"],
    ["25071978", "date", "1978-07-25"],
    ["٢٥/٠٧/١٩٧٨", "date", "1978-07-25"],
    ["1978-07-25", "date", "1978-07-25"],
    ["29/02/2024", "date", "2024-02-29"],
    ["", "date", ""],
    ["   ", "date", ""],
    ["29/02/2023", "date", null],
    ["07/25/1978", "date", null],
    ["00/07/1978", "date", null],
    ["25/00/1978", "date", null],
    ["25/07/78", "date", null],
    ["25/07/", "date", null],
    ["1978/07/25", "date", null],
    ["07/2024", "month", "2024-07"],
    ["7-2024", "month", "2024-07"],
    ["072024", "month", "2024-07"],
    ["2024-07", "month", "2024-07"],
    ["13/2024", "month", null],
    ["25/07/1978", "month", null],
  ] as const)("%j as a %s → %j", (text, mode, value) => expect(parseDayFirst(text, mode)).toBe(value));

  it.each([
    ["1978-07-25", "date", "25/07/1978"],
    ["0987-01-02", "date", "02/01/0987"],
    ["2024-07", "month", "07/2024"],
    ["2024-07", "date", ""],
    ["1978-07-25", "month", ""],
    ["2023-02-29", "date", ""],
    ["", "date", ""],
  ] as const)("%j shown as a %s → %j", (value, mode, text) => expect(formatDayFirst(value, mode)).toBe(text));

  it.each([
    ["2", "25", "date", "25/"],
    ["25/0", "25/07", "date", "25/07/"],
    ["25/07/197", "25/07/1978", "date", "25/07/1978"],
    ["25/", "25//", "date", "25/"],
    ["25/", "25", "date", "25"],
    ["", "25/07/1978", "date", "25/07/1978"],
    ["0", "07", "month", "07/"],
    ["07/", "07/2", "month", "07/2"],
  ] as const)("typing %j → %j in a %s field shows %j", (before, typed, mode, shown) =>
    expect(maskDayFirst(before, typed, mode)).toBe(shown),
  );
});

describe("search matching", () => {
  const options = [
    { value: "1", label: "أسامة" },
    { value: "SY", label: "🇸🇾 سورية (SYR)", keywords: "سوريا SY" },
    { value: "2", label: "مصطفى" },
  ];

  it("folds alef forms, taa marbuta and alef maqsura", () => {
    expect(normalizeForMatch("  أسامة ")).toBe("اسامه");
    expect(filterOptions(options, "اسامه").map((o) => o.value)).toEqual(["1"]);
    expect(filterOptions(options, "مصطفي").map((o) => o.value)).toEqual(["2"]);
  });

  it("searches labels and keywords, case-insensitively, and keeps order when empty", () => {
    expect(filterOptions(options, "syr").map((o) => o.value)).toEqual(["SY"]);
    expect(filterOptions(options, "سوريا").map((o) => o.value)).toEqual(["SY"]);
    expect(filterOptions(options, " ").map((o) => o.value)).toEqual(["1", "SY", "2"]);
  });
});

describe("phone numbers", () => {
  const countries = [
    { iso: "SY", dial: "963", trunk: "0" },
    { iso: "DE", dial: "49", trunk: "0" },
    { iso: "US", dial: "1" },
    { iso: "CA", dial: "1" },
    { iso: "AG", dial: "1268" },
    { iso: "BS", dial: "1242" },
  ];

  it.each([
    ["+12685551234", { iso: "AG", local: "5551234" }],
    ["+12125551234", { iso: "US", local: "2125551234" }],
    ["+963944123456", { iso: "SY", local: "0944123456" }],
    [" 0944123456 ", { iso: "SY", local: "0944123456" }],
    ["+8881234", { iso: "SY", local: "+8881234" }],
    ["+49 30 1234", { iso: "DE", local: "301234" }],
  ])("splits %s", (stored, parts) => expect(splitPhone(stored, countries)).toEqual(parts));

  it.each([
    ["DE", "030 1234", "+49301234"],
    ["SY", "944123456", "0944123456"],
    ["SY", "0944123456", "0944123456"],
    ["US", "", ""],
    ["SY", " - ", ""],
  ])("composes %s + %s", (iso, local, stored) => expect(composePhone(iso, local, countries)).toBe(stored));

  // Where the leading 0 belongs to the number it stays; only a trunk prefix is dropped.
  it.each([
    ["IT", "06 1234 5678", "+390612345678"],
    ["CI", "07 07 12 34 56", "+2250707123456"],
    ["BJ", "01 97 12 34 56", "+2290197123456"],
    ["CG", "06 612 3456", "+242066123456"],
    ["SY", "011 223 3445", "0112233445"],
    ["GB", "020 7946 0018", "+442079460018"],
    ["RU", "8 912 345 67 89", "+79123456789"],
    ["HU", "06 1 234 5678", "+3612345678"],
  ])("composes %s + %s with the real table as %s, and reopens it unchanged", (iso, local, stored) => {
    expect(composePhone(iso, local, COUNTRIES)).toBe(stored);
    const reopened = splitPhone(stored, COUNTRIES);
    expect(reopened.iso).toBe(iso);
    expect(composePhone(reopened.iso, reopened.local, COUNTRIES)).toBe(stored);
  });

  it("dials the Vatican through Italy's code", () => {
    expect(COUNTRIES.find((c) => c.iso === "VA")?.dial).toBe("39");
    expect(splitPhone("+390669812345", COUNTRIES).iso).toBe("IT");
  });
});

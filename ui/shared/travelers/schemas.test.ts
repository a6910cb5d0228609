import { describe, expect, it } from "vitest";
import { firstErrors } from "../validation";
import { travelerEditInputOn } from "./schemas";

const stored = {
  fullName: "محمد أحمد",
  fatherName: "أحمد",
  motherName: "فاطمة",
  mobile: "0944123456",
  address: "دمشق",
  birthDate: "1990-05-01",
  passportNo: "N01234567",
  passportExpiry: "2026-01-01",
};

describe("traveller edit form", () => {
  it("keeps an expired passport that was not touched", () => {
    expect(travelerEditInputOn(false, "2026-06-15").safeParse(stored).success).toBe(true);
  });

  it("refuses an expiry changed to a past date, and still checks the other date rules", () => {
    const parsed = travelerEditInputOn(true, "2026-06-15").safeParse({
      ...stored,
      passportIssueDate: "2026-07-01",
    });
    expect(parsed.success).toBe(false);
    expect(firstErrors(parsed.error!)).toEqual({
      passportExpiry: "الجواز منتهي",
      passportIssueDate: "تاريخ الإصدار لا يكون بعد اليوم",
    });
  });
});

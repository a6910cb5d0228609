import { z } from "zod";
import { crossRule, isoDate, object, optional, text, uuid, withDefault } from "../validation";

export const DATE_INVALID = "تاريخ غير صحيح";
export const PERIOD_REVERSED = "بداية الفترة بعد نهايتها";
export const MONTH_INVALID = "الشهر بصيغة YYYY-MM";

export const EXPORT_FORMATS = ["pdf", "xlsx"] as const;
export type ExportFormat = (typeof EXPORT_FORMATS)[number];
export const PROFIT_GROUP_BY = ["service", "month", "user"] as const;

const oneOf = (values: readonly string[], message: string) =>
  text(message).refine((v) => values.includes(v), message);

const format = optional(oneOf(EXPORT_FORMATS, "صيغة التصدير غير صحيحة"));
const date = optional(isoDate(DATE_INVALID));

function period<T extends z.ZodRawShape>(shape: T) {
  return crossRule(
    object({ from: date, to: date, format, ...shape }),
    "to",
    PERIOD_REVERSED,
    (v) => typeof v.from === "string" && typeof v.to === "string" && v.from > v.to,
  );
}

export const ProfitQuery = period({
  groupBy: withDefault(oneOf(PROFIT_GROUP_BY, "طريقة التجميع غير صحيحة"), "month"),
});
export type ProfitQuery = z.output<typeof ProfitQuery>;

export const CashMovementQuery = period({ cashboxId: optional(uuid("اختر الصندوق")) });
export type CashMovementQuery = z.output<typeof CashMovementQuery>;

export const BalancesQuery = object({ format });
export type BalancesQuery = z.output<typeof BalancesQuery>;

export const PnlQuery = object({
  month: optional(text(MONTH_INVALID).regex(/^\d{4}-(0[1-9]|1[0-2])$/, MONTH_INVALID)),
  format,
});
export type PnlQuery = z.output<typeof PnlQuery>;

import type { CurrencyCode, DatedRate } from "../finance";
import { monthRange } from "./dates";
import { profitReport, type ProfitTotals } from "./profit";
import { roundBase, voucherBase, type Names, type ReportBooking, type ReportVoucher } from "./rules";

export interface ExpenseLine {
  name: string;
  vouchers: number;
  amountBase: number;
}

export interface Pnl {
  month: string;
  from: string;
  to: string;
  bookings: ProfitTotals;
  expenses: ExpenseLine[];
  expensesBase: number;
  netBase: number;
  missingRates: CurrencyCode[];
}

export interface PnlInput {
  bookings: readonly ReportBooking[];
  vouchers: readonly ReportVoucher[];
  rates: readonly DatedRate[];
  serviceNames: Names;
  userNames: Names;
  month: string;
}

export function profitAndLoss(input: PnlInput): Pnl {
  const { from, to } = monthRange(input.month);
  const profit = profitReport({ ...input, from, to, groupBy: "month" });

  const groups = new Map<string, { vouchers: number; amount: number }>();
  for (const v of input.vouchers) {
    if (v.type !== "expense" || v.date < from || v.date > to) continue;
    const name = (v.partyName ?? "").trim() || "مصاريف أخرى";
    let group = groups.get(name);
    if (!group) {
      group = { vouchers: 0, amount: 0 };
      groups.set(name, group);
    }
    // A reversed expense and its reversal cancel out in the amount and are not counted.
    if (v.reversedBy == null && v.reversesId == null) group.vouchers += 1;
    group.amount += voucherBase(v, "out");
  }
  const expenses = [...groups]
    .map(([name, g]) => ({ name, vouchers: g.vouchers, amountBase: roundBase(g.amount) }))
    .filter((line) => line.amountBase !== 0)
    .sort((a, b) => (a.amountBase > b.amountBase ? -1 : a.amountBase < b.amountBase ? 1 : 0));
  let sum = 0;
  for (const line of expenses) sum += line.amountBase;
  const expensesBase = roundBase(sum);
  return {
    month: input.month,
    from,
    to,
    bookings: profit.totals,
    expenses,
    expensesBase,
    netBase: roundBase(profit.totals.profitBase - expensesBase),
    missingRates: profit.missingRates,
  };
}

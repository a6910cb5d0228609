import { roundMoney, signed, voucherNumber, type CurrencyCode, type VoucherType } from "../finance";
import { ascendingText, type ReportCashbox, type ReportVoucher } from "./rules";

export interface CashTotals {
  currency: CurrencyCode;
  opening: number;
  totalIn: number;
  totalOut: number;
  closing: number;
}

export interface CashboxMovement extends CashTotals {
  cashboxId: string;
  name: string;
}

export interface CashLine {
  voucherId: string;
  date: string;
  number: string | null;
  type: VoucherType;
  cashboxId: string;
  cashboxName: string;
  partyName: string | null;
  note: string | null;
  currency: CurrencyCode;
  in: number;
  out: number;
  balance: number;
}

export interface CashMovement {
  from: string;
  to: string;
  cashboxId: string | null;
  cashboxes: CashboxMovement[];
  currencies: CashTotals[];
  lines: CashLine[];
}

export interface CashMovementInput {
  cashboxes: readonly ReportCashbox[];
  vouchers: readonly ReportVoucher[];
  from: string;
  to: string;
  cashboxId?: string | null;
}

function shownCashboxes(input: CashMovementInput): ReportCashbox[] {
  if (input.cashboxId != null) return input.cashboxes.filter((c) => c.id === input.cashboxId);
  const withHistory = new Set(input.vouchers.filter((v) => v.date <= input.to).map((v) => v.cashboxId));
  return input.cashboxes.filter((c) => c.isActive || withHistory.has(c.id));
}

export function cashMovement(input: CashMovementInput): CashMovement {
  const { from, to } = input;
  const shown = shownCashboxes(input);
  const sums = new Map(shown.map((c) => [c.id, { opening: 0, totalIn: 0, totalOut: 0 }]));
  for (const v of input.vouchers) {
    const sum = sums.get(v.cashboxId);
    if (!sum || v.date > to) continue;
    if (v.date < from) sum.opening += signed(v);
    else if (v.direction === "in") sum.totalIn += v.amount;
    else sum.totalOut += v.amount;
  }

  const cashboxes: CashboxMovement[] = shown.map((c) => {
    const sum = sums.get(c.id)!;
    const opening = roundMoney(sum.opening, c.currency);
    const totalIn = roundMoney(sum.totalIn, c.currency);
    const totalOut = roundMoney(sum.totalOut, c.currency);
    return {
      cashboxId: c.id,
      name: c.name,
      currency: c.currency,
      opening,
      totalIn,
      totalOut,
      closing: roundMoney(opening + totalIn - totalOut, c.currency),
    };
  });

  const currencies = new Map<CurrencyCode, CashTotals>();
  for (const c of cashboxes) {
    const t = currencies.get(c.currency);
    if (!t) {
      currencies.set(c.currency, { currency: c.currency, opening: 0, totalIn: 0, totalOut: 0, closing: 0 });
    }
    const total = currencies.get(c.currency)!;
    total.opening = roundMoney(total.opening + c.opening, c.currency);
    total.totalIn = roundMoney(total.totalIn + c.totalIn, c.currency);
    total.totalOut = roundMoney(total.totalOut + c.totalOut, c.currency);
    total.closing = roundMoney(total.closing + c.closing, c.currency);
  }

  const byId = new Map(shown.map((c) => [c.id, c]));
  const running = new Map(cashboxes.map((c) => [c.cashboxId, c.opening]));
  const lines = input.vouchers
    .filter((v) => byId.has(v.cashboxId) && v.date >= from && v.date <= to)
    .sort((a, b) => ascendingText(a.date, b.date) || ascendingText(a.createdAt, b.createdAt))
    .map((v): CashLine => {
      const box = byId.get(v.cashboxId)!;
      const balance = roundMoney(running.get(box.id)! + signed(v), box.currency);
      running.set(box.id, balance);
      return {
        voucherId: v.id,
        date: v.date,
        number: voucherNumber(v),
        type: v.type,
        cashboxId: box.id,
        cashboxName: box.name,
        partyName: v.partyName ?? null,
        note: v.note ?? null,
        currency: box.currency,
        in: v.direction === "in" ? v.amount : 0,
        out: v.direction === "out" ? v.amount : 0,
        balance,
      };
    });

  return {
    from,
    to,
    cashboxId: input.cashboxId ?? null,
    cashboxes,
    currencies: [...currencies.values()],
    lines,
  };
}

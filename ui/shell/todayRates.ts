import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { apiJson } from "../core/api";
import { todayDate } from "../kit";
import { useCan } from "../core/feature/user";

export const BASE_CURRENCY = "USD";

/** One row of the rates in force on a date. */
export interface EffectiveRate {
  currency: string;
  rateToBase: number | null;
  date: string | null;
}

/** Today's rate per currency (units per dollar), the dollar first. */
export interface TodayRates {
  base: string;
  date: string;
  rates: ReadonlyMap<string, number>;
}

export function buildTodayRates(rows: readonly EffectiveRate[], today: string): TodayRates {
  const rates = new Map<string, number>([[BASE_CURRENCY, 1]]);
  for (const row of rows) if (row.rateToBase) rates.set(row.currency, row.rateToBase);
  return { base: BASE_CURRENCY, date: today, rates };
}

/**
 * Today's rates for users who may see finance; null until the first answer. Asked only by the screens
 * that show money, so nothing reads the rates before such a screen exists; every caller shares one read.
 */
export function useTodayRates(): TodayRates | null {
  const can = useCan();
  const today = todayDate();
  const allowed = can("finance.view");
  const { data } = useQuery({
    queryKey: ["finance", "rates", today],
    queryFn: () => apiJson<EffectiveRate[]>(`/exchange-rates?date=${today}`),
    enabled: allowed,
    staleTime: 60_000,
  });
  // Built once per answer, so a caller re-renders only when the rates change.
  const table = useMemo(() => (data ? buildTodayRates(data, today) : null), [data, today]);
  return allowed ? table : null;
}

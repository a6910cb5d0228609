import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { apiJson } from "../core/api";
import { todayDate } from "../kit";
import { useCan } from "../core/feature/user";
// The finance modules by name: through the barrel the first screen would carry every finance rule.
import { todayRatesFrom, type EffectiveRate, type TodayRates } from "../shared/finance/today";
import { financeRoutes } from "../shared/finance/vouchers";
import { financeKeys } from "../features/finance/keys";

export type { TodayRates };

const TODAY_RATES_FRESH_MS = 60_000;

/**
 * Today's rates for users who may see finance; null until the first answer. Asked only by the screens
 * that show money, so nothing reads the rates before such a screen exists; every caller shares one read.
 */
export function useTodayRates(): TodayRates | null {
  const can = useCan();
  const today = todayDate();
  const allowed = can("finance.view");
  const { data } = useQuery({
    queryKey: financeKeys.rates(today),
    queryFn: () => apiJson<EffectiveRate[]>(`${financeRoutes.rates}?date=${today}`),
    enabled: allowed,
    staleTime: TODAY_RATES_FRESH_MS,
  });
  // Built once per answer, so a caller re-renders only when the rates change.
  const table = useMemo(() => (data ? todayRatesFrom(today, data) : null), [data, today]);
  return allowed ? table : null;
}

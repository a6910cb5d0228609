import type { LocalDb } from "../../core/db";
import {
  cashMovement,
  dashboard,
  monthOf,
  monthRange,
  payables,
  periodOrMonth,
  profitAndLoss,
  profitReport,
  receivables,
} from "../../shared/reports";
import { localReads } from "./localReads";
import type { ReportReader } from "./types";

export interface LocalReportDeps {
  db: () => Promise<Pick<LocalDb, "select">>;
  tenantId: () => string;
  /** The device's calendar day, YYYY-MM-DD. */
  today: () => string;
  /** The signed-in user, whose name is the only one the device knows. */
  user: () => { id: string; name: string } | null;
  can: (permission: string) => boolean;
}

/** The reports computed from this device's database with the shared report rules. */
export function createLocalReports(deps: LocalReportDeps): ReportReader {
  const reads = async () => localReads(await deps.db(), deps.tenantId());
  const userNames = (): Record<string, string> => {
    const user = deps.user();
    return user ? { [user.id]: user.name } : {};
  };
  const balancesInput = async () => {
    const r = await reads();
    const [bookings, vouchers, rates] = await Promise.all([
      r.bookings(),
      r.vouchers({ balancesOnly: true }),
      r.rates(),
    ]);
    return { r, bookings, vouchers, rates, asOf: deps.today() };
  };

  return {
    source: "device",

    async dashboard() {
      const r = await reads();
      const [bookings, travelers, documents] = await Promise.all([
        r.bookings(),
        r.travelers(),
        r.visaDocuments(),
      ]);
      let finance = null;
      if (deps.can("finance.view")) {
        const [cashboxes, vouchers, rates] = await Promise.all([r.cashboxes(), r.vouchers(), r.rates()]);
        finance = { cashboxes, vouchers, rates, receivables: deps.can("finance.balances.view") };
      }
      return dashboard({ today: deps.today(), bookings, travelers, documents, finance });
    },

    async profit({ from, to, groupBy }) {
      const period = periodOrMonth(deps.today(), from, to);
      const r = await reads();
      const [bookings, vouchers, rates, serviceNames] = await Promise.all([
        r.bookings(period),
        r.vouchers({ balancesOnly: true, profitOf: { ...period, expenses: false } }),
        r.rates(),
        r.serviceNames(),
      ]);
      return profitReport({
        bookings,
        vouchers,
        rates,
        serviceNames,
        userNames: userNames(),
        ...period,
        groupBy,
      });
    },

    async cashMovement({ from, to, cashboxId }) {
      const period = periodOrMonth(deps.today(), from, to);
      const r = await reads();
      const [cashboxes, vouchers] = await Promise.all([
        r.cashboxes(),
        r.vouchers({ until: period.to, cashboxId }),
      ]);
      return cashMovement({ cashboxes, vouchers, ...period, cashboxId });
    },

    async receivables() {
      const { r, ...input } = await balancesInput();
      const travelers = await r.travelers(true);
      return receivables({ ...input, travelers: Object.fromEntries(travelers.map((t) => [t.id, t])) });
    },

    async payables() {
      const { r, ...input } = await balancesInput();
      return payables({ ...input, supplierNames: await r.supplierNames() });
    },

    async pnl(month) {
      const shown = month ?? monthOf(deps.today());
      const r = await reads();
      const period = monthRange(shown);
      const [bookings, vouchers, rates] = await Promise.all([
        r.bookings(period),
        r.vouchers({ profitOf: { ...period, expenses: true } }),
        r.rates(),
      ]);
      return profitAndLoss({ bookings, vouchers, rates, serviceNames: {}, userNames: {}, month: shown });
    },
  };
}

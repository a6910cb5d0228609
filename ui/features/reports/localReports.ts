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
import { foldedReads } from "./foldedReads";
import {
  localReads,
  PNL_VOUCHER_COLUMNS,
  PROFIT_BOOKING_COLUMNS,
  PROFIT_VOUCHER_COLUMNS,
} from "./localReads";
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
  const reads = async () => {
    const db = await deps.db();
    const tenantId = deps.tenantId();
    const plain = localReads(db, tenantId);
    return { r: plain, folded: foldedReads(db, tenantId, plain) };
  };
  const userNames = (): Record<string, string> => {
    const user = deps.user();
    return user ? { [user.id]: user.name } : {};
  };

  return {
    source: "device",

    async dashboard() {
      const { r, folded } = await reads();
      const today = deps.today();
      const attention = await folded.attention(today);
      const finance = deps.can("finance.view")
        ? {
            cashboxes: await r.cashboxes(),
            vouchers: await folded.dashboardVouchers(),
            rates: await r.rates(),
            receivables: false,
          }
        : null;
      // The rule counts the attention items, the open bookings and the receivables from every row: those come
      // from reads of their own.
      const shown = dashboard({ today, ...attention, finance });
      if (finance && shown.finance && deps.can("finance.balances.view")) {
        const owed = receivables({ ...(await folded.owedByCustomer()), rates: finance.rates, asOf: today });
        shown.finance = {
          ...shown.finance,
          receivablesBase: owed.totalBase,
          missingRates: owed.missingRates,
        };
      }
      const { counts, openBookings } = attention;
      return {
        ...shown,
        openBookings,
        docsPending: counts.missing_docs,
        attention: { ...shown.attention, counts },
      };
    },

    async profit({ from, to, groupBy }) {
      const period = periodOrMonth(deps.today(), from, to);
      const { r } = await reads();
      const [bookings, vouchers, rates, serviceNames] = await Promise.all([
        r.bookings({ ...period, columns: PROFIT_BOOKING_COLUMNS }),
        r.vouchers({
          balancesOnly: true,
          profitOf: { ...period, expenses: false },
          columns: PROFIT_VOUCHER_COLUMNS,
        }),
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
      const { r, folded } = await reads();
      const [cashboxes, vouchers] = await Promise.all([
        r.cashboxes(),
        folded.cashVouchers(period.from, period.to, cashboxId),
      ]);
      return cashMovement({ cashboxes, vouchers, ...period, cashboxId });
    },

    async receivables() {
      const { r, folded } = await reads();
      const [owed, rates] = await Promise.all([folded.owed(), r.rates()]);
      return receivables({ ...owed, rates, asOf: deps.today() });
    },

    async payables() {
      const { r, folded } = await reads();
      const [input, rates, supplierNames] = await Promise.all([
        folded.payables(),
        r.rates(),
        r.supplierNames(),
      ]);
      return payables({ ...input, rates, supplierNames, asOf: deps.today() });
    },

    async pnl(month) {
      const shown = month ?? monthOf(deps.today());
      const { r } = await reads();
      const period = monthRange(shown);
      const [bookings, vouchers, rates] = await Promise.all([
        r.bookings({ ...period, columns: PROFIT_BOOKING_COLUMNS }),
        r.vouchers({ profitOf: { ...period, expenses: true }, columns: PNL_VOUCHER_COLUMNS }),
        r.rates(),
      ]);
      return profitAndLoss({ bookings, vouchers, rates, serviceNames: {}, userNames: {}, month: shown });
    },
  };
}

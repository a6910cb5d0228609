import type {
  CashboxType,
  CurrencyCode,
  PartyType,
  StatementCurrency,
  VoucherDirection,
  VoucherType,
} from "../../shared/finance";

export type { EffectiveRate } from "../../shared/finance";

// Records as the finance routes answer them.

export interface Currency {
  id: string;
  code: CurrencyCode;
  name: string;
  symbol: string;
  decimals: number;
  isActive: boolean;
  version: number;
  updatedAt: string;
}

export interface ExchangeRate {
  id: string;
  currency: CurrencyCode;
  rateToBase: number;
  date: string;
  version: number;
  updatedAt: string;
}

export interface Cashbox {
  id: string;
  name: string;
  currency: CurrencyCode;
  type: CashboxType;
  isActive: boolean;
  version: number;
  updatedAt: string;
}

export interface CashboxBalance extends Cashbox {
  totalIn: number;
  totalOut: number;
  balance: number;
  closedUntil: string | null;
}

export interface Voucher {
  id: string;
  tenantId: string;
  type: VoucherType;
  direction: VoucherDirection;
  amount: number;
  currency: CurrencyCode;
  rateToBase: number;
  cashboxId: string;
  bookingId: string | null;
  partyType: PartyType;
  partyId: string | null;
  partyName: string | null;
  note: string | null;
  date: string;
  number: string | null;
  localNumber: string | null;
  reversedBy: string | null;
  reversesId: string | null;
  transferPairId: string | null;
  createdBy: string | null;
  createdAt: string;
  version: number;
  updatedAt: string;
}

export interface VoucherPage {
  items: Voucher[];
  total: number;
  page: number;
}

export interface TransferResult {
  from: Voucher;
  to: Voucher;
}

export interface CashClosing {
  id: string;
  cashboxId: string;
  date: string;
  expected: number;
  counted: number;
  difference: number;
  note: string | null;
  closedBy: string | null;
  createdAt: string;
  version: number;
}

export interface ClosingPreview {
  cashboxId: string;
  date: string;
  expected: number;
  closedUntil: string | null;
  closing: CashClosing | null;
}

export interface CustomerBalance {
  bookingId: string;
  travelerId: string | null;
  name: string;
  currency: CurrencyCode;
  sale: number | null;
  paid: number;
  remaining: number | null;
}

export interface SupplierBalance {
  supplierId: string;
  name: string;
  currency: CurrencyCode;
  cost: number;
  paid: number;
  remaining: number;
}

export interface SupplierStatement {
  supplierId: string;
  name: string;
  currencies: StatementCurrency[];
}

export interface BookingPayment {
  bookingId: string;
  currency: CurrencyCode | null;
  sale: number | null;
  paid: number;
  remaining: number | null;
  costCurrency: CurrencyCode | null;
  cost: number | null;
  paidToSupplier: number;
  supplierId: string | null;
  supplierName: string | null;
  travelerId: string | null;
  travelerName: string | null;
}

/** The filters of a voucher page; absent or empty values are left out of the request. */
export interface VoucherFilter {
  type?: VoucherType | "";
  cashboxId?: string;
  bookingId?: string;
  partyId?: string;
  from?: string;
  to?: string;
  page?: number;
  pageSize?: number;
}

export interface RateHistoryFilter {
  currency?: CurrencyCode;
  from?: string;
  to?: string;
}

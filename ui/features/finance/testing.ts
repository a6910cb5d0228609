import { vi } from "vitest";
import type { BookingPayment, CashboxBalance, Voucher } from "./types";

export const ids = {
  usdCash: "10000000-0000-4000-8000-000000000001",
  usdBank: "10000000-0000-4000-8000-000000000002",
  sypCash: "10000000-0000-4000-8000-000000000003",
  eurCash: "10000000-0000-4000-8000-000000000004",
  booking: "20000000-0000-4000-8000-000000000001",
  supplier: "30000000-0000-4000-8000-000000000001",
  traveler: "40000000-0000-4000-8000-000000000001",
  voucher: "50000000-0000-4000-8000-000000000001",
};

export function cashbox(overrides: Partial<CashboxBalance> = {}): CashboxBalance {
  return {
    id: ids.usdCash,
    name: "الصندوق الرئيسي",
    currency: "USD",
    type: "cash",
    isActive: true,
    version: 1,
    updatedAt: "2026-01-01T00:00:00.000Z",
    totalIn: 0,
    totalOut: 0,
    balance: 0,
    closedUntil: null,
    ...overrides,
  };
}

export const usdCash = cashbox();
export const usdBank = cashbox({ id: ids.usdBank, name: "البنك", type: "bank" });
export const sypCash = cashbox({ id: ids.sypCash, name: "صندوق الليرة", currency: "SYP" });
export const eurCash = cashbox({ id: ids.eurCash, name: "صندوق اليورو", currency: "EUR" });

/** Booking sold for 1200 USD and bought for 800 USD, 500 paid by the customer and 500 to the supplier. */
export function payment(overrides: Partial<BookingPayment> = {}): BookingPayment {
  return {
    bookingId: ids.booking,
    currency: "USD",
    sale: 1200,
    paid: 500,
    remaining: 700,
    costCurrency: "USD",
    cost: 800,
    paidToSupplier: 500,
    supplierId: ids.supplier,
    supplierName: "الخطوط السورية",
    travelerId: ids.traveler,
    travelerName: "محمد أحمد",
    ...overrides,
  };
}

export function voucher(overrides: Partial<Voucher> = {}): Voucher {
  return {
    id: ids.voucher,
    tenantId: "22222222-2222-4222-8222-222222222222",
    type: "expense",
    direction: "out",
    amount: 50,
    currency: "USD",
    rateToBase: 1,
    cashboxId: ids.usdCash,
    bookingId: null,
    partyType: "expense",
    partyId: null,
    partyName: "كهرباء",
    note: null,
    date: "2026-12-01",
    number: "2026-00007",
    localNumber: null,
    reversedBy: null,
    reversesId: null,
    transferPairId: null,
    createdBy: null,
    createdAt: "2026-12-01T10:00:00.000Z",
    version: 1,
    updatedAt: "2026-12-01T10:00:00.000Z",
    ...overrides,
  };
}

export interface Call {
  method: string;
  path: string;
  query: Record<string, string>;
  body: unknown;
}

/** An answer: a value (JSON, status 200), or a failure. */
export const fails = (status: number, message = "رفض الخادم") => ({ __fails: true, status, message });

/**
 * A scripted server behind `fetch`: answers "METHOD /path" from `routes` (a function receives the call),
 * 404 otherwise, and records every call.
 */
export function fakeFetch(routes: Record<string, unknown | ((call: Call) => unknown)>) {
  const calls: Call[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const parsed = new URL(url);
      const call: Call = {
        method: init.method ?? "GET",
        path: parsed.pathname.replace("/api/v1", ""),
        query: Object.fromEntries(parsed.searchParams),
        body: init.body ? JSON.parse(String(init.body)) : undefined,
      };
      calls.push(call);
      const route = routes[`${call.method} ${call.path}`];
      const answer: unknown = typeof route === "function" ? await route(call) : await route;
      if (answer === "offline") throw new TypeError("Failed to fetch");
      const failure = answer as { __fails?: boolean; status: number; message: string } | undefined;
      if (answer === undefined || failure?.__fails) {
        const status = failure?.status ?? 404;
        const body = { statusCode: status, code: "X", message: failure?.message ?? "غير موجود" };
        return new Response(JSON.stringify(body), {
          status,
          headers: { "content-type": "application/json" },
        });
      }
      return new Response(JSON.stringify(answer), {
        status: 200,
        headers: { "content-type": "application/json" },
      });
    }),
  );
  return calls;
}

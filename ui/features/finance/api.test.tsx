import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { getToasts } from "../../core/feature";
import { financeApi } from "./api";
import { financeKeys } from "./keys";
import { useFinanceMutation } from "./queries";
import { fails, fakeFetch, ids } from "./testing";

afterEach(() => vi.unstubAllGlobals());

describe("financeApi", () => {
  it("calls each route with its method, body and a query string of the given values only", async () => {
    const calls = fakeFetch({
      "GET /vouchers": { items: [], total: 0, page: 2 },
      "GET /exchange-rates": [],
      "GET /exchange-rates/history": [],
      "GET /cash-closings": [],
      "GET /cash-closings/preview": {},
      "POST /vouchers/50000000-0000-4000-8000-000000000001/reverse": {},
      "PATCH /currencies/EUR": {},
      "GET /balances/suppliers/30000000-0000-4000-8000-000000000001/statement": {},
      "GET /balances/bookings/20000000-0000-4000-8000-000000000001": {},
    });
    await financeApi.vouchers({
      type: "",
      cashboxId: ids.usdCash,
      bookingId: undefined,
      from: "",
      page: 2,
      pageSize: 25,
    });
    await financeApi.rates();
    await financeApi.rates("2026-12-16");
    await financeApi.rateHistory({ currency: "SYP" });
    await financeApi.closings();
    await financeApi.closings(ids.usdCash);
    await financeApi.closingPreview(ids.usdCash, "2026-12-10");
    await financeApi.reverse(ids.voucher, { reason: "خطأ" });
    await financeApi.updateCurrency("EUR", { isActive: false });
    await financeApi.supplierStatement(ids.supplier);
    await financeApi.bookingPayment(ids.booking);
    expect(calls.map(({ method, path, query, body }) => [method, path, query, body])).toEqual([
      ["GET", "/vouchers", { cashboxId: ids.usdCash, page: "2", pageSize: "25" }, undefined],
      ["GET", "/exchange-rates", {}, undefined],
      ["GET", "/exchange-rates", { date: "2026-12-16" }, undefined],
      ["GET", "/exchange-rates/history", { currency: "SYP" }, undefined],
      ["GET", "/cash-closings", {}, undefined],
      ["GET", "/cash-closings", { cashboxId: ids.usdCash }, undefined],
      ["GET", "/cash-closings/preview", { cashboxId: ids.usdCash, date: "2026-12-10" }, undefined],
      ["POST", `/vouchers/${ids.voucher}/reverse`, {}, { reason: "خطأ" }],
      ["PATCH", "/currencies/EUR", {}, { isActive: false }],
      ["GET", `/balances/suppliers/${ids.supplier}/statement`, {}, undefined],
      ["GET", `/balances/bookings/${ids.booking}`, {}, undefined],
    ]);
  });
});

describe("the finance write wrapper", () => {
  function setup(run: () => Promise<unknown>) {
    const client = new QueryClient();
    client.setQueryData(financeKeys.rates("2026-12-16"), []);
    client.setQueryData(financeKeys.cashboxes(), []);
    client.setQueryData(["suppliers", "options"], []);
    const wrapper = ({ children }: { children: ReactNode }) => (
      <QueryClientProvider client={client}>{children}</QueryClientProvider>
    );
    const { result } = renderHook(() => useFinanceMutation("transfer", run), { wrapper });
    return { client, result };
  }
  const lastToast = () => getToasts().at(-1);

  it("says the action's message and marks every finance read stale, today's rates among them", async () => {
    const { client, result } = setup(async () => "done");
    await act(() => result.current.mutateAsync(undefined));
    expect(lastToast()).toMatchObject({ tone: "ok", message: "تم التحويل" });
    const stale = (key: readonly unknown[]) => client.getQueryState(key)?.isInvalidated;
    expect([
      stale(financeKeys.rates("2026-12-16")),
      stale(financeKeys.cashboxes()),
      stale(["suppliers", "options"]),
    ]).toEqual([true, true, false]);
  });

  it.each([
    ["the server's own message", "server", "الصندوق موقوف"],
    ["no connection", "offline", "تعذّر الاتصال بالخادم"],
    ["any other failure", "other", "تعذّر الاتصال بالخادم"],
  ])("on a failure shows %s for 5 s", async (_, kind, message) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    fakeFetch({ "POST /vouchers/transfer": kind === "server" ? fails(409, "الصندوق موقوف") : "offline" });
    const run =
      kind === "other"
        ? () => Promise.reject(new SyntaxError("bad json"))
        : () => financeApi.transfer({} as never);
    const { result } = setup(run);
    await act(() => result.current.mutateAsync(undefined).catch(() => undefined));
    await waitFor(() => expect(lastToast()).toMatchObject({ tone: "bad", message }));
    const id = lastToast()?.id;
    vi.advanceTimersByTime(4900);
    expect(getToasts().some((t) => t.id === id)).toBe(true);
    vi.advanceTimersByTime(200);
    expect(getToasts().some((t) => t.id === id)).toBe(false);
    vi.useRealTimers();
  });
});

import { QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getToasts } from "../../core/feature";
import { setSession } from "../../core/session";
import { createQueryClient } from "../../shell/queryClient";
import { renderRoutes, signedInAs } from "../../shell/testing";
import { MoneyAmount, TodayConversion } from "./money";
import {
  cashbox,
  eurCash,
  fails,
  fakeFetch,
  ids,
  payment,
  sypCash,
  usdBank,
  usdCash,
  voucher,
  type Call,
} from "./testing";

vi.mock("../../core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../core/sync")>()),
  startSyncLoop: () => () => {},
}));

vi.setConfig({ testTimeout: 20_000 });

const ALL_FINANCE = [
  "finance.view",
  "finance.vouchers.create",
  "finance.vouchers.reverse",
  "finance.cashboxes.manage",
  "finance.rates.manage",
  "finance.closing.create",
  "finance.balances.view",
  "suppliers.view",
];
const RATES = [
  { currency: "USD", rateToBase: 1, date: null },
  { currency: "SYP", rateToBase: 12500, date: "2026-12-01" },
  { currency: "EUR", rateToBase: null, date: null },
];
const noVouchers = { items: [], total: 0, page: 1 };
const base = {
  "GET /cashboxes": [usdCash, usdBank, sypCash, eurCash],
  "GET /exchange-rates": RATES,
  "GET /vouchers": noVouchers,
  "GET /suppliers": { items: [{ id: ids.supplier, name: "الخطوط السورية" }], total: 1, page: 1 },
  [`GET /balances/bookings/${ids.booking}`]: payment(),
};

const toasts = () => getToasts().map((t) => `${t.tone}:${t.message}`);
const posts = (calls: Call[], path: string) => calls.filter((c) => c.method !== "GET" && c.path === path);
const panel = async (title: string) =>
  (await screen.findByRole("heading", { name: title })).closest("section") as HTMLElement;

beforeEach(() => signedInAs(ALL_FINANCE));
afterEach(() => {
  setSession(null);
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("new voucher form", () => {
  it("starts a booking's supplier payment with what is left of the cost and sends it", async () => {
    let position = payment();
    const calls = fakeFetch({
      ...base,
      [`GET /balances/bookings/${ids.booking}`]: () => position,
      "POST /vouchers": (c: Call) => {
        position = payment({ paidToSupplier: 800 });
        return { ...voucher(), ...(c.body as object) };
      },
    });
    renderRoutes(`/finance?booking=${ids.booking}&type=out`);
    const form = await panel("سند جديد");
    const amount = await within(form).findByLabelText("المبلغ (USD)");
    expect(amount).toHaveValue(300);
    expect(within(form).getByLabelText("الصندوق")).toHaveValue(ids.usdCash);
    expect(within(form).getByLabelText("سعر الصرف مقابل USD")).toBeDisabled();
    expect(within(form).getByText("العملة الأساسية")).toBeInTheDocument();
    expect(await within(form).findByLabelText("المورد")).toHaveValue(ids.supplier);
    expect(within(form).getByText("مرتبط بالحجز المفتوح")).toBeInTheDocument();
    expect(await screen.findByText("المتبقي:")).toBeInTheDocument();

    fireEvent.click(within(form).getByRole("button", { name: "حفظ السند" }));
    await waitFor(() => expect(posts(calls, "/vouchers")).toHaveLength(1));
    expect(posts(calls, "/vouchers")[0].body).toEqual({
      id: expect.stringMatching(/^[0-9a-f-]{36}$/),
      type: "out",
      amount: 300,
      currency: "USD",
      rateToBase: 1,
      cashboxId: ids.usdCash,
      bookingId: ids.booking,
      partyType: "supplier",
      partyId: ids.supplier,
      partyName: "الخطوط السورية",
      date: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/),
    });
    await waitFor(() => expect(toasts()).toContain("ok:تم حفظ السند"));
    // The form starts again from the reloaded booking: nothing is left to pay.
    await waitFor(() => expect(within(form).getByLabelText("المبلغ (USD)")).toHaveValue(null));
    expect(within(form).getByLabelText("المورد")).toHaveValue(ids.supplier);
  });

  it("shows each rule's message under its field and sends nothing", async () => {
    const calls = fakeFetch(base);
    renderRoutes("/finance");
    const form = await panel("سند جديد");
    const cashboxField = await within(form).findByLabelText("الصندوق");
    fireEvent.change(cashboxField, { target: { value: ids.sypCash } });
    expect(within(form).getByLabelText("سعر الصرف مقابل USD")).toHaveValue(12500);
    fireEvent.change(within(form).getByLabelText("سعر الصرف مقابل USD"), { target: { value: "" } });
    fireEvent.click(within(form).getByRole("button", { name: "حفظ السند" }));
    expect(await within(form).findByText("المبلغ لازم يكون أكبر من صفر")).toBeInTheDocument();
    expect(within(form).getByText("سعر الصرف لازم يكون أكبر من صفر")).toBeInTheDocument();
    expect(within(form).getByText("اكتب اسم الطرف")).toBeInTheDocument();
    fireEvent.change(cashboxField, { target: { value: "" } });
    fireEvent.click(within(form).getByRole("button", { name: "حفظ السند" }));
    expect(
      await within(form).findByText("اختر الصندوق", { selector: ".ui-field__error" }),
    ).toBeInTheDocument();
    expect(posts(calls, "/vouchers")).toEqual([]);
  });

  it("drops the booking for an expense and names an expense heading", async () => {
    fakeFetch(base);
    renderRoutes(`/finance?booking=${ids.booking}&type=in`);
    const form = await panel("سند جديد");
    expect(await within(form).findByLabelText("عميل")).toHaveValue("محمد أحمد");
    fireEvent.change(within(form).getByLabelText("نوع السند"), { target: { value: "expense" } });
    expect(within(form).getByLabelText("بند المصروف")).toHaveValue("");
    expect(within(form).getByPlaceholderText("إيجار، رواتب، كهرباء…")).toBeInTheDocument();
    expect(within(form).getByText("بدون حجز")).toBeInTheDocument();
  });

  it("says when no cashbox is active", async () => {
    fakeFetch({ ...base, "GET /cashboxes": [cashbox({ isActive: false })] });
    renderRoutes("/finance");
    expect(
      await screen.findByText("لا يوجد صندوق مفعّل. أضف صندوقاً من تبويب الصناديق أولاً."),
    ).toBeInTheDocument();
  });
});

describe("voucher list and reversal", () => {
  const reversed = voucher({ reversedBy: "50000000-0000-4000-8000-000000000002" });
  const reversal = voucher({
    id: "50000000-0000-4000-8000-000000000002",
    number: "2026-00008",
    direction: "in",
    reversesId: ids.voucher,
  });
  const leg = voucher({
    id: "50000000-0000-4000-8000-000000000003",
    type: "transfer",
    number: "2026-00009",
    partyType: "cashbox",
    transferPairId: "50000000-0000-4000-8000-000000000004",
  });

  it("marks reversed vouchers and their reversals, and reverses the others with a reason", async () => {
    const calls = fakeFetch({
      ...base,
      "GET /vouchers": { items: [reversal, reversed, leg], total: 3, page: 1 },
      [`POST /vouchers/${leg.id}/reverse`]: voucher(),
    });
    renderRoutes("/finance");
    const rows = await screen.findAllByRole("row");
    expect(within(rows[1]).getByText("سند عكسي")).toBeInTheDocument();
    expect(within(rows[2]).getByText("معكوس")).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: "عكس" })).toHaveLength(1);

    fireEvent.click(screen.getByRole("button", { name: "عكس" }));
    const dialog = await screen.findByRole("dialog", { name: "سند عكسي" });
    expect(dialog).toHaveTextContent(
      "سيُسجَّل سند جديد بعكس السند 2026-00009 (تحويل 50 🇺🇸 دولار) بتاريخ اليوم. السند الأصلي يبقى كما هو. هذا تحويل: سيُعكس طرفاه معاً.",
    );
    const reason = within(dialog).getByLabelText("سبب العكس");
    expect(reason).toHaveFocus();
    fireEvent.change(reason, { target: { value: " خط " } });
    fireEvent.click(within(dialog).getByRole("button", { name: "تسجيل السند العكسي" }));
    expect(await within(dialog).findByText("اكتب سبب العكس")).toBeInTheDocument();
    fireEvent.change(reason, { target: { value: " خطأ بالمبلغ " } });
    fireEvent.click(within(dialog).getByRole("button", { name: "تسجيل السند العكسي" }));
    await waitFor(() => expect(posts(calls, `/vouchers/${leg.id}/reverse`)).toHaveLength(1));
    expect(posts(calls, `/vouchers/${leg.id}/reverse`)[0].body).toEqual({ reason: "خطأ بالمبلغ" });
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(toasts()).toContain("ok:تم تسجيل السند العكسي");
  });

  it("shows a failed read with a retry, never an empty list", async () => {
    let answer: unknown = fails(503, "الخادم مشغول");
    fakeFetch({ ...base, "GET /vouchers": () => answer });
    renderRoutes("/finance");
    expect(await screen.findByText("تعذّر تحميل السندات")).toBeInTheDocument();
    expect(screen.queryByText("لا توجد سندات")).not.toBeInTheDocument();
    answer = noVouchers;
    fireEvent.click(screen.getByRole("button", { name: "إعادة المحاولة" }));
    expect(await screen.findByText("لا توجد سندات")).toBeInTheDocument();
  });

  it("prints a voucher as a receipt with the office's details", async () => {
    const print = vi.fn();
    vi.stubGlobal("print", print);
    fakeFetch({
      ...base,
      "GET /vouchers": {
        items: [voucher({ direction: "in", type: "in", partyType: "traveler", partyName: "خالد" })],
        total: 1,
        page: 1,
      },
      "GET /settings/office": {
        officeName: "مكتب النور",
        phone: "0112223344",
        address: "دمشق",
        receiptFooter: "شكراً لكم",
      },
    });
    renderRoutes("/finance");
    fireEvent.click(await screen.findByRole("button", { name: "طباعة إيصال 2026-00007" }));
    await waitFor(() => expect(print).toHaveBeenCalledTimes(1));
    const receipt = document.querySelector(".receipt-sheet") as HTMLElement;
    expect(document.body).toHaveClass("printing-receipt");
    expect(document.documentElement.dataset.printPaper).toBe("A5");
    for (const text of [
      "مكتب النور",
      "0112223344",
      "دمشق",
      "سند قبض",
      "2026-00007",
      "50 دولار أمريكي (USD)",
      "خالد",
      "شكراً لكم",
    ]) {
      expect(receipt).toHaveTextContent(text);
    }
    act(() => void window.dispatchEvent(new Event("afterprint")));
    expect(document.querySelector(".receipt-sheet")).toBeNull();
    expect(document.body).not.toHaveClass("printing-receipt");
    expect(document.documentElement.dataset.printPaper).toBeUndefined();
  });
});

describe("transfer dialog", () => {
  async function openTransfer() {
    fireEvent.click(await screen.findByRole("button", { name: "تحويل / صرافة" }));
    return screen.findByRole("dialog", { name: "تحويل بين الصناديق / صرافة" });
  }

  it("exchanges dollars for pounds with the rate hint and no rate field", async () => {
    const calls = fakeFetch({ ...base, "POST /vouchers/transfer": { from: voucher(), to: voucher() } });
    renderRoutes("/finance");
    const dialog = await openTransfer();
    fireEvent.change(within(dialog).getByLabelText("من صندوق"), { target: { value: ids.usdCash } });
    const to = within(dialog).getByLabelText("إلى صندوق");
    expect(within(to).queryByRole("option", { name: /الصندوق الرئيسي/ })).toBeNull();
    fireEvent.change(to, { target: { value: ids.sypCash } });
    fireEvent.change(within(dialog).getByLabelText("المبلغ المحوّل (USD)"), { target: { value: "100" } });
    fireEvent.change(within(dialog).getByLabelText("المبلغ المستلم (SYP)"), { target: { value: "1250000" } });
    expect(within(dialog).getByText("سعر الصرافة: 1 USD = 12,500 SYP")).toBeInTheDocument();
    expect(within(dialog).queryByLabelText(/مقابل USD اليوم/)).toBeNull();
    expect(within(dialog).getByRole("group", { name: "التصريف بسعر اليوم" })).toHaveTextContent(
      "المبلغ المحوّل ≈",
    );
    fireEvent.click(within(dialog).getByRole("button", { name: "تحويل" }));
    await waitFor(() => expect(posts(calls, "/vouchers/transfer")).toHaveLength(1));
    expect(posts(calls, "/vouchers/transfer")[0].body).toEqual({
      fromCashboxId: ids.usdCash,
      toCashboxId: ids.sypCash,
      amount: 100,
      toAmount: 1250000,
      date: expect.any(String),
    });
  });

  it("asks for the source rate of an exchange between two other currencies", async () => {
    const calls = fakeFetch(base);
    renderRoutes("/finance");
    const dialog = await openTransfer();
    fireEvent.change(within(dialog).getByLabelText("من صندوق"), { target: { value: ids.sypCash } });
    fireEvent.change(within(dialog).getByLabelText("إلى صندوق"), { target: { value: ids.eurCash } });
    const rate = within(dialog).getByLabelText("سعر SYP مقابل USD اليوم");
    expect(rate).toHaveValue(12500);
    fireEvent.change(within(dialog).getByLabelText("المبلغ المحوّل (SYP)"), { target: { value: "1300000" } });
    fireEvent.change(within(dialog).getByLabelText("المبلغ المستلم (EUR)"), { target: { value: "90" } });
    fireEvent.change(rate, { target: { value: "" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "تحويل" }));
    expect(await within(dialog).findByText("أدخل سعر SYP مقابل USD")).toBeInTheDocument();
    expect(posts(calls, "/vouchers/transfer")).toEqual([]);
  });
});

describe("daily closing", () => {
  const closing = {
    id: "60000000-0000-4000-8000-000000000001",
    cashboxId: ids.usdBank,
    date: "2026-12-10",
    expected: 200,
    counted: 200,
    difference: 0,
    note: null,
    closedBy: null,
    createdAt: "",
    version: 1,
  };
  const previews: Record<string, unknown> = {
    [ids.usdCash]: { expected: 1000.5, closedUntil: null, closing: null },
    [ids.usdBank]: { expected: 200, closedUntil: "2026-12-10", closing },
    [ids.sypCash]: { expected: 5000, closedUntil: "2026-12-20", closing: null },
  };

  it("shows each row's state and the live difference, then closes the day", async () => {
    const calls = fakeFetch({
      ...base,
      "GET /cashboxes": [usdCash, usdBank, sypCash],
      "GET /cash-closings/preview": (c: Call) => ({
        cashboxId: c.query.cashboxId,
        date: c.query.date,
        ...(previews[c.query.cashboxId] as object),
      }),
      "GET /cash-closings": [closing],
      "POST /cash-closings": closing,
    });
    renderRoutes("/finance/closing");
    const rows = await screen.findAllByText(/^(الصندوق الرئيسي|البنك|صندوق الليرة)$/, { selector: "strong" });
    const [open, closed, before] = rows.map((r) => r.parentElement as HTMLElement);
    await within(closed).findByText("مقفول");
    expect(within(closed).getByText("مطابق")).toBeInTheDocument();
    expect(within(before).getByText("مقفول حتى 2026-12-20")).toBeInTheDocument();
    expect(within(before).queryByRole("spinbutton")).toBeNull();

    const counted = await within(open).findByLabelText("المعدود (USD)");
    const close = within(open).getByRole("button", { name: "إقفال" });
    expect(within(open).getByText("بعد إدخال المعدود")).toBeInTheDocument();
    expect(close).toBeDisabled();
    fireEvent.change(counted, { target: { value: "1000.5" } });
    expect(within(open).getByText("مطابق")).toBeInTheDocument();
    fireEvent.change(counted, { target: { value: "1000" } });
    expect(within(open).getByText("نقص")).toBeInTheDocument();
    expect(within(open).getByText("نقص").parentElement).toHaveTextContent("نقص 0.5 🇺🇸 دولار");
    fireEvent.change(within(open).getByLabelText("ملاحظة"), { target: { value: " عد المساء " } });
    fireEvent.click(close);
    await waitFor(() => expect(posts(calls, "/cash-closings")).toHaveLength(1));
    expect(posts(calls, "/cash-closings")[0].body).toMatchObject({
      cashboxId: ids.usdCash,
      counted: 1000,
      note: "عد المساء",
    });
    await waitFor(() => expect(toasts()).toContain("ok:تم إقفال اليوم"));
  });

  it("disables the count without the permission to close", async () => {
    signedInAs(["finance.view"]);
    fakeFetch({
      ...base,
      "GET /cashboxes": [usdCash],
      "GET /cash-closings/preview": previews[ids.usdCash],
      "GET /cash-closings": [],
    });
    renderRoutes("/finance/closing");
    expect(await screen.findByLabelText("المعدود (USD)")).toBeDisabled();
    expect(screen.queryByRole("button", { name: "إقفال" })).toBeNull();
    expect(await screen.findByText("لا توجد إقفالات")).toBeInTheDocument();
  });
});

describe("cashboxes", () => {
  it("adds a currency the office never used before the cashbox in it", async () => {
    const calls = fakeFetch({
      ...base,
      "GET /currencies": [
        {
          id: "c1",
          code: "USD",
          name: "دولار أمريكي",
          symbol: "$",
          decimals: 2,
          isActive: true,
          version: 1,
          updatedAt: "",
        },
      ],
      "POST /currencies": {},
      "POST /cashboxes": {},
    });
    renderRoutes("/finance/cashboxes");
    fireEvent.click(await screen.findByRole("button", { name: "صندوق جديد" }));
    const dialog = await screen.findByRole("dialog", { name: "صندوق جديد" });
    fireEvent.change(within(dialog).getByLabelText("الاسم"), { target: { value: "صندوق الدينار" } });
    fireEvent.click(within(dialog).getByLabelText("العملة"));
    fireEvent.change(screen.getByRole("combobox", { name: "ابحث بالاسم أو الرمز" }), {
      target: { value: "KWD" },
    });
    fireEvent.click(screen.getByRole("option", { name: /دينار كويتي/ }));
    fireEvent.click(within(dialog).getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(posts(calls, "/cashboxes")).toHaveLength(1));
    expect(calls.filter((c) => c.method !== "GET").map((c) => [c.method, c.path, c.body])).toEqual([
      [
        "POST",
        "/currencies",
        { code: "KWD", name: "دينار كويتي", symbol: "د.ك", decimals: 3, isActive: true },
      ],
      [
        "POST",
        "/cashboxes",
        { id: expect.any(String), name: "صندوق الدينار", currency: "KWD", type: "cash", isActive: true },
      ],
    ]);
    await waitFor(() => expect(toasts()).toContain("ok:تمت إضافة الصندوق"));
  });

  it("edits only the name and type, with the currency fixed", async () => {
    const calls = fakeFetch({ ...base, [`PATCH /cashboxes/${ids.usdBank}`]: usdBank });
    renderRoutes("/finance/cashboxes");
    const row = (await screen.findByText("البنك")).closest("tr") as HTMLElement;
    fireEvent.click(within(row).getByRole("button", { name: "تعديل" }));
    const dialog = await screen.findByRole("dialog", { name: "تعديل البنك" });
    expect(within(dialog).getByLabelText("العملة")).toBeDisabled();
    expect(within(dialog).getByText("عملة الصندوق لا تتغير")).toBeInTheDocument();
    fireEvent.change(within(dialog).getByLabelText("الاسم"), { target: { value: "ب" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "حفظ" }));
    expect(await within(dialog).findByText("اسم الصندوق حرفين على الأقل")).toBeInTheDocument();
    fireEvent.change(within(dialog).getByLabelText("الاسم"), { target: { value: "بنك الشام" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(calls.filter((c) => c.method === "PATCH")).toHaveLength(1));
    expect(calls.find((c) => c.method === "PATCH")?.body).toEqual({ name: "بنك الشام", type: "bank" });
  });
});

describe("rates page", () => {
  it("shows since when a rate is old, not set when missing, and no setter for the dollar", async () => {
    fakeFetch({ ...base, "GET /currencies": [], "GET /exchange-rates/history": [] });
    renderRoutes("/finance/rates");
    const today = await panel(`سعر اليوم (${new Date().toLocaleDateString("en-CA")}) مقابل USD`);
    const rows = await within(today).findAllByRole("row");
    expect(within(rows[1]).getByText("العملة الأساسية")).toBeInTheDocument();
    expect(within(rows[2]).getByText("(منذ 2026-12-01)")).toBeInTheDocument();
    expect(within(rows[2]).getByLabelText("سعر جديد")).toHaveValue(12500);
    expect(within(rows[3]).getByText("لم يُحدد")).toBeInTheDocument();
    fireEvent.click(within(rows[3]).getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(toasts()).toContain("bad:سعر الصرف لازم يكون أكبر من صفر"));
  });
});

describe("balances", () => {
  it("is refused without the permission, and its tab is hidden", async () => {
    signedInAs(["finance.view"]);
    fakeFetch(base);
    renderRoutes("/finance/balances");
    expect(await screen.findByText("لا تملك صلاحية عرض الذمم")).toBeInTheDocument();
    const tabs = screen.getByRole("navigation", { name: "أقسام المالية" });
    expect(within(tabs).queryByRole("link", { name: "الذمم" })).toBeNull();
  });

  it("shows a supplier's statement alone, and goes back to the balances", async () => {
    fakeFetch({
      ...base,
      "GET /balances/customers": [],
      [`GET /balances/suppliers/${ids.supplier}/statement`]: {
        supplierId: ids.supplier,
        name: "الخطوط السورية",
        currencies: [
          {
            currency: "USD",
            balance: 0,
            lines: [
              {
                date: "2026-09-20",
                kind: "voucher",
                refId: "v3",
                number: "2026-00003",
                description: "دفعة للمورد",
                debit: 0,
                credit: 100,
                balance: -100,
              },
              {
                date: "2026-10-10",
                kind: "booking",
                refId: ids.booking,
                number: null,
                description: "تكلفة حجز",
                debit: 100,
                credit: 0,
                balance: 0,
              },
            ],
          },
        ],
      },
    });
    const { router } = renderRoutes(`/finance/balances?supplier=${ids.supplier}`);
    expect(await screen.findByRole("heading", { name: "كشف حساب: الخطوط السورية" })).toBeInTheDocument();
    const section = await panel("بعملة USD · المستحق: 0 🇺🇸 دولار");
    const rows = within(section).getAllByRole("row");
    expect(within(rows[1]).getByText("2026-00003")).toBeInTheDocument();
    expect(within(rows[2]).getByRole("link", { name: "حجز" })).toHaveAttribute(
      "href",
      `/bookings/${ids.booking}`,
    );
    expect(screen.queryByRole("button", { name: "ذمم العملاء" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "رجوع للذمم" }));
    await waitFor(() => expect(router.state.location.search).toBe(""));
    expect(await screen.findByText("لا توجد ذمم على العملاء")).toBeInTheDocument();
  });
});

describe("money display", () => {
  function renderWithRates(node: React.ReactNode) {
    fakeFetch({
      "GET /exchange-rates": RATES.concat([{ currency: "EUR", rateToBase: 0.9, date: "2026-12-01" }]),
    });
    const client = createQueryClient();
    return render(<QueryClientProvider client={client}>{node}</QueryClientProvider>);
  }

  it("shows today's value in the other currencies after the pointer rests 250 ms", async () => {
    renderWithRates(<MoneyAmount amount={100} currency="USD" />);
    const amount = screen.getByText("100").parentElement as HTMLElement;
    await waitFor(() => expect(amount).toHaveClass("money--convertible"));
    vi.useFakeTimers();
    fireEvent.mouseEnter(amount);
    act(() => vi.advanceTimersByTime(200));
    fireEvent.mouseLeave(amount);
    act(() => vi.advanceTimersByTime(100));
    expect(screen.queryByRole("tooltip")).toBeNull();
    fireEvent.mouseEnter(amount);
    act(() => vi.advanceTimersByTime(250));
    const tip = screen.getByRole("tooltip");
    expect(tip).toHaveTextContent("100 🇺🇸 دولار بسعر اليوم");
    expect(tip).toHaveTextContent("🇸🇾 ل.س1,250,000");
    expect(tip).toHaveTextContent("🇪🇺 يورو90");
  });

  it.each([
    [0, "USD", null],
    [-5, "USD", null],
    [Number.NaN, "USD", null],
    [10, "TRY", "لا يوجد سعر صرف لـليرة تركية اليوم، فما في تصريف. حدّده من المالية ← أسعار الصرف."],
    [10, "USD", "≈ بسعر اليوم🇸🇾 125,000 ل.س🇪🇺 9 يورو"],
  ])("converts %s %s at today's rates", async (amount, currency, text) => {
    const { container } = renderWithRates(<TodayConversion amount={amount} currency={currency} />);
    if (text === null) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      expect(container).toBeEmptyDOMElement();
    } else {
      await waitFor(() => expect(container).toHaveTextContent(text));
    }
  });
});

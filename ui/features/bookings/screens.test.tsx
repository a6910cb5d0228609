import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getToasts } from "../../core/feature";
import { setSession } from "../../core/session";
import { todayDate } from "../../kit";
import { renderRoutes, signedInAs } from "../../shell/testing";
import { documentKeys } from "../documents";
import { setBookingRepositoryForTests } from "./repository";
import { FakeOfficeServer, bookingInput, openLocalBookings, supplierId, travelers, types } from "./testing";
import type { Booking, BookingStatus } from "./types";

vi.mock("../../core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../core/sync")>()),
  startSyncLoop: () => () => {},
}));

vi.setConfig({ testTimeout: 30_000 });

const ALL_BUT_COST = [
  "bookings.view",
  "bookings.create",
  "bookings.update",
  "bookings.change_status",
  "bookings.cancel",
  "finance.view",
  "finance.vouchers.create",
  "travelers.view",
  "suppliers.view",
];
const EVERYTHING = [...ALL_BUT_COST, "bookings.view_cost"];

let server: FakeOfficeServer;
let local: Awaited<ReturnType<typeof openLocalBookings>>;

beforeEach(async () => {
  server = new FakeOfficeServer();
  server.traveler(travelers.sami, "سامي خليل", [
    { typeKey: "passport" },
    { typeKey: "photo" },
    { typeKey: "visa_doc" },
  ]);
  server.traveler(travelers.rana, "رنا حداد", [{ typeKey: "passport" }, { typeKey: "visa_doc" }]);
  vi.stubGlobal("fetch", server.fetch);
  local = await openLocalBookings();
  setBookingRepositoryForTests(local.repository);
  signedInAs(EVERYTHING);
});
afterEach(() => {
  setBookingRepositoryForTests(null);
  setSession(null);
  vi.unstubAllGlobals();
});

const toastTexts = () => getToasts().map((t) => `${t.tone}:${t.message}`);
const type = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
const outboxCount = async () =>
  (await local.raw.select<{ n: number }>("SELECT count(*) AS n FROM _outbox"))[0].n;

// The moves from processing that reach each stage.
const MOVES: Partial<Record<BookingStatus, BookingStatus[]>> = {
  confirmed: ["confirmed"],
  done: ["confirmed", "done"],
};

/** A booking stored locally and moved to `status` through the workflow. */
async function stored(
  status: "processing" | "confirmed" | "done",
  overrides: Parameters<typeof bookingInput>[0] = {},
) {
  const booking = await local.repository.create(bookingInput(overrides), "processing");
  for (const to of MOVES[status] ?? []) await local.repository.changeStatus(booking.id, to);
  return (await local.repository.get(booking.id)) as Booking;
}

/** Fills the parts of the new-booking form every case needs. */
function fillRequired(typeId: string) {
  type("نوع الخدمة", typeId);
  type("تاريخ السفر", "01/03/2026");
  type("سعر البيع", "100");
}

describe("new booking", () => {
  it("starts a visa booking for two travellers, one without a photo, awaiting documents", async () => {
    const { router, client } = renderRoutes(`/bookings/new?traveler=${travelers.sami}`);
    expect(await screen.findByText("سامي خليل")).toBeInTheDocument();
    await screen.findByRole("option", { name: "معاملة فيزا" });
    fillRequired(types.visa);
    type("التكلفة من المورد", "80");

    fireEvent.change(screen.getByLabelText("المسافرون"), { target: { value: "رنا" } });
    fireEvent.click(await screen.findByRole("option", { name: /رنا حداد/ }));
    await waitFor(() => expect(screen.queryByRole("listbox")).toBeNull());
    const rana = (await screen.findByText("رنا حداد")).closest("li")!;
    expect(await within(rana).findByText("صورة شخصية")).toHaveClass("ui-chip--bad");
    const sami = screen.getByText("سامي خليل").closest("li")!;
    expect(within(sami).queryByText("صورة شخصية")).toBeNull();
    expect(
      screen.getByText(/الأوراق المطلوبة: جواز السفر، صورة شخصية، مستند التأشيرة\./),
    ).toBeInTheDocument();
    expect(
      await screen.findByText("في أوراق ناقصة: الحجز رح يبلّش «بانتظار الأوراق».", { exact: false }),
    ).toBeInTheDocument();
    expect(screen.getByText("الربح المتوقع: 20 🇺🇸 دولار")).toBeInTheDocument();

    // Picking the same traveller again does not add him twice.
    fireEvent.change(screen.getByLabelText("المسافرون"), { target: { value: "رنا" } });
    fireEvent.click(await screen.findByRole("option", { name: /رنا حداد/ }));
    expect(screen.getAllByRole("button", { name: "إزالة المسافر" })).toHaveLength(2);

    fireEvent.click(screen.getByRole("button", { name: "إنشاء الحجز" }));
    await waitFor(() => expect(router.state.location.pathname).toMatch(/^\/bookings\/[0-9a-f-]{36}$/));
    const [created] = (await local.repository.list({})).items;
    expect(created).toMatchObject({ status: "docs_pending", travelerIds: [travelers.sami, travelers.rana] });
    expect(toastTexts()).toContain("ok:تم إنشاء الحجز");

    // On the details page the step forward waits for the photo.
    const forward = await screen.findByRole("button", { name: "← قيد التنفيذ" });
    await waitFor(() => expect(forward).toBeDisabled());
    expect(forward).toHaveAttribute("title", "أكمل الأوراق الناقصة أولاً");
    expect(screen.getByRole("link", { name: "رفع الأوراق" })).toHaveAttribute(
      "href",
      `/travelers/${travelers.rana}/documents`,
    );
    // An added document refreshes every documents read, as the documents screen's upload does.
    server.documents.get(travelers.rana)!.push({ typeKey: "photo" });
    await client.invalidateQueries({ queryKey: documentKeys.all });
    await waitFor(() => expect(screen.getByRole("button", { name: "← قيد التنفيذ" })).toBeEnabled());
  });

  it("counts a passport expired yesterday as missing", async () => {
    const yesterday = new Date(Date.now() - 86_400_000).toISOString().slice(0, 10);
    expect(yesterday < todayDate()).toBe(true);
    server.traveler(travelers.omar, "عمر السيد", [{ typeKey: "passport", expiryDate: yesterday }]);
    renderRoutes(`/bookings/new?traveler=${travelers.omar}`);
    await screen.findByRole("option", { name: "تذكرة طيران" });
    fillRequired(types.flight);
    const omar = (await screen.findByText("عمر السيد")).closest("li")!;
    expect(await within(omar).findByText("جواز السفر")).toHaveClass("ui-chip--bad");
    expect(await screen.findByText("في أوراق ناقصة", { exact: false })).toBeInTheDocument();
  });

  it("shows the money messages beside the fields and writes nothing", async () => {
    renderRoutes(`/bookings/new?traveler=${travelers.sami}`);
    await screen.findByRole("option", { name: "تذكرة طيران" });
    fillRequired(types.flight);
    type("سعر البيع", "12.345");
    fireEvent.click(screen.getByRole("button", { name: "إنشاء الحجز" }));
    expect(await screen.findByText("سعر البيع: خانتين عشريتين بالكثير")).toBeInTheDocument();
    expect(screen.getByText("التكلفة لازم يكون رقماً")).toBeInTheDocument();
    expect(
      await screen.findByText("الأوراق كاملة: الحجز رح يبلّش «قيد التنفيذ».", { exact: false }),
    ).toBeInTheDocument();
    expect(await outboxCount()).toBe(0);
  });

  it("stores a cost of 0 in the sale currency for a user who may not see costs, and hides every cost", async () => {
    signedInAs(ALL_BUT_COST);
    const { router } = renderRoutes(`/bookings/new?traveler=${travelers.sami}`);
    await screen.findByRole("option", { name: "تذكرة طيران" });
    fillRequired(types.flight);
    fireEvent.change(screen.getByLabelText(/^المورد/), { target: { value: supplierId } });
    expect(screen.queryByLabelText("التكلفة من المورد")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "إنشاء الحجز" }));
    await waitFor(() => expect(router.state.location.pathname).toMatch(/^\/bookings\/[0-9a-f-]{36}$/));
    const [created] = (await local.repository.list({})).items;
    expect(created).toMatchObject({ costAmount: 0, costCurrency: "USD", saleCurrency: "USD", supplierId });

    await screen.findByRole("button", { name: "← مؤكد" });
    for (const hidden of ["التكلفة", "الربح المتوقع", "دفع للمورد"])
      expect(screen.queryByText(hidden)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "إلغاء الحجز" }));
    expect(await screen.findByLabelText("سبب الإلغاء")).toBeInTheDocument();
    expect(screen.queryByLabelText(/غرامة المورد/)).toBeNull();
  });
});

describe("booking details", () => {
  it("shows the profit in one currency and says two currencies otherwise", async () => {
    const same = await stored("processing", { supplierId });
    server.paid.set(same.id, 40);
    const { unmount } = renderRoutes(`/bookings/${same.id}`);
    const money = (await screen.findByText("المال")).closest("section")!;
    expect(await within(money).findByText("الربح المتوقع")).toBeInTheDocument();
    expect(within(money).getByText("20")).toBeInTheDocument();
    expect(await within(money).findByText("متبقي")).toBeInTheDocument();
    expect(within(money).getByRole("link", { name: "قبض" })).toHaveAttribute(
      "href",
      `/finance?booking=${same.id}&type=in`,
    );
    expect(within(money).getByRole("link", { name: "دفع للمورد" })).toBeInTheDocument();
    unmount();

    const mixed = await stored("processing", { costCurrency: "SYP", costAmount: 800000 });
    renderRoutes(`/bookings/${mixed.id}`);
    expect(await screen.findByText("عملتين مختلفتين")).toBeInTheDocument();
  });

  it.each([
    ["confirmed", "← مكتمل", true],
    ["done", null, false],
  ] as const)("a %s booking offers its own actions", async (status, forward, cancellable) => {
    const booking = await stored(status);
    renderRoutes(`/bookings/${booking.id}`);
    expect(await screen.findByText("تذكرة طيران")).toBeInTheDocument();
    expect(screen.queryByRole("link", { name: "تعديل" })).toBeNull();
    expect(screen.queryAllByRole("button", { name: /^← / }).map((b) => b.textContent)).toEqual(
      forward ? [forward] : [],
    );
    expect(screen.queryByRole("button", { name: "إلغاء الحجز" }) !== null).toBe(cancellable);
  });

  it("cancels through the server with the dialog's checked values", async () => {
    const booking = await stored("processing");
    const bodies: unknown[] = [];
    server.cancelled = (id, body) => {
      bodies.push(body);
      return { ...booking, id, status: "cancelled", cancelReason: "ألغى السفر", refundToCustomer: 30 };
    };
    renderRoutes(`/bookings/${booking.id}`);
    fireEvent.click(await screen.findByRole("button", { name: "إلغاء الحجز" }));
    const dialog = await screen.findByRole("dialog");
    fireEvent.change(within(dialog).getByLabelText("سبب الإلغاء"), { target: { value: "x" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "إلغاء الحجز" }));
    expect(await within(dialog).findByText("اكتب سبب الإلغاء")).toBeInTheDocument();
    fireEvent.change(within(dialog).getByLabelText("سبب الإلغاء"), { target: { value: "ألغى السفر" } });
    fireEvent.change(within(dialog).getByLabelText(/المبلغ المسترد للعميل/), { target: { value: "30" } });
    fireEvent.change(within(dialog).getByLabelText(/غرامة المورد/), { target: { value: "" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "إلغاء الحجز" }));
    await waitFor(() => expect(toastTexts()).toContain("ok:تم إلغاء الحجز"));
    expect(bodies).toEqual([{ reason: "ألغى السفر", refundToCustomer: 30, supplierPenalty: 0 }]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});

describe("edit and list", () => {
  it("saves an unchanged edit without writing and still says it saved", async () => {
    const booking = await stored("processing", { details: { destination: "إسطنبول" } });
    await local.raw.execute("DELETE FROM _outbox");
    const { router } = renderRoutes(`/bookings/${booking.id}/edit`);
    expect(await screen.findByRole("heading", { name: "تعديل الحجز" })).toBeInTheDocument();
    await screen.findByRole("option", { name: "تذكرة طيران" });
    expect(screen.getByLabelText(/^إلى \(الوجهة\)/)).toHaveValue("إسطنبول");
    fireEvent.click(screen.getByRole("button", { name: "حفظ التعديلات" }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/bookings/${booking.id}`));
    expect(toastTexts()).toContain("ok:تم حفظ التعديلات");
    expect(await outboxCount()).toBe(0);
  });

  it("opens on the open bookings and finds Istanbul by ist", async () => {
    await stored("processing", { details: { destination: "Istanbul" } });
    await stored("processing", { details: { destination: "Dubai" } });
    await stored("done", { details: { destination: "Istanbul Airport" } });
    renderRoutes("/bookings");
    expect(await screen.findByText("Dubai")).toBeInTheDocument();
    expect(screen.getAllByRole("row")).toHaveLength(3);
    expect(screen.queryByText("Istanbul Airport")).toBeNull();
    type("بحث", "ist");
    await waitFor(() => expect(screen.queryByText("Dubai")).toBeNull());
    expect(screen.getByText("Istanbul")).toBeInTheDocument();
    type("المرحلة", "all");
    expect(await screen.findByText("Istanbul Airport")).toBeInTheDocument();
  });
});

describe("service-type settings", () => {
  it("marks built-in types, toggles a type without opening it, and starts a new one with the passport", async () => {
    await local.raw.execute("UPDATE service_types SET is_active = 0, key = NULL WHERE id = $1", [types.tour]);
    signedInAs([...EVERYTHING, "bookings.service_types.manage"]);
    const { unmount } = renderRoutes("/settings/service-types");
    const flight = (await screen.findByText("تذكرة طيران")).closest("tr")!;
    expect(within(flight).getByText("افتراضية")).toHaveClass("ui-chip--neutral");
    expect(within(flight).getByText("جواز السفر")).toHaveClass("ui-chip--accent");
    const tour = screen.getByText("رحلة سياحية").closest("tr")!;
    expect(within(tour).queryByText("افتراضية")).toBeNull();
    fireEvent.click(within(tour).getByRole("button", { name: "تفعيل" }));
    await waitFor(() => expect(toastTexts()).toContain("ok:تم حفظ الخدمة"));
    expect(server.serviceTypeWrites).toEqual([{ isActive: true }]);
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "خدمة جديدة" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByLabelText("جواز السفر")).toBeChecked();
    fireEvent.change(within(dialog).getByLabelText("اسم الخدمة"), { target: { value: "ت" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "حفظ" }));
    expect(await within(dialog).findByText("اكتب اسم الخدمة")).toBeInTheDocument();
    fireEvent.change(within(dialog).getByLabelText("اسم الخدمة"), { target: { value: "تأمين سفر" } });
    fireEvent.click(within(dialog).getByLabelText("سداد إنجاز"));
    fireEvent.click(within(dialog).getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(toastTexts()).toContain("ok:تمت إضافة الخدمة"));
    expect(server.serviceTypeWrites[1]).toEqual({
      name: "تأمين سفر",
      defaultCurrency: "USD",
      requiredDocs: ["passport", "enjaz_payment"],
    });
    unmount();

    signedInAs(EVERYTHING);
    renderRoutes("/settings/service-types");
    const stopped = (await screen.findByText("رحلة سياحية")).closest("tr")!;
    expect(within(stopped).getByText("موقوفة")).toHaveClass("ui-chip--bad");
    expect(screen.queryByRole("button", { name: "إيقاف" })).toBeNull();
  });
});

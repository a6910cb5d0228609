import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../../core/api";
import type { BookingStatus } from "../../shared/bookings";
import { BookingError } from "./errors";
import { FALLBACK_USER_ID } from "./localRepository";
import { createServerBookingRepository } from "./serverRepository";
import { TENANT, bookingInput, openLocalBookings, supplierId, travelers, types } from "./testing";

const outbox = async (raw: { select: (sql: string) => Promise<unknown[]> }) =>
  (await raw.select("SELECT op, data FROM _outbox ORDER BY seq")) as { op: string; data: string }[];

const clock = () => {
  let tick = 0;
  return () => `2026-02-01T00:00:${String(tick++).padStart(2, "0")}.000Z`;
};

describe("local writes", () => {
  it("stores a new booking unnumbered with the given status and its creator, and captures it", async () => {
    const { repository, raw } = await openLocalBookings({ now: () => "2026-02-01T00:00:00.000Z" });
    const created = await repository.create(
      bookingInput({ details: { destination: "إسطنبول" }, supplierId }),
      "docs_pending",
    );
    expect(created).toMatchObject({
      tenantId: TENANT,
      version: 0,
      number: null,
      status: "docs_pending",
      travelerIds: [travelers.sami],
      details: { destination: "إسطنبول" },
      supplierId,
      cancelReason: null,
      createdBy: FALLBACK_USER_ID,
      createdAt: "2026-02-01T00:00:00.000Z",
    });
    const [change] = await outbox(raw);
    expect(JSON.parse(change.data)).toMatchObject({
      traveler_ids: JSON.stringify([travelers.sami]),
      details: JSON.stringify({ destination: "إسطنبول" }),
    });
  });

  it("refuses 31 travellers, a repeated one, and the money rule's cases, writing nothing", async () => {
    const { repository, raw } = await openLocalBookings();
    const many = Array.from(
      { length: 31 },
      (_, i) => `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`,
    );
    const cases: [Parameters<typeof bookingInput>[0], Record<string, string>][] = [
      [{ travelerIds: many }, { travelerIds: "30 مسافراً بالكثير في حجز واحد" }],
      [{ travelerIds: [] }, { travelerIds: "اختر مسافراً واحداً على الأقل" }],
      [{ travelerIds: [travelers.sami, travelers.sami] }, { travelerIds: "نفس المسافر مكرر في الحجز" }],
      [{ saleAmount: 0 }, { saleAmount: "سعر البيع لازم يكون أكبر من صفر" }],
      [{ saleAmount: 12.345 }, { saleAmount: "سعر البيع: خانتين عشريتين بالكثير" }],
      [{ costAmount: Number.NaN }, { costAmount: "التكلفة لازم يكون رقماً" }],
      [{ costAmount: -1 }, { costAmount: "التكلفة ما بتكون سالبة" }],
    ];
    for (const [overrides, fields] of cases) {
      const refusal = await repository.create(bookingInput(overrides), "processing").catch((e: unknown) => e);
      expect(refusal).toBeInstanceOf(BookingError);
      expect((refusal as BookingError).fields).toEqual(fields);
    }
    // Thirty is the most, not a refusal.
    await expect(
      repository.create(bookingInput({ travelerIds: many.slice(1) }), "processing"),
    ).resolves.toBeTruthy();
    expect(await outbox(raw)).toHaveLength(1);
  });

  it("writes nothing for an edit that changes nothing, and only the changed columns otherwise", async () => {
    const { repository, raw } = await openLocalBookings({ now: clock() });
    const created = await repository.create(
      bookingInput({ details: { origin: "دمشق", destination: "إسطنبول" } }),
      "processing",
    );
    await raw.execute("DELETE FROM _outbox");
    // The same values, details in another key order and the absent supplier as null.
    const same = await repository.update(created.id, {
      ...bookingInput(),
      details: { destination: "إسطنبول", origin: "دمشق" },
      supplierId: null,
    });
    expect(same).toEqual(created);
    expect(await outbox(raw)).toEqual([]);

    const changed = await repository.update(created.id, { saleAmount: 120, supplierId });
    expect(changed).toMatchObject({ saleAmount: 120, supplierId, status: "processing" });
    const [change] = await outbox(raw);
    expect(Object.keys(JSON.parse(change.data)).sort()).toEqual([
      "id",
      "sale_amount",
      "supplier_id",
      "updated_at",
    ]);
  });

  it("refuses edits after confirmation, moves outside the workflow, and missing bookings", async () => {
    const { repository, raw } = await openLocalBookings();
    const booking = await repository.create(bookingInput(), "processing");
    await expect(repository.changeStatus(booking.id, "done")).rejects.toMatchObject({
      message: "ما بينتقل الحجز لهالمرحلة",
    });
    const moves: [BookingStatus, BookingStatus][] = [
      ["processing", "docs_pending"],
      ["docs_pending", "processing"],
      ["processing", "confirmed"],
    ];
    for (const [from, to] of moves) {
      expect((await repository.get(booking.id))?.status).toBe(from);
      expect((await repository.changeStatus(booking.id, to)).status).toBe(to);
    }
    await expect(repository.update(booking.id, { saleAmount: 5 })).rejects.toMatchObject({
      message: "الحجز ما بينعدّل بعد تأكيده",
    });
    await raw.execute("UPDATE bookings SET deleted_at = updated_at WHERE id = $1", [booking.id]);
    expect(await repository.get(booking.id)).toBeNull();
    for (const write of [
      () => repository.update(booking.id, { saleAmount: 5 }),
      () => repository.changeStatus(booking.id, "done"),
    ])
      await expect(write()).rejects.toMatchObject({ message: "الحجز غير موجود" });
  });

  it("cancels through the server, then starts a sync without waiting for it", async () => {
    let finishSync = () => {};
    const syncNow = vi.fn(() => new Promise<void>((resolve) => (finishSync = resolve)));
    const cancel = vi.fn(async (id: string) => ({ id, status: "cancelled" }) as never);
    const { repository } = await openLocalBookings({
      syncNow,
      server: { cancel, serviceTypes: vi.fn(), createServiceType: vi.fn(), updateServiceType: vi.fn() },
    });
    const input = { reason: "ألغى السفر", refundToCustomer: 50, supplierPenalty: 0 };
    await expect(repository.cancel("b1", input)).resolves.toMatchObject({ status: "cancelled" });
    expect(cancel).toHaveBeenCalledWith("b1", input);
    expect(syncNow).toHaveBeenCalledOnce();
    finishSync();
  });
});

describe("local list", () => {
  async function someBookings() {
    const opened = await openLocalBookings({ now: clock() });
    const { repository } = opened;
    const make = (status: BookingStatus, details: object, travelerIds = [travelers.sami]) =>
      repository.create(bookingInput({ details, travelerIds }), status);
    const istanbul = await make("processing", { origin: "دمشق", destination: "Istanbul" });
    const dubai = await make("docs_pending", { destination: "Dubai", reference: "PNR-ISX" }, [
      travelers.rana,
      travelers.sami,
    ]);
    const done = await make("processing", { destination: "Istanbul" }, [travelers.rana]);
    await repository.changeStatus(done.id, "confirmed");
    await repository.changeStatus(done.id, "done");
    return { ...opened, istanbul, dubai, done };
  }

  const ids = (page: { items: { id: string }[] }) => page.items.map((b) => b.id);

  it("filters by open status, traveller and search words, newest first", async () => {
    const { repository, istanbul, dubai, done } = await someBookings();
    expect(ids(await repository.list({ status: "open" }))).toEqual([dubai.id, istanbul.id]);
    expect(ids(await repository.list({}))).toEqual([done.id, dubai.id, istanbul.id]);
    expect(ids(await repository.list({ status: "done" }))).toEqual([done.id]);
    expect(ids(await repository.list({ status: "open", q: "ist" }))).toEqual([istanbul.id]);
    expect(ids(await repository.list({ q: "IST" }))).toEqual([done.id, istanbul.id]);
    expect(ids(await repository.list({ q: "pnr dubai" }))).toEqual([dubai.id]);
    expect(ids(await repository.list({ q: "دمشق istanbul" }))).toEqual([istanbul.id]);
    expect(ids(await repository.list({ travelerId: travelers.rana }))).toEqual([done.id, dubai.id]);
    expect(ids(await repository.list({ q: "%" }))).toEqual([]);
  });

  it("pages with the total of the filter", async () => {
    const { repository, istanbul, dubai } = await someBookings();
    expect(await repository.list({ status: "open" }, 2, 1)).toMatchObject({ total: 2, page: 2 });
    expect(ids(await repository.list({ status: "open" }, 2, 1))).toEqual([istanbul.id]);
    expect(ids(await repository.list({ status: "open" }, 1, 1))).toEqual([dubai.id]);
  });
});

describe("service types", () => {
  it("lists the local rows by sort, and asks the server only while there are none", async () => {
    const serviceTypes = vi.fn(async () => []);
    const { repository, raw } = await openLocalBookings({
      server: { serviceTypes, cancel: vi.fn(), createServiceType: vi.fn(), updateServiceType: vi.fn() },
    });
    const local = await repository.serviceTypes();
    expect(local.map((t) => [t.id, t.requiredDocs, t.isActive])).toEqual([
      [types.flight, ["passport"], true],
      [types.visa, ["passport", "photo", "visa_doc"], true],
      [types.tour, ["passport", "photo", "visa"], true],
    ]);
    expect(serviceTypes).not.toHaveBeenCalled();
    await raw.execute("DELETE FROM service_types");
    await repository.serviceTypes();
    expect(serviceTypes).toHaveBeenCalledOnce();
  });
});

describe("server repository", () => {
  it("turns validation details into field messages and answers a missing booking with null", async () => {
    const refusal = new ApiError(422, {
      statusCode: 422,
      code: "VALIDATION",
      message: "البيانات المرسلة غير صحيحة",
      details: [{ path: "details.destination", message: "الوجهة 120 حرفاً كحد أقصى" }],
    });
    const request = vi.fn(async (path: string) => {
      if (path.startsWith("/bookings/missing"))
        throw new ApiError(404, { statusCode: 404, code: "NOT_FOUND", message: "x" });
      throw refusal;
    });
    const repository = createServerBookingRepository(request as never);
    expect(await repository.get("missing")).toBeNull();
    const error = await repository.update("b1", {}).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BookingError);
    expect((error as BookingError).fields).toEqual({ details: "الوجهة 120 حرفاً كحد أقصى" });
    await repository.list({ status: "open", travelerId: travelers.sami, q: "  ist " }).catch(() => null);
    expect(request).toHaveBeenLastCalledWith(
      `/bookings?page=1&pageSize=50&status=open&travelerId=${travelers.sami}&q=ist`,
    );
  });
});

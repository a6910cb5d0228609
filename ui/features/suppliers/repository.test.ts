import { afterEach, describe, expect, it, vi } from "vitest";
import { NetworkError } from "../../core/api";
import { applyPulledPage } from "../../core/sync";
import { SupplierError } from "./errors";
import { createServerSupplierRepository } from "./serverRepository";
import { TENANT, openLocalRepository, seedSuppliers, supplierInput } from "./testing";

const outbox = (raw: { select: (sql: string) => Promise<unknown[]> }) =>
  raw.select("SELECT op, data FROM _outbox ORDER BY seq") as Promise<{ op: string; data: string }[]>;

const NAME_TAKEN = { message: "يوجد مورد بنفس الاسم", fields: { name: "يوجد مورد بنفس الاسم" } };
const CONTACT = "أدخل الهاتف أو البريد الإلكتروني";

describe("local writes", () => {
  it("stores the normalised record, active with version 0, and captures it whole", async () => {
    const { repository, raw } = await openLocalRepository({ now: () => "2026-02-01T00:00:00.000Z" });
    const created = await repository.create(
      supplierInput({
        name: "  فندق  الشام ",
        type: "hotel",
        email: " Info@Sham.SY ",
        notes: " ",
        phone: "",
      }),
    );
    expect(created).toEqual({
      id: created.id,
      tenantId: TENANT,
      version: 0,
      updatedAt: "2026-02-01T00:00:00.000Z",
      deletedAt: null,
      name: "فندق  الشام",
      type: "hotel",
      contactName: null,
      phone: null,
      email: "info@sham.sy",
      country: null,
      currency: "USD",
      notes: null,
      isActive: true,
    });
    const [change] = await outbox(raw);
    expect(change.op).toBe("upsert");
    expect(JSON.parse(change.data)).toMatchObject({ id: created.id, email: "info@sham.sy", is_active: 1 });
  });

  it("refuses a name equal after normalisation to another supplier's, active or not", async () => {
    const { repository } = await openLocalRepository();
    const first = await repository.create(supplierInput({ name: "شركه الامل" }));
    await repository.deactivate(first.id);
    await expect(repository.create(supplierInput({ name: "شركة الأمل" }))).rejects.toMatchObject(NAME_TAKEN);

    const other = await repository.create(supplierInput({ name: "وكالة النور" }));
    await expect(repository.update(other.id, { name: "شَركة الأمَل" })).rejects.toMatchObject(NAME_TAKEN);
    // Its own name in another spelling is no conflict.
    expect((await repository.update(first.id, { name: "شركة الأمل" })).name).toBe("شركة الأمل");
  });

  it("asks for a phone or an e-mail on both fields, on create and when an edit clears both", async () => {
    const { repository, raw } = await openLocalRepository();
    const refusal = await repository
      .create(supplierInput({ phone: " ", email: null }))
      .catch((e: unknown) => e);
    expect(refusal).toBeInstanceOf(SupplierError);
    expect((refusal as SupplierError).fields).toEqual({ phone: CONTACT, email: CONTACT });

    const created = await repository.create(supplierInput({ email: "a@b.co" }));
    await expect(repository.update(created.id, { phone: null, email: "" })).rejects.toMatchObject({
      fields: { phone: CONTACT, email: CONTACT },
    });
    expect(await repository.update(created.id, { phone: null })).toMatchObject({
      phone: null,
      email: "a@b.co",
    });
    expect((await outbox(raw)).length).toBe(2);
  });

  it("writes nothing for an edit without changes and only the changed columns otherwise", async () => {
    let tick = 0;
    const { repository, raw } = await openLocalRepository({ now: () => `2026-01-01T00:00:0${tick++}.000Z` });
    const created = await repository.create(supplierInput({ notes: "قديم" }));
    await raw.execute("DELETE FROM _outbox");

    const same = await repository.update(created.id, {
      name: " شركة الأمل ",
      contactName: null,
      currency: "USD",
    });
    expect(same.updatedAt).toBe(created.updatedAt);
    expect(await outbox(raw)).toEqual([]);

    expect(await repository.update(created.id, { currency: "EUR", notes: "" })).toMatchObject({
      currency: "EUR",
      notes: null,
    });
    const [change] = await outbox(raw);
    expect(Object.keys(JSON.parse(change.data)).sort()).toEqual(["currency", "id", "notes", "updated_at"]);
  });

  it("deactivates and reactivates once each; a change to the state it has writes nothing", async () => {
    const { repository, raw } = await openLocalRepository();
    const created = await repository.create(supplierInput());
    await raw.execute("DELETE FROM _outbox");

    expect(await repository.activate(created.id)).toEqual(created);
    expect(await outbox(raw)).toEqual([]);
    expect((await repository.deactivate(created.id)).isActive).toBe(false);
    expect((await repository.deactivate(created.id)).isActive).toBe(false);
    expect((await repository.activate(created.id)).isActive).toBe(true);
    const changes = (await outbox(raw)).map((c) => JSON.parse(c.data).is_active);
    expect(changes).toEqual([0, 1]);
  });

  it("says a missing, deleted or other office's supplier is not found", async () => {
    const { repository, raw } = await openLocalRepository();
    const gone = await repository.create(supplierInput());
    const foreign = await repository.create(supplierInput({ name: "وكالة النور" }));
    await raw.execute("UPDATE suppliers SET deleted_at = updated_at WHERE id = $1", [gone.id]);
    await raw.execute("UPDATE suppliers SET tenant_id = 'other' WHERE id = $1", [foreign.id]);
    for (const id of [gone.id, foreign.id, "missing"]) {
      expect(await repository.get(id)).toBeNull();
      await expect(repository.deactivate(id)).rejects.toMatchObject({ message: "المورد غير موجود" });
      await expect(repository.update(id, { notes: "x" })).rejects.toMatchObject({
        message: "المورد غير موجود",
      });
    }
    expect((await repository.list({ includeInactive: true })).total).toBe(0);
    // A deleted supplier's name is free again.
    await expect(repository.create(supplierInput())).resolves.toMatchObject({ name: "شركة الأمل" });
  });
});

describe("local list", () => {
  async function fourSuppliers() {
    const opened = await openLocalRepository();
    const { repository } = opened;
    await repository.create(supplierInput({ name: "الأمل للسياحة", type: "agent", phone: "011-223-3445" }));
    await repository.create(
      supplierInput({
        name: "فندق الشام",
        type: "hotel",
        contactName: "سامر خليل",
        country: "الأردن",
        phone: "+962 6 5678 9000",
      }),
    );
    await repository.create(
      supplierInput({ name: "أجنحة الشام", type: "airline", phone: "+90 212 555-0101" }),
    );
    const stopped = await repository.create(supplierInput({ name: "بيت الضيافة", type: "hotel" }));
    await repository.deactivate(stopped.id);
    return opened;
  }
  const names = (page: { items: { name: string }[] }) => page.items.map((s) => s.name);

  it.each([
    ["", {}, ["أجنحة الشام", "الأمل للسياحة", "فندق الشام"]],
    ["امل", {}, ["الأمل للسياحة"]],
    ["3445", {}, ["الأمل للسياحة"]],
    ["223-3445", {}, ["الأمل للسياحة"]],
    ["5550101", {}, ["أجنحة الشام"]],
    ["  الشام   سامر ", {}, ["فندق الشام"]],
    ["الاردن", {}, ["فندق الشام"]],
    ["", { type: "hotel" as const }, ["فندق الشام"]],
    ["", { type: "hotel" as const, includeInactive: true }, ["بيت الضيافة", "فندق الشام"]],
    ["ضيافه", { includeInactive: true }, ["بيت الضيافة"]],
    ["ضيافه", {}, []],
  ])("q %j with %j lists %j", async (q, filter, expected) => {
    const { repository } = await fourSuppliers();
    expect(names(await repository.list({ q, ...filter }))).toEqual(expected);
  });

  it("offers only active suppliers as summaries in list order", async () => {
    const { repository } = await fourSuppliers();
    const options = await repository.options();
    expect(options.map((o) => o.name)).toEqual(["أجنحة الشام", "الأمل للسياحة", "فندق الشام"]);
    expect(Object.keys(options[0]).sort()).toEqual(["currency", "id", "name", "type"]);
  });

  it("pages 201 suppliers; options stop at 200", async () => {
    const { repository, raw } = await openLocalRepository();
    await seedSuppliers(raw, 201, (i) => `مورد ${String(i).padStart(3, "0")}`);
    const third = await repository.list({}, 5, 50);
    expect([third.total, third.page, names(third)]).toEqual([201, 5, ["مورد 200"]]);
    expect(await repository.options()).toHaveLength(200);
  });

  it("lists a supplier as the server's feed brings it, and one written after an earlier read", async () => {
    const { repository, db } = await openLocalRepository();
    expect((await repository.list({})).total).toBe(0);
    const id = "40000000-0000-4000-8000-000000000001";
    const pulled = {
      id,
      tenantId: TENANT,
      version: 12,
      name: "مكتب التأشيرات",
      type: "embassy",
      contactName: null,
      phone: "0116677889",
      email: null,
      country: null,
      currency: "USD",
      notes: null,
      isActive: true,
      updatedAt: "2026-01-01T00:00:00.000Z",
      deletedAt: null,
    };
    await applyPulledPage(
      db,
      [{ entity: "suppliers", id, op: "upsert", data: pulled, clientTs: pulled.updatedAt }],
      12,
    );
    expect((await repository.list({ q: "تاشيرات" })).items).toEqual([pulled]);
    await repository.create(supplierInput());
    expect((await repository.list({})).total).toBe(2);
  });
});

describe("server repository", () => {
  afterEach(() => vi.unstubAllGlobals());

  /** Answers every request with `reply`, recording the method, path and body. */
  function fakeFetch(reply: (path: string) => Response | Promise<Response>) {
    const calls: string[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string, init: RequestInit) => {
        const path = url.replace(/^.*\/api\/v1/, "");
        calls.push(`${init.method ?? "GET"} ${decodeURIComponent(path)}${init.body ? ` ${init.body}` : ""}`);
        return reply(path);
      }),
    );
    return calls;
  }
  const json = (status: number, body: unknown) =>
    new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
  const envelope = (status: number, extra: object = {}) =>
    json(status, { statusCode: status, code: "X", message: "رسالة الخادم", ...extra });

  it("sends the filter, the writes and the status changes to their routes", async () => {
    const calls = fakeFetch((path) =>
      path.startsWith("/suppliers?")
        ? json(200, {
            items: [{ id: "s", name: "ن", type: "hotel", currency: "EUR", phone: "1" }],
            total: 1,
            page: 1,
          })
        : json(200, { id: "s" }),
    );
    const repository = createServerSupplierRepository();
    await repository.list({ q: "  امل ", type: "hotel", includeInactive: true }, 2, 50);
    await repository.list({ q: " ", includeInactive: false });
    expect(await repository.options()).toEqual([{ id: "s", name: "ن", type: "hotel", currency: "EUR" }]);
    await repository.create(supplierInput());
    await repository.update("s", { notes: null });
    await repository.deactivate("s");
    await repository.activate("s");
    expect(calls).toEqual([
      "GET /suppliers?page=2&pageSize=50&type=hotel&q=امل&includeInactive=true",
      "GET /suppliers?page=1&pageSize=50",
      "GET /suppliers?page=1&pageSize=200",
      `POST /suppliers ${JSON.stringify(supplierInput())}`,
      'PATCH /suppliers/s {"notes":null}',
      "POST /suppliers/s/deactivate",
      "POST /suppliers/s/activate",
    ]);
  });

  it("answers null for a missing or malformed id", async () => {
    for (const status of [404, 400]) {
      fakeFetch(() => envelope(status));
      expect(await createServerSupplierRepository().get("x")).toBeNull();
    }
  });

  it.each([
    ["a conflict", envelope(409), { name: "رسالة الخادم" }],
    [
      "validation details",
      envelope(422, { details: [{ path: "email", message: "بريد إلكتروني غير صحيح" }] }),
      { email: "بريد إلكتروني غير صحيح" },
    ],
    ["another refusal", envelope(403), {}],
  ])("turns %s into a SupplierError", async (_, reply, fields) => {
    fakeFetch(() => reply);
    const error = await createServerSupplierRepository()
      .create(supplierInput())
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(SupplierError);
    expect(error).toMatchObject({ message: "رسالة الخادم", fields });
  });

  it("lets a network failure through unchanged", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => {
        throw new TypeError("Failed to fetch");
      }),
    );
    await expect(createServerSupplierRepository().deactivate("s")).rejects.toBeInstanceOf(NetworkError);
  });
});

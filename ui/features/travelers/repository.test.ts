import { describe, expect, it, vi } from "vitest";
import { ApiError, NetworkError } from "../../core/api";
import { applyPulledPage } from "../../core/sync";
import { TravelerError } from "./errors";
import { createServerTravelerRepository } from "./serverRepository";
import { TENANT, openLocalRepository, seedTravelers, travelerInput } from "./testing";

const outbox = (raw: { select: (sql: string) => Promise<unknown[]> }) =>
  raw.select("SELECT op, data FROM _outbox ORDER BY seq") as Promise<{ op: string; data: string }[]>;

describe("local search", () => {
  it("matches Arabic spellings, free word order, mobile and part of the passport in lower case", async () => {
    const { repository } = await openLocalRepository();
    const names = ["أحمد سعيد", "فاطمة محمد", "محمد فاطمة", "خالد عمر"];
    for (const [i, fullName] of names.entries())
      await repository.create(
        travelerInput({ fullName, passportNo: `AB12345${i}`, mobile: `094412345${i}` }),
      );
    const found = async (q: string) => (await repository.search(q)).items.map((t) => t.fullName);

    expect(await found("احمد")).toEqual(["أحمد سعيد"]);
    expect(await found("  فاطمه   محمد ")).toEqual(["فاطمة محمد", "محمد فاطمة"]);
    expect(await found("ab123453")).toEqual(["خالد عمر"]);
    expect(await found("0944123452")).toEqual(["محمد فاطمة"]);
    expect(await found("")).toHaveLength(4);
    expect(await found("غير موجود")).toEqual([]);
  });

  it("pages 101 matches into three pages, the last holding one", async () => {
    const { repository, raw } = await openLocalRepository();
    await seedTravelers(raw, 101, (i) => `مسافر رقم${String(i).padStart(3, "0")}`);
    const third = await repository.search("مسافر", 3, 50);
    expect(third.total).toBe(101);
    expect(third.page).toBe(3);
    expect(third.items.map((t) => t.fullName)).toEqual(["مسافر رقم100"]);
    expect((await repository.search("", 1, 50)).items[0].fullName).toBe("مسافر رقم000");
  });

  it("finds travellers that a pull brought after an earlier search", async () => {
    const { repository, db } = await openLocalRepository();
    await repository.create(travelerInput());
    expect((await repository.search("سامر")).total).toBe(0);
    const pulled = {
      ...travelerInput({ fullName: "سامر خليل", passportNo: "S1234567" }),
      tenantId: TENANT,
      updatedAt: "2026-01-01T00:00:00.000Z",
    };
    const id = "20000000-0000-4000-8000-000000000001";
    await applyPulledPage(
      db,
      [{ entity: "travelers", id, op: "upsert", data: pulled, clientTs: "2026-01-01T00:00:00.000Z" }],
      7,
    );
    expect((await repository.search("سامر")).items.map((t) => t.id)).toEqual([id]);
  });

  it("hides other offices' and deleted travellers", async () => {
    const { repository, raw } = await openLocalRepository();
    const kept = await repository.create(travelerInput());
    const gone = await repository.create(travelerInput({ passportNo: "X1234567" }));
    await repository.remove(gone.id);
    await raw.execute("UPDATE travelers SET tenant_id = 'other' WHERE id = $1", [kept.id]);
    expect((await repository.search()).total).toBe(0);
    expect(await repository.get(kept.id)).toBeNull();
  });
});

describe("local writes", () => {
  it("stores the normalised record with version 0 and captures it whole", async () => {
    const { repository, raw } = await openLocalRepository();
    const created = await repository.create(
      travelerInput({ fullName: "  محمد    أحمد ", passportNo: "ab123456", notes: "  " }),
    );
    expect(created).toMatchObject({
      fullName: "محمد أحمد",
      passportNo: "AB123456",
      notes: null,
      version: 0,
      tenantId: TENANT,
      duplicateOf: null,
      deletedAt: null,
    });
    const [change] = await outbox(raw);
    expect(change.op).toBe("upsert");
    expect(JSON.parse(change.data)).toMatchObject({ id: created.id, passport_no: "AB123456" });
  });

  it("refuses a passport number used by a live traveller, on create and on update", async () => {
    const { repository } = await openLocalRepository();
    await repository.create(travelerInput());
    const other = await repository.create(travelerInput({ passportNo: "X1234567" }));
    const refusal = {
      message: "رقم الجواز مسجّل لمسافر آخر بالمكتب",
      fields: { passportNo: "رقم الجواز مسجّل لمسافر آخر بالمكتب" },
    };
    await expect(repository.create(travelerInput())).rejects.toMatchObject(refusal);
    await expect(repository.update(other.id, { passportNo: "n01234567" })).rejects.toMatchObject(refusal);
  });

  it("refuses invalid input with the field messages and writes nothing", async () => {
    const { repository, raw } = await openLocalRepository();
    const error = await repository.create(travelerInput({ fullName: "محمد" })).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(TravelerError);
    expect((error as TravelerError).fields.fullName).toBe("الاسم الكامل كلمتين على الأقل");
    expect(await outbox(raw)).toEqual([]);
  });

  it("writes nothing for an edit without changes and only the changed columns otherwise", async () => {
    let tick = 0;
    const { repository, raw } = await openLocalRepository({ now: () => `2026-01-01T00:00:0${tick++}.000Z` });
    const created = await repository.create(travelerInput({ notes: "قديم" }));
    await raw.execute("DELETE FROM _outbox");

    const same = await repository.update(created.id, {
      fullName: "محمد  أحمد",
      mobile: "0944123456",
      nationalId: null,
    });
    expect(same.updatedAt).toBe(created.updatedAt);
    expect(await outbox(raw)).toEqual([]);

    const repo2 = await repository.update(created.id, { mobile: "0999888777", notes: "" });
    expect(repo2).toMatchObject({ mobile: "0999888777", notes: null });
    const [change] = await outbox(raw);
    expect(Object.keys(JSON.parse(change.data)).sort()).toEqual(["id", "mobile", "notes", "updated_at"]);
  });

  it("soft-deletes: gone from reads, kept for summaries, captured as a delete", async () => {
    const { repository, raw } = await openLocalRepository();
    const created = await repository.create(travelerInput());
    await repository.remove(created.id);
    expect(await repository.get(created.id)).toBeNull();
    expect(await repository.summaries([created.id, "missing"])).toEqual([
      {
        id: created.id,
        fullName: "محمد أحمد",
        mobile: "0944123456",
        passportNo: "N01234567",
        passportExpiry: "2099-01-01",
      },
    ]);
    expect((await outbox(raw)).at(-1)?.op).toBe("delete");
    await expect(repository.update(created.id, { mobile: "0999888777" })).rejects.toMatchObject({
      message: "المسافر غير موجود",
    });
    expect(await repository.summaries([])).toEqual([]);
  });

  it("lists live records marked duplicate", async () => {
    const { repository, raw } = await openLocalRepository();
    const master = await repository.create(travelerInput());
    const dup = await repository.create(travelerInput({ passportNo: "X1234567" }));
    await raw.execute("UPDATE travelers SET duplicate_of = $1", [master.id]);
    await raw.execute("UPDATE travelers SET duplicate_of = NULL WHERE id = $1", [master.id]);
    expect((await repository.duplicates()).map((t) => t.id)).toEqual([dup.id]);
  });

  it("merges on the server, then synchronises before answering", async () => {
    const steps: string[] = [];
    const kept = { id: "m" };
    const { repository } = await openLocalRepository({
      mergeOnServer: vi.fn(async () => {
        steps.push("merge");
        return kept as never;
      }),
      syncNow: async () => {
        steps.push("sync");
      },
    });
    expect(await repository.merge("d", "m")).toBe(kept);
    expect(steps).toEqual(["merge", "sync"]);
  });
});

describe("server repository", () => {
  const envelope = (status: number, extra: object = {}) =>
    new ApiError(status, { statusCode: status, code: "X", message: "رسالة الخادم", ...extra });

  it("sends the search parameters and answers null for a missing record", async () => {
    const request = vi.fn(async (path: string): Promise<never> => {
      if (path.startsWith("/travelers/")) throw envelope(404);
      return { items: [], total: 0, page: 2 } as never;
    });
    const repository = createServerTravelerRepository(request as never);
    await repository.search("  احمد ", 2, 50);
    await repository.search(" ");
    expect(request.mock.calls.map(([path]) => path)).toEqual([
      "/travelers?page=2&pageSize=50&q=%D8%A7%D8%AD%D9%85%D8%AF",
      "/travelers?page=1&pageSize=50",
    ]);
    expect(await repository.get("x")).toBeNull();
    expect(await repository.summaries(["x"])).toEqual([]);
  });

  it.each([
    ["a conflict", envelope(409), { passportNo: "رسالة الخادم" }],
    [
      "validation details",
      envelope(422, { details: [{ path: "mobile", message: "رقم الموبايل غير صحيح" }] }),
      { mobile: "رقم الموبايل غير صحيح" },
    ],
    ["another refusal", envelope(403), {}],
  ])("turns %s into a TravelerError", async (_, failure, fields) => {
    const repository = createServerTravelerRepository(async () => {
      throw failure;
    });
    const error = await repository.create(travelerInput()).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(TravelerError);
    expect(error).toMatchObject({ message: "رسالة الخادم", fields });
  });

  it("lets a network failure through unchanged", async () => {
    const failure = new NetworkError(null);
    const repository = createServerTravelerRepository(async () => {
      throw failure;
    });
    await expect(repository.merge("a", "b")).rejects.toBe(failure);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import { ApiError, NetworkError } from "../api/errors";
import { openEmptyBackend } from "../testing/sqljs";
import { FeatureError, featureErrorText } from "./errors";
import { localTable } from "./localTable";
import { repositoryChoice, type ChoiceEnvironment } from "./repositoryChoice";

describe("repositoryChoice", () => {
  afterEach(() => vi.restoreAllMocks());

  const environment = (inHost: boolean, tables: string[] | "fails"): ChoiceEnvironment => ({
    inHost: () => inHost,
    db: async () => ({
      select: async <T>(_sql: string, params?: readonly unknown[]) => {
        if (tables === "fails") throw new Error("no database");
        return (params ?? [])
          .filter((name) => tables.includes(String(name)))
          .map((name) => ({ name })) as T[];
      },
    }),
  });

  it.each([
    { inHost: false, tables: [], wanted: ["notes"], expected: "server", warning: null },
    { inHost: true, tables: ["notes"], wanted: ["notes"], expected: "local", warning: null },
    {
      inHost: true,
      tables: ["other"],
      wanted: ["notes"],
      expected: "server",
      warning: "[notes] local table missing (core/db migrate not run yet): using the server API",
    },
    {
      inHost: true,
      tables: "fails" as const,
      wanted: ["notes"],
      expected: "server",
      warning: "[notes] local table missing (core/db migrate not run yet): using the server API",
    },
    {
      inHost: true,
      tables: ["notes"],
      wanted: ["notes", "tags"],
      expected: "server",
      warning: "[notes] local tables missing (core/db migrate not run yet): using the server API",
    },
  ])("in host $inHost with tables $tables, wanting $wanted: $expected", async (c) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const server = { kind: "server" };
    const local = vi.fn((from: { kind: string }) => ({ kind: "local", from }));
    const choice = repositoryChoice<{ kind: string }>(
      { feature: "notes", tables: c.wanted, server: () => server, local },
      environment(c.inHost, c.tables),
    );
    const first = await choice.get();
    expect(first.kind).toBe(c.expected);
    if (c.expected === "local") expect(local).toHaveBeenCalledWith(server);
    expect(warn.mock.calls).toEqual(c.warning ? [[c.warning]] : []);
    expect(await choice.get()).toBe(first);
    expect(warn).toHaveBeenCalledTimes(c.warning ? 1 : 0);
  });

  it("uses the feature's own warning, and lets tests replace the choice", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const choice = repositoryChoice(
      {
        feature: "docs",
        tables: ["docs"],
        server: () => "server",
        local: () => "local",
        warning: "[docs] own",
      },
      environment(true, []),
    );
    expect(await choice.get()).toBe("server");
    expect(warn).toHaveBeenCalledWith("[docs] own");
    choice.setForTests("fake");
    expect(await choice.get()).toBe("fake");
  });
});

class NoteError extends FeatureError {
  override readonly name = "NoteError";
  static override conflictField = "title";
}

const apiError = (status: number, message: string, details?: { path: string; message: string }[]) =>
  new ApiError(status, { statusCode: status, code: "X", message, details });

describe("feature errors", () => {
  it("turns a server refusal into the feature's error and passes other failures through", () => {
    const detailed = NoteError.fromServerError(
      apiError(400, "invalid", [
        { path: "title", message: "title short" },
        { path: "tags.0", message: "first tag bad" },
        { path: "tags.1", message: "second tag bad" },
      ]),
    );
    expect(detailed).toBeInstanceOf(NoteError);
    expect(detailed).toMatchObject({
      name: "NoteError",
      message: "invalid",
      fields: { title: "title short", tags: "first tag bad" },
    });
    expect(NoteError.fromServerError(apiError(409, "taken"))).toMatchObject({ fields: { title: "taken" } });
    expect(FeatureError.fromServerError(apiError(409, "taken"))).toMatchObject({ fields: {} });
    const plain = NoteError.fromServerError(apiError(403, "forbidden")) as NoteError;
    expect([plain.message, plain.hasFieldErrors]).toEqual(["forbidden", false]);
    const offline = new NetworkError(new TypeError("fetch failed"));
    expect(NoteError.fromServerError(offline)).toBe(offline);
  });

  it("refuses invalid input with the first message of each field", () => {
    const schema = z.object({ title: z.string().min(2, "short"), size: z.number().max(3, "big") });
    expect(NoteError.parseInput(schema, { title: "ok", size: 1, extra: 1 })).toEqual({
      title: "ok",
      size: 1,
    });
    expect(() => NoteError.parseInput(schema, { title: "x", size: 9 })).toThrow(
      expect.objectContaining({
        name: "NoteError",
        message: "short",
        fields: { title: "short", size: "big" },
      }),
    );
  });

  it.each([
    [new NoteError("own message", { title: "x" }), "own message"],
    [apiError(500, "server says"), "server says"],
    [new NetworkError(null), "تعذّر الاتصال بالخادم"],
    [new Error("boom"), "حدث خطأ غير متوقع: boom"],
    ["a string", "حدث خطأ غير متوقع"],
  ])("says %s as %s", (error, text) => {
    expect(featureErrorText(error)).toBe(text);
  });
});

interface Note {
  id: string;
  tenantId: string;
  version: number;
  updatedAt: string;
  deletedAt: string | null;
  title: string;
  body: string | null;
  size: number;
  weight: number | null;
  pinned: boolean;
  tags: string[];
  reviewedBy: string | null;
}

const notes = localTable<Note>({
  name: "notes",
  columns: {
    title: "text",
    body: "text?",
    size: "integer",
    weight: "real?",
    pinned: "flag",
    tags: "json",
    reviewedBy: "text?",
  },
  serverSet: ["reviewedBy"],
});

async function notesDb() {
  const raw = await openEmptyBackend();
  await raw.execute(`CREATE TABLE notes (id TEXT PRIMARY KEY, tenant_id TEXT NOT NULL, version INTEGER NOT NULL,
    updated_at TEXT NOT NULL, deleted_at TEXT, title TEXT NOT NULL, body TEXT, size INTEGER NOT NULL, weight REAL,
    pinned INTEGER NOT NULL, tags TEXT NOT NULL, reviewed_by TEXT)`);
  const read = async () => notes.fromRow((await raw.select(`${notes.select} WHERE id = 'n1'`))[0]);
  return { raw, read };
}

const note: Note = {
  id: "n1",
  tenantId: "o",
  version: 0,
  updatedAt: "t0",
  deletedAt: null,
  title: "شراء",
  body: null,
  size: 3,
  weight: 1.5,
  pinned: true,
  tags: ["a", "ب"],
  reviewedBy: "server only",
};

describe("localTable", () => {
  it("inserts a record and reads it back in record form; only the server sets its own fields", async () => {
    const { raw, read } = await notesDb();
    const { sql, params } = notes.insert(note);
    await raw.execute(sql, params);
    expect(await read()).toEqual({ ...note, reviewedBy: null });
    expect(await raw.select("SELECT pinned, tags, reviewed_by FROM notes")).toEqual([
      { pinned: 1, tags: '["a","ب"]', reviewed_by: null },
    ]);
  });

  it("updates only the fields that changed, with the time, and keeps required ones from being cleared", async () => {
    const { raw, read } = await notesDb();
    const inserted = notes.insert(note);
    await raw.execute(inserted.sql, inserted.params);
    const stored = await read();
    const changes = {
      title: undefined,
      body: "نص",
      size: 3,
      weight: undefined,
      tags: ["a", "ب"],
      pinned: false,
      reviewedBy: "me",
      version: 9,
    } as Partial<Note>;
    const update = notes.update(stored, changes, "t1")!;
    expect(update.statement.sql).toBe(
      "UPDATE notes SET body = $1, weight = $2, pinned = $3, updated_at = $4 WHERE id = $5 AND tenant_id = $6",
    );
    await raw.execute(update.statement.sql, update.statement.params);
    const expected = { ...stored, body: "نص", weight: null, pinned: false, updatedAt: "t1" };
    expect(update.record).toEqual(expected);
    expect(await read()).toEqual(expected);
    expect(notes.update(expected, { title: stored.title, tags: ["a", "ب"], pinned: false }, "t2")).toBeNull();
  });

  it("deletes a live record of its own office once", async () => {
    const { raw, read } = await notesDb();
    const inserted = notes.insert(note);
    await raw.execute(inserted.sql, inserted.params);
    const remove = (tenantId: string, at: string) => {
      const { sql, params } = notes.softDelete("n1", tenantId, at);
      return raw.execute(sql, params);
    };
    expect(await remove("other office", "t1")).toEqual({ rowsAffected: 0 });
    expect(await remove("o", "t2")).toEqual({ rowsAffected: 1 });
    expect(await remove("o", "t3")).toEqual({ rowsAffected: 0 });
    expect(await read()).toMatchObject({ deletedAt: "t2", updatedAt: "t2" });
  });
});

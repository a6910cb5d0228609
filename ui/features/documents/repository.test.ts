import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyPulledPage } from "../../core/sync";
import { DEFAULT_DOCUMENT_TYPES, documentSlotStatus, type DocumentType } from "../../shared/documents";
import { fromBase64 } from "./bytes";
import { builtInDocumentTypes } from "./localRepository";
import { missingDocuments } from "./queries";
import { setDocumentRepositoryForTests } from "./repository";
import { createServerDocumentRepository } from "./serverRepository";
import { signedAddress } from "./signed";
import { API, FakeDocumentServer, TENANT, TRAVELER, openLocalDocuments, pdf } from "./testing";

const ownType = (fields: Partial<DocumentType>): DocumentType => ({
  id: "t",
  key: "work_permit",
  name: "إذن عمل",
  description: null,
  hasExpiry: false,
  isImage: true,
  sort: 10,
  version: 1,
  updatedAt: "2026-01-01T00:00:00.000Z",
  ...fields,
});

describe("local documents", () => {
  it("keeps a new file on the device until it is sent, and a second file replaces the first", async () => {
    const { raw, repository, started } = await openLocalDocuments();
    const first = await repository.add({
      travelerId: TRAVELER,
      typeKey: "passport",
      expiryDate: "",
      file: pdf(5),
    });
    expect(first).toMatchObject({
      tenantId: TENANT,
      fileKey: "",
      uploadStatus: "pending",
      version: 0,
      size: 5,
      expiryDate: null,
      local: { attempts: 0, lastError: null },
    });
    expect(started.passes).toBe(1);
    const [file] = await raw.select<{ mime: string; data: string }>("SELECT mime, data FROM document_files");
    expect(file.mime).toBe("application/pdf");
    expect(fromBase64(file.data)).toEqual(pdf(5).bytes);

    const second = await repository.add({
      travelerId: TRAVELER,
      typeKey: "passport",
      expiryDate: "2030-01-01",
      file: pdf(7),
    });
    await repository.add({ travelerId: TRAVELER, typeKey: "photo", expiryDate: null, file: pdf(3) });
    const listed = await repository.list(TRAVELER);
    expect(listed.map((d) => [d.typeKey, d.size])).toEqual([
      ["photo", 3],
      ["passport", 7],
    ]);
    expect(listed[1]).toEqual(second);
    expect(documentSlotStatus(listed[1], true)).toBe("device");
    const [old] = await raw.select<{ deleted_at: string | null }>(
      "SELECT deleted_at FROM documents WHERE id = $1",
      [first.id],
    );
    expect(old.deleted_at).not.toBeNull();
    // Every write goes to the server through the outbox, the replacement's soft delete included.
    const captured = await raw.select<{ entity_id: string }>("SELECT DISTINCT entity_id FROM _outbox");
    expect(captured).toHaveLength(3);
  });

  it("refuses a file over the limit and a bad date before storing anything", async () => {
    const { raw, repository } = await openLocalDocuments();
    await expect(
      repository.add({
        travelerId: TRAVELER,
        typeKey: "passport",
        expiryDate: null,
        file: pdf(8 * 1024 * 1024 + 1),
      }),
    ).rejects.toMatchObject({ message: "الملف أكبر من 8 ميغا" });
    await expect(
      repository.add({ travelerId: TRAVELER, typeKey: "passport", expiryDate: "2030-13-01", file: pdf() }),
    ).rejects.toMatchObject({ fields: { expiryDate: expect.any(String) } });
    expect(await raw.select("SELECT id FROM documents")).toEqual([]);
  });

  it("sets and clears the expiry date, and a removal drops the unsent bytes", async () => {
    const { raw, repository } = await openLocalDocuments();
    const doc = await repository.add({
      travelerId: TRAVELER,
      typeKey: "visa",
      expiryDate: null,
      file: pdf(),
    });
    await repository.setExpiry(doc.id, "2031-02-03");
    expect((await repository.list(TRAVELER))[0].expiryDate).toBe("2031-02-03");
    await repository.setExpiry(doc.id, "");
    expect((await repository.list(TRAVELER))[0].expiryDate).toBeNull();
    await repository.remove(doc.id);
    expect(await repository.list(TRAVELER)).toEqual([]);
    expect(await raw.select("SELECT * FROM document_files")).toEqual([]);
  });

  it("retries a failed file: its attempts start again and a pass starts while online", async () => {
    const online = { value: false };
    const { raw, repository, started } = await openLocalDocuments({ isOnline: () => online.value });
    const doc = await repository.add({
      travelerId: TRAVELER,
      typeKey: "visa",
      expiryDate: null,
      file: pdf(),
    });
    expect(started.passes).toBe(0);
    await raw.execute("UPDATE document_files SET attempts = 5, last_error = 'رفع الملف فشل (500)'");
    const [failed] = await repository.list(TRAVELER);
    expect(failed.local).toEqual({ attempts: 5, lastError: "رفع الملف فشل (500)" });
    expect(documentSlotStatus(failed, false)).toBe("failed");
    online.value = true;
    await repository.retry(doc.id);
    const [again] = await repository.list(TRAVELER);
    expect(documentSlotStatus(again, false)).toBe("device");
    expect([started.passes, started.changes]).toEqual([1, 1]);
  });

  it("reads the pulled types in order, else the server's while online, else the built-in ones", async () => {
    const online = { value: true };
    const serverTypes = vi.fn(async (): Promise<DocumentType[]> => [ownType({ id: "s" })]);
    const { db, repository } = await openLocalDocuments({
      isOnline: () => online.value,
      server: { types: serverTypes, fileUrl: async () => null },
    });
    expect(await repository.types()).toEqual([ownType({ id: "s" })]);
    serverTypes.mockRejectedValueOnce(new Error("down"));
    expect(await repository.types()).toEqual(builtInDocumentTypes());
    online.value = false;
    const builtIn = await repository.types();
    expect(builtIn.map((t) => [t.id, t.sort])).toEqual(
      DEFAULT_DOCUMENT_TYPES.map((t, at) => [`default-${t.key}`, (at + 1) * 10]),
    );
    expect(builtIn[0]).toMatchObject({ name: "صورة الجواز", hasExpiry: true, version: 0 });

    // As the server sends them in a pull: camel-case, flags as booleans, the office's id.
    const change = (id: string, data: Record<string, unknown>) => ({
      entity: "document_types",
      id,
      op: "upsert",
      clientTs: "2026-01-01T00:00:00.000Z",
      data: {
        tenantId: TENANT,
        version: 3,
        updatedAt: "2026-01-02T00:00:00.000Z",
        description: null,
        ...data,
      },
    });
    await applyPulledPage(
      db,
      [
        change("b", { key: "ticket", name: "التذكرة", hasExpiry: false, isImage: false, sort: 20 }),
        change("c", { key: "work_permit", name: "إذن عمل", hasExpiry: true, isImage: true, sort: 10 }),
        change("a", { key: "nid", name: "الهوية الشخصية", hasExpiry: false, isImage: true, sort: 10 }),
      ],
      3,
    );
    const pulled = await repository.types();
    expect(pulled.map((t) => t.key)).toEqual(["work_permit", "nid", "ticket"]);
    expect(pulled[0]).toEqual(
      ownType({ id: "c", hasExpiry: true, version: 3, updatedAt: "2026-01-02T00:00:00.000Z" }),
    );
    expect(serverTypes).toHaveBeenCalledTimes(2);
  });

  it("stores a document pulled from another device and shows it as waiting there", async () => {
    const { db, repository } = await openLocalDocuments();
    const record = {
      tenantId: TENANT,
      travelerId: TRAVELER,
      typeKey: "passport",
      fileKey: "",
      mime: "image/jpeg",
      size: 1234,
      expiryDate: "2030-05-06",
      uploadStatus: "pending",
      version: 7,
      updatedAt: "2026-02-01T10:00:00.000Z",
      deletedAt: null,
    };
    await applyPulledPage(
      db,
      [{ entity: "documents", id: "p1", op: "upsert", clientTs: "2026-02-01T10:00:00.000Z", data: record }],
      7,
    );
    const [pulled] = await repository.list(TRAVELER);
    expect(pulled).toEqual({ id: "p1", ...record, local: null });
    expect(documentSlotStatus(pulled, true)).toBe("elsewhere");
    expect(await repository.fileUrl(pulled)).toBeNull();
  });

  it("previews from the device's own bytes, else from the server while online", async () => {
    const online = { value: true };
    const serverUrl = vi.fn(async () => "http://office.test/file");
    const { raw, repository } = await openLocalDocuments({
      isOnline: () => online.value,
      server: { types: async () => [], fileUrl: serverUrl },
    });
    const doc = await repository.add({
      travelerId: TRAVELER,
      typeKey: "photo",
      expiryDate: null,
      file: pdf(),
    });
    const own = await repository.fileUrl(doc);
    expect(own).toMatch(/^blob:/);
    URL.revokeObjectURL(own!);
    await raw.execute("DELETE FROM document_files");
    const uploaded = { ...doc, uploadStatus: "uploaded" as const, local: null };
    expect(await repository.fileUrl(uploaded)).toBe("http://office.test/file");
    online.value = false;
    expect(await repository.fileUrl(uploaded)).toBeNull();
    expect(serverUrl).toHaveBeenCalledTimes(1);
  });
});

describe("missing documents", () => {
  afterEach(() => setDocumentRepositoryForTests(null));

  it("counts a pending upload as present and an expired or failed document as missing", async () => {
    const { raw, repository } = await openLocalDocuments();
    setDocumentRepositoryForTests(repository);
    const list = vi.spyOn(repository, "list");
    expect(await missingDocuments(TRAVELER, [])).toEqual([]);
    expect(list).not.toHaveBeenCalled();
    const add = (typeKey: string, expiryDate: string | null) =>
      repository.add({ travelerId: TRAVELER, typeKey, expiryDate, file: pdf() });
    await add("passport", "2099-01-01");
    await add("visa", "2000-01-01");
    const photo = await add("photo", null);
    await raw.execute("UPDATE documents SET upload_status = 'failed' WHERE id = $1", [photo.id]);
    expect(await missingDocuments(TRAVELER, ["visa", "passport", "photo", "visa", "ticket"])).toEqual([
      "visa",
      "photo",
      "ticket",
    ]);
  });
});

describe("server documents", () => {
  let server: FakeDocumentServer;
  beforeEach(() => {
    server = new FakeDocumentServer();
    vi.stubGlobal("fetch", server.fetch);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("creates the record, sends the file to the signed address and returns the confirmed document", async () => {
    const repository = createServerDocumentRepository({
      newId: () => "11111111-1111-4111-8111-000000000001",
    });
    const added = await repository.add({
      travelerId: TRAVELER,
      typeKey: "passport",
      expiryDate: null,
      file: pdf(9),
    });
    const id = "11111111-1111-4111-8111-000000000001";
    expect(server.calls).toEqual([
      "POST /documents",
      `POST /documents/${id}/upload-url`,
      `PUT /documents/${id}/file?sig=up`,
      `POST /documents/${id}/confirm`,
    ]);
    expect(server.files.get(id)).toEqual(pdf(9).bytes);
    expect(added).toMatchObject({
      id,
      uploadStatus: "uploaded",
      fileKey: `${TENANT}/travelers/${TRAVELER}/${id}`,
      local: null,
    });

    expect(await repository.list(TRAVELER)).toEqual([added]);
    expect(await repository.fileUrl(added)).toBe(`http://office.test/api/v1/documents/${id}/file?sig=down`);
    expect(await repository.fileUrl({ ...added, uploadStatus: "pending" })).toBeNull();
    await repository.setExpiry(id, "2030-01-01");
    await repository.remove(id);
    expect(server.calls.slice(-4)).toEqual([
      `GET /documents?travelerId=${TRAVELER}`,
      `GET /documents/${id}/download-url`,
      `PATCH /documents/${id}`,
      `DELETE /documents/${id}`,
    ]);
    expect(server.documents.get(id)).toMatchObject({
      expiryDate: "2030-01-01",
      deletedAt: expect.any(String),
    });
  });

  it("says which upload failed and keeps the server's message for other refusals", async () => {
    server.putStatus = 500;
    const repository = createServerDocumentRepository();
    await expect(
      repository.add({ travelerId: TRAVELER, typeKey: "passport", expiryDate: null, file: pdf() }),
    ).rejects.toMatchObject({ name: "DocumentError", message: "رفع الملف فشل (500)" });
    await expect(repository.setExpiry("99999999-9999-4999-8999-999999999999", null)).rejects.toMatchObject({
      name: "DocumentError",
      message: "الورقة غير موجودة",
    });
  });

  it.each([
    ["http://files.test/x?sig=1", "http://files.test/x?sig=1"],
    ["/api/v1/documents/d/file?sig=1", "http://office.test/api/v1/documents/d/file?sig=1"],
    ["/documents/d/file?sig=1", "http://office.test/api/v1/documents/d/file?sig=1"],
  ])("fetches the signed address %s at %s", (url, address) => {
    expect(signedAddress(url, API)).toBe(address);
  });
});

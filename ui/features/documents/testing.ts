import { setApiBaseForTests } from "../../core/api/config";
import { uuid } from "../../core/testing/fixtures";
import { openMigratedDb } from "../../core/testing/sqljs";
import { fileKeyOf, type DocumentType, type SignedUrl } from "../../shared/documents";
import { createLocalDocumentRepository, type LocalDeps } from "./localRepository";
import type { DocumentRecord, PreparedFile } from "./types";

export const TENANT = "22222222-2222-4222-8222-222222222222";
export const TRAVELER = uuid(0x7001);
export const API = "http://office.test/api/v1";

export const pdf = (size = 4): PreparedFile => ({
  bytes: new Uint8Array(size).map((_, i) => i % 251),
  mime: "application/pdf",
});

let sequence = 0;
export const nextDocumentId = () => uuid(0xd000 + ++sequence);

/** A local repository over a fresh sql.js database built by the real migrations; counts the passes it starts. */
export async function openLocalDocuments(deps: Partial<LocalDeps> = {}) {
  const { raw, db } = await openMigratedDb();
  const started = { passes: 0, changes: 0 };
  const repository = createLocalDocumentRepository({
    db: async () => db,
    tenantId: () => TENANT,
    isOnline: () => true,
    startPass: () => void started.passes++,
    changed: () => void started.changes++,
    server: {
      types: async () => {
        throw new Error("no server in this test");
      },
      fileUrl: async () => null,
    },
    now: () => new Date().toISOString(),
    newId: nextDocumentId,
    ...deps,
  });
  return { raw, db, repository, started };
}

const json = (status: number, body?: unknown) =>
  new Response(body === undefined ? null : JSON.stringify(body), {
    status,
    headers: { "content-type": "application/json" },
  });

const notFound = () => json(404, { statusCode: 404, code: "NOT_FOUND", message: "الورقة غير موجودة" });

/**
 * The server's documents routes in memory, answering `fetch` at `API`: it knows only the documents created
 * through it or handed to `know`, and checks the signature header of its signed addresses.
 */
export class FakeDocumentServer {
  readonly documents = new Map<string, DocumentRecord>();
  readonly files = new Map<string, Uint8Array>();
  /** "METHOD path" of every request, the API base left out. */
  readonly calls: string[] = [];
  types: DocumentType[] = [];
  /** The status of a signed upload. */
  putStatus = 200;
  /** Every request fails as an unreachable server. */
  unreachable = false;
  private version = 100;

  constructor() {
    setApiBaseForTests(API);
  }

  know(document: DocumentRecord): void {
    this.documents.set(document.id, { ...document });
  }

  fetch = async (input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> => {
    const method = init.method ?? "GET";
    const url = new URL(String(input));
    const path = url.pathname.replace(/^\/api\/v1/, "");
    this.calls.push(`${method} ${path}${url.search}`);
    if (this.unreachable) throw new TypeError("fetch failed");
    const [, , id, action] = path.split("/");
    if (path === "/document-types") return json(200, this.types);
    if (path === "/documents" && method === "GET")
      return json(
        200,
        [...this.documents.values()].filter((d) => d.travelerId === url.searchParams.get("travelerId")),
      );
    if (path === "/documents" && method === "POST") {
      const body = JSON.parse(String(init.body)) as DocumentRecord;
      const record = { ...body, tenantId: TENANT, fileKey: "", uploadStatus: "pending" as const };
      this.know({ ...record, version: ++this.version, updatedAt: new Date().toISOString(), deletedAt: null });
      return json(201, this.documents.get(body.id));
    }
    const document = this.documents.get(id);
    if (!document) return notFound();
    switch (`${method} ${action ?? ""}`) {
      case "PATCH ":
        Object.assign(document, JSON.parse(String(init.body)));
        return json(200, document);
      case "DELETE ":
        document.deletedAt = new Date().toISOString();
        return json(204);
      case "POST upload-url":
        return json(200, this.signed(id, "PUT", `${API}/documents/${id}/file?sig=up`));
      case "PUT file": {
        if (new Headers(init.headers).get("x-signature") !== "up") return json(403);
        if (this.putStatus !== 200) return json(this.putStatus);
        this.files.set(id, new Uint8Array(init.body as Uint8Array));
        return json(200);
      }
      case "POST confirm": {
        const stored = this.files.get(id);
        Object.assign(document, {
          uploadStatus: stored?.byteLength === document.size ? "uploaded" : "failed",
          fileKey: fileKeyOf(TENANT, document.travelerId, id),
          version: ++this.version,
        });
        return json(200, document);
      }
      case "GET download-url":
        return json(200, this.signed(id, "GET", `/api/v1/documents/${id}/file?sig=down`));
    }
    return notFound();
  };

  private signed(id: string, method: "PUT" | "GET", url: string): SignedUrl {
    return { url, method, headers: { "x-signature": "up" }, expiresAt: `for ${id}` };
  }
}

import { apiJson, jsonInit } from "../../core/api";
import {
  documentsRoutes,
  type DocumentType,
  type DocumentTypeInput,
  type SignedUrl,
  type UpdateDocumentTypeInput,
} from "../../shared/documents";
import { DocumentError } from "./errors";
import { sendToSignedUrl, signedAddress, uploadAndConfirm, type Request } from "./signed";
import type { Document, DocumentRecord, DocumentRepository } from "./types";

/** Writes answer in the feature's error terms. */
async function write<T>(call: Promise<T>): Promise<T> {
  try {
    return await call;
  } catch (error) {
    throw DocumentError.fromServerError(error);
  }
}

/** A list answered bare or as a page. */
const itemsOf = <T>(reply: T[] | { items: T[] }): T[] => (Array.isArray(reply) ? reply : reply.items);

const newestFirst = (a: Pick<Document, "updatedAt">, b: Pick<Document, "updatedAt">) =>
  a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0;

export interface ServerDeps {
  request?: Request;
  send?: typeof sendToSignedUrl;
  newId?: () => string;
}

/** The office's document types; changing them always needs the server. */
export function createDocumentTypesApi(request: Request = apiJson) {
  return {
    list: async () =>
      itemsOf(await request<DocumentType[] | { items: DocumentType[] }>(documentsRoutes.types)),
    create: (input: DocumentTypeInput) =>
      write(request<DocumentType>(documentsRoutes.types, jsonInit("POST", input))),
    update: (id: string, input: UpdateDocumentTypeInput) =>
      write(request<DocumentType>(documentsRoutes.type(id), jsonInit("PATCH", input))),
  };
}

export function createServerDocumentRepository({
  request = apiJson,
  send = sendToSignedUrl,
  newId = () => crypto.randomUUID(),
}: ServerDeps = {}): DocumentRepository {
  const withoutLocal = (document: DocumentRecord): Document => ({ ...document, local: null });
  return {
    types: createDocumentTypesApi(request).list,
    async list(travelerId) {
      const query = new URLSearchParams({ travelerId });
      const reply = await request<DocumentRecord[] | { items: DocumentRecord[] }>(
        `${documentsRoutes.base}?${query}`,
      );
      return itemsOf(reply).map(withoutLocal).sort(newestFirst);
    },
    async add({ travelerId, typeKey, expiryDate, file }) {
      const body = {
        id: newId(),
        travelerId,
        typeKey,
        mime: file.mime,
        size: file.bytes.byteLength,
        expiryDate,
      };
      const created = await write(request<DocumentRecord>(documentsRoutes.base, jsonInit("POST", body)));
      return withoutLocal(await write(uploadAndConfirm(request, created.id, file, send)));
    },
    async setExpiry(id, expiryDate) {
      await write(request(documentsRoutes.one(id), jsonInit("PATCH", { expiryDate })));
    },
    async remove(id) {
      await write(request(documentsRoutes.one(id), jsonInit("DELETE")));
    },
    async fileUrl(document) {
      if (document.uploadStatus !== "uploaded") return null;
      return signedAddress((await request<SignedUrl>(documentsRoutes.downloadUrl(document.id))).url);
    },
    async retry() {},
  };
}

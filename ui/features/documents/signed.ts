import { TRANSFER_TIMEOUT_MS, fetchWithin, getApiBase, jsonInit } from "../../core/api";
import { documentsRoutes, type SignedUrl } from "../../shared/documents";
import { DocumentError, uploadFailedText } from "./errors";
import type { DocumentRecord, PreparedFile } from "./types";

/**
 * A signed address as the page can fetch it: an absolute one as given, a path under the API's own path from
 * the server's origin, any other path under the API base.
 */
export function signedAddress(url: string, apiBase = getApiBase()): string {
  if (/^[a-z][a-z0-9+.-]*:/i.test(url)) return url;
  const base = new URL(apiBase, globalThis.location?.href);
  if (url.startsWith(`${base.pathname}/`)) return base.origin + url;
  return `${apiBase}${url.startsWith("/") ? "" : "/"}${url}`;
}

/** Sends a prepared file to a signed upload address; the address itself is the permission. */
export async function sendToSignedUrl(signed: SignedUrl, file: PreparedFile): Promise<void> {
  const headers = new Headers(signed.headers);
  if (!headers.has("content-type")) headers.set("content-type", file.mime);
  const reply = await fetchWithin(
    signedAddress(signed.url),
    { method: "PUT", headers, body: file.bytes },
    TRANSFER_TIMEOUT_MS,
  );
  if (!reply.ok) throw new DocumentError(uploadFailedText(reply.status));
}

export type Request = <T>(path: string, init?: RequestInit) => Promise<T>;

/** Obtains a signed upload address, sends the file there and asks the server to confirm it. */
export async function uploadAndConfirm(
  request: Request,
  documentId: string,
  file: PreparedFile,
  send = sendToSignedUrl,
): Promise<DocumentRecord> {
  const signed = await request<SignedUrl>(documentsRoutes.uploadUrl(documentId), jsonInit("POST"));
  await send(signed, file);
  return request<DocumentRecord>(documentsRoutes.confirm(documentId), jsonInit("POST"));
}

import { z } from "zod";
import defaultTypes from "../data/document-types.json";
import {
  boolean,
  isUuid,
  isoDate,
  object,
  optional,
  orNull,
  queryInt,
  text,
  uuid,
  withDefault,
} from "../validation";

export const ALLOWED_MIME = ["image/jpeg", "image/png", "image/webp", "application/pdf"] as const;
export type DocumentMime = (typeof ALLOWED_MIME)[number];
export const MAX_FILE_BYTES = 8 * 1024 * 1024;
export const IMAGE_MAX_WIDTH = 1600;
export const IMAGE_QUALITY = 0.8;
export const SIGNED_URL_SECONDS = 300;
/** Failed upload attempts after which a file is no longer tried. */
export const MAX_UPLOAD_ATTEMPTS = 5;

export const FILE_TOO_LARGE = "الملف أكبر من 8 ميغا";
export const FILE_TYPE_INVALID = "الملف لازم يكون صورة (JPG, PNG, WEBP) أو PDF";
export const TYPE_KEY_INVALID = "المفتاح أحرف إنكليزية صغيرة وأرقام و _ (مثل work_permit)";

export const DOCUMENT_TYPE_KEYS = [
  "passport",
  "photo",
  "nid",
  "visa_doc",
  "visa",
  "ticket",
  "enjaz_payment",
] as const;
export type DocumentTypeKey = (typeof DOCUMENT_TYPE_KEYS)[number];

/** Any type key, built-in or the office's own. */
export const TypeKey = text(TYPE_KEY_INVALID).regex(/^[a-z][a-z0-9_]{1,39}$/, TYPE_KEY_INVALID);

export interface DocumentType {
  id: string;
  key: string;
  name: string;
  description: string | null;
  hasExpiry: boolean;
  isImage: boolean;
  sort: number;
  version: number;
  updatedAt: string;
}

export interface DefaultDocumentType {
  key: DocumentTypeKey;
  name: string;
  description: string | null;
  hasExpiry: boolean;
  isImage: boolean;
}

export const DEFAULT_DOCUMENT_TYPES = defaultTypes as readonly DefaultDocumentType[];

const documentTypeFields = {
  name: text("الاسم حرفين على الأقل").min(2, "الاسم حرفين على الأقل").max(60, "الاسم 60 حرفاً كحد أقصى"),
  description: orNull(text("الوصف 200 حرف كحد أقصى").max(200, "الوصف 200 حرف كحد أقصى")),
  hasExpiry: withDefault(boolean("قيمة غير صحيحة"), false),
  isImage: withDefault(boolean("قيمة غير صحيحة"), true),
  sort: optional(
    z
      .number({ error: "الترتيب رقم صحيح من 0 إلى 1000" })
      .int("الترتيب رقم صحيح من 0 إلى 1000")
      .min(0, "الترتيب رقم صحيح من 0 إلى 1000")
      .max(1000, "الترتيب رقم صحيح من 0 إلى 1000"),
  ),
};

export const DocumentTypeInput = object({ key: TypeKey, ...documentTypeFields });
export type DocumentTypeInput = z.output<typeof DocumentTypeInput>;
/** The key of a type never changes. */
export const UpdateDocumentTypeInput = object(documentTypeFields).partial();
export type UpdateDocumentTypeInput = z.output<typeof UpdateDocumentTypeInput>;

export type UploadStatus = "pending" | "uploaded" | "failed";

export interface Document {
  id: string;
  tenantId: string;
  version: number;
  updatedAt: string;
  deletedAt: string | null;
  travelerId: string;
  typeKey: string;
  fileKey: string;
  mime: DocumentMime;
  size: number;
  expiryDate: string | null;
  uploadStatus: UploadStatus;
  /** Client only: null when this device holds no bytes for the document. */
  local?: { attempts: number; lastError: string | null } | null;
}

const expiryDate = orNull(isoDate("تاريخ الانتهاء غير صحيح"));

export const DocumentInput = object({
  id: uuid("معرّف الورقة غير صحيح"),
  travelerId: uuid("اختر المسافر"),
  typeKey: TypeKey,
  mime: z.enum(ALLOWED_MIME, { error: FILE_TYPE_INVALID }),
  size: z
    .number({ error: "حجم الملف غير صحيح" })
    .int("حجم الملف غير صحيح")
    .positive("حجم الملف غير صحيح")
    .max(MAX_FILE_BYTES, FILE_TOO_LARGE),
  expiryDate,
});
export type DocumentInput = z.output<typeof DocumentInput>;

export const UpdateDocumentInput = object({ expiryDate });
export const DocumentsQuery = object({ travelerId: uuid("اختر المسافر") });
export const ExpiringQuery = object({ days: queryInt("عدد الأيام من 1 إلى 365", 1, 365, 60) });

export interface SignedUrl {
  url: string;
  method: "PUT" | "GET";
  headers: Record<string, string>;
  expiresAt: string;
}

export interface ExpiringDocument extends Document {
  travelerName: string | null;
  daysLeft: number;
}

type Held = Pick<Document, "typeKey" | "deletedAt" | "uploadStatus" | "expiryDate">;

/** Required keys (duplicates removed, order kept) that no live, not failed, unexpired document covers. */
export function missingTypes(
  documents: readonly Held[],
  requiredKeys: readonly string[],
  today: string,
): string[] {
  const present = (key: string) =>
    documents.some(
      (doc) =>
        doc.typeKey === key &&
        !doc.deletedAt &&
        doc.uploadStatus !== "failed" &&
        !(doc.expiryDate && doc.expiryDate < today),
    );
  return [...new Set(requiredKeys)].filter((key) => !present(key));
}

/** The server's storage key of a document file; only ids may form it, so it can never leave its folder. */
export function fileKeyOf(tenantId: string, travelerId: string, documentId: string): string {
  if (![tenantId, travelerId, documentId].every(isUuid)) throw new Error("fileKeyOf: ids only");
  return `${tenantId}/travelers/${travelerId}/${documentId}`;
}

/** The slot's document: among the live documents of the type, the one updated last. */
export function currentDocument<D extends Pick<Document, "typeKey" | "deletedAt" | "updatedAt">>(
  documents: readonly D[],
  typeKey: string,
): D | null {
  let current: D | null = null;
  for (const doc of documents) {
    if (doc.typeKey !== typeKey || doc.deletedAt) continue;
    if (!current || doc.updatedAt > current.updatedAt) current = doc;
  }
  return current;
}

export type DocumentSlotStatus = "uploaded" | "failed" | "device" | "elsewhere" | "required" | "empty";

export const DOCUMENT_SLOT_LABELS: Readonly<
  Record<DocumentSlotStatus, { label: string; tone: "ok" | "bad" | "warn" | "neutral" }>
> = {
  uploaded: { label: "مرفوع", tone: "ok" },
  failed: { label: "فشل الرفع", tone: "bad" },
  device: { label: "على الجهاز", tone: "warn" },
  elsewhere: { label: "بانتظار رفعه من جهاز آخر", tone: "neutral" },
  required: { label: "مطلوب", tone: "bad" },
  empty: { label: "فاضي", tone: "neutral" },
};

export function documentSlotStatus(
  document: Pick<Document, "uploadStatus" | "local"> | null,
  required: boolean,
): DocumentSlotStatus {
  if (!document) return required ? "required" : "empty";
  if (document.uploadStatus === "uploaded") return "uploaded";
  if (
    document.uploadStatus === "failed" ||
    (document.local && document.local.attempts >= MAX_UPLOAD_ATTEMPTS)
  )
    return "failed";
  return document.local ? "device" : "elsewhere";
}

export const documentsRoutes = {
  base: "/documents",
  one: (id: string) => `/documents/${id}`,
  uploadUrl: (id: string) => `/documents/${id}/upload-url`,
  confirm: (id: string) => `/documents/${id}/confirm`,
  downloadUrl: (id: string) => `/documents/${id}/download-url`,
  file: (id: string) => `/documents/${id}/file`,
  expiring: "/documents/expiring",
  types: "/document-types",
  type: (id: string) => `/document-types/${id}`,
} as const;

export const DocumentEvents = { uploaded: "documents.uploaded" } as const;

export { DocumentsPermissions } from "../auth/permissions";

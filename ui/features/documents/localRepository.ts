import type { LocalDb, Row } from "../../core/db";
import {
  DEFAULT_DOCUMENT_TYPES,
  DocumentInput,
  UpdateDocumentInput,
  type DocumentType,
} from "../../shared/documents";
import { fromBase64, toBase64 } from "./bytes";
import { DocumentError } from "./errors";
import { documentsTable as table } from "./table";
import type { Document, DocumentRepository } from "./types";

export interface LocalDeps {
  db: () => Promise<LocalDb>;
  /** The signed-in user's office. */
  tenantId: () => string;
  isOnline: () => boolean;
  /** Starts an upload pass without waiting for it. */
  startPass: () => void;
  /** Tells the screens that documents changed. */
  changed: () => void;
  /** What only the server can answer: its types when none were pulled, and download addresses. */
  server: Pick<DocumentRepository, "types" | "fileUrl">;
  now?: () => string;
  newId?: () => string;
}

const EPOCH = "1970-01-01T00:00:00.000Z";

/** The built-in types as records, for a device that has no types yet. */
export function builtInDocumentTypes(): DocumentType[] {
  return DEFAULT_DOCUMENT_TYPES.map((type, at) => ({
    ...type,
    id: `default-${type.key}`,
    sort: (at + 1) * 10,
    version: 0,
    updatedAt: EPOCH,
  }));
}

function typeFromRow(row: Row): DocumentType {
  return {
    id: String(row.id),
    key: String(row.key),
    name: String(row.name),
    description: row.description == null ? null : String(row.description),
    hasExpiry: Number(row.has_expiry) !== 0,
    isImage: Number(row.is_image) !== 0,
    sort: Number(row.sort),
    version: Number(row.version),
    updatedAt: row.updated_at == null ? EPOCH : String(row.updated_at),
  };
}

/** A listed row: the document and, when this device still holds its bytes, their upload state. */
function documentFromRow(row: Row): Document {
  return {
    ...table.fromRow(row),
    local:
      row.file_id == null
        ? null
        : {
            attempts: Number(row.file_attempts),
            lastError: row.file_error == null ? null : String(row.file_error),
          },
  };
}

export function createLocalDocumentRepository(deps: LocalDeps): DocumentRepository {
  const now = deps.now ?? (() => new Date().toISOString());
  const newId = deps.newId ?? (() => crypto.randomUUID());
  const passWhenOnline = () => {
    if (deps.isOnline()) deps.startPass();
  };

  return {
    async types() {
      const db = await deps.db();
      const rows = await db.select(
        `SELECT id, key, name, description, has_expiry, is_image, sort, version, updated_at FROM document_types
         WHERE tenant_id IS NULL OR tenant_id = $1 ORDER BY sort, name`,
        [deps.tenantId()],
      );
      if (rows.length > 0) return rows.map(typeFromRow);
      if (!deps.isOnline()) return builtInDocumentTypes();
      try {
        return await deps.server.types();
      } catch {
        return builtInDocumentTypes();
      }
    },

    async list(travelerId) {
      const db = await deps.db();
      const rows = await db.select(
        `SELECT d.*, f.document_id AS file_id, f.attempts AS file_attempts, f.last_error AS file_error
         FROM documents d LEFT JOIN document_files f ON f.document_id = d.id
         WHERE d.tenant_id = $1 AND d.traveler_id = $2 AND d.deleted_at IS NULL
         ORDER BY d.updated_at DESC, d.rowid DESC`,
        [deps.tenantId(), travelerId],
      );
      return rows.map(documentFromRow);
    },

    async add({ travelerId, typeKey, expiryDate, file }) {
      const input = DocumentError.parseInput(DocumentInput, {
        id: newId(),
        travelerId,
        typeKey,
        mime: file.mime,
        size: file.bytes.byteLength,
        expiryDate,
      });
      const tenantId = deps.tenantId();
      const at = now();
      const record = { ...input, tenantId, version: 0, updatedAt: at, deletedAt: null };
      const stored = { ...record, fileKey: "", uploadStatus: "pending" as const };
      const db = await deps.db();
      await db.write(async (raw) => {
        // A slot holds one live document: the new file replaces the old one.
        await raw.execute(
          `UPDATE documents SET deleted_at = $1, updated_at = $1
           WHERE tenant_id = $2 AND traveler_id = $3 AND type_key = $4 AND deleted_at IS NULL`,
          [at, tenantId, input.travelerId, input.typeKey],
        );
        const insert = table.insert(stored);
        await raw.execute(insert.sql, insert.params);
        await raw.execute(
          "INSERT INTO document_files (document_id, mime, data, created_at) VALUES ($1, $2, $3, $4)",
          [input.id, input.mime, toBase64(file.bytes), at],
        );
      });
      passWhenOnline();
      return { ...stored, local: { attempts: 0, lastError: null } };
    },

    async setExpiry(id, expiryDate) {
      const input = DocumentError.parseInput(UpdateDocumentInput, { expiryDate });
      const db = await deps.db();
      await db.execute(
        "UPDATE documents SET expiry_date = $1, updated_at = $2 WHERE id = $3 AND tenant_id = $4 AND deleted_at IS NULL",
        [input.expiryDate, now(), id, deps.tenantId()],
      );
    },

    async remove(id) {
      const db = await deps.db();
      const { sql, params } = table.softDelete(id, deps.tenantId(), now());
      await db.write(async (raw) => {
        await raw.execute(sql, params);
        await raw.execute("DELETE FROM document_files WHERE document_id = $1", [id]);
      });
    },

    async fileUrl(document) {
      const db = await deps.db();
      const [file] = await db.select<{ data: string }>(
        "SELECT data FROM document_files WHERE document_id = $1",
        [document.id],
      );
      if (file) return URL.createObjectURL(new Blob([fromBase64(file.data)], { type: document.mime }));
      if (document.uploadStatus === "uploaded" && deps.isOnline()) return deps.server.fileUrl(document);
      return null;
    },

    async retry(id) {
      const db = await deps.db();
      await db.execute("UPDATE document_files SET attempts = 0, last_error = NULL WHERE document_id = $1", [
        id,
      ]);
      deps.changed();
      passWhenOnline();
    },
  };
}

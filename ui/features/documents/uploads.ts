import { ApiError, NetworkError } from "../../core/api";
import type { LocalDb } from "../../core/db";
import { errorText } from "../../core/host";
import { startRunSchedule } from "../../core/sync";
import { MAX_UPLOAD_ATTEMPTS } from "../../shared/documents";
import { fromBase64 } from "./bytes";
import { uploadAndConfirm, type Request, sendToSignedUrl } from "./signed";
import type { PreparedFile } from "./types";

const listeners = new Set<() => void>();

/** Called whenever the documents of this device changed outside a screen's own write (uploads, retries). */
export function onDocumentsChanged(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function documentsChanged(): void {
  for (const listener of [...listeners]) listener();
}

export interface UploadDeps {
  db: () => Promise<LocalDb>;
  request: Request;
  /** False offline (and without a signed-in user): a pass then sends nothing. */
  canUpload: () => boolean;
  syncNow: () => Promise<void>;
  changed: () => void;
  send?: typeof sendToSignedUrl;
}

interface QueuedFile {
  document_id: string;
  mime: PreparedFile["mime"];
}

/**
 * Sends the files this device still holds, oldest first, one at a time; returns how many the server
 * confirmed. A call while a pass runs joins it.
 */
export function createUploadPass(deps: UploadDeps): () => Promise<number> {
  let running: Promise<number> | null = null;

  async function sendOne(db: LocalDb, { document_id: id, mime }: QueuedFile): Promise<boolean> {
    const [file] = await db.select<{ data: string }>(
      "SELECT data FROM document_files WHERE document_id = $1",
      [id],
    );
    if (!file) return false; // removed while the pass ran
    const confirmed = await uploadAndConfirm(
      deps.request,
      id,
      { bytes: fromBase64(file.data), mime },
      deps.send,
    );
    await db.write(async (raw) => {
      await raw.execute(
        "UPDATE documents SET upload_status = $1, file_key = $2, version = $3 WHERE id = $4",
        [confirmed.uploadStatus, confirmed.fileKey, confirmed.version, id],
      );
      await raw.execute("DELETE FROM document_files WHERE document_id = $1", [id]);
    });
    return true;
  }

  async function pass(): Promise<number> {
    if (!deps.canUpload()) return 0;
    const db = await deps.db();
    await db.write((raw) =>
      raw.execute(
        "DELETE FROM document_files WHERE document_id IN (SELECT id FROM documents WHERE deleted_at IS NOT NULL)",
      ),
    );
    const queue = await db.select<QueuedFile>(
      `SELECT f.document_id, f.mime FROM document_files f JOIN documents d ON d.id = f.document_id
       WHERE f.attempts < $1 ORDER BY f.created_at, f.rowid`,
      [MAX_UPLOAD_ATTEMPTS],
    );
    let sent = 0;
    let synced = false;
    for (const queued of queue) {
      try {
        if (await sendOne(db, queued)) {
          sent += 1;
          deps.changed();
        }
      } catch (error) {
        if (error instanceof NetworkError) break;
        // The server does not know the record yet: one sync per pass sends it; the file waits for the next pass.
        if (error instanceof ApiError && error.status === 404 && !synced) {
          synced = true;
          await deps.syncNow().catch(() => undefined);
          continue;
        }
        await db.write((raw) =>
          raw.execute(
            "UPDATE document_files SET attempts = attempts + 1, last_error = $1 WHERE document_id = $2",
            [errorText(error), queued.document_id],
          ),
        );
        deps.changed();
      }
    }
    return sent;
  }

  return () =>
    (running ??= pass().finally(() => {
      running = null;
    }));
}

/** A pass started without waiting: a failure is logged and changes nothing else. */
export const inBackground = (pass: () => Promise<number>) => async (): Promise<void> => {
  await pass().catch((error: unknown) => console.warn("[documents] upload pass failed", error));
};

/** A pass at once, every 30 seconds and whenever the network is back; returns the stop function. */
export function startUploadSchedule(pass: () => Promise<number>): () => void {
  return startRunSchedule(inBackground(pass));
}

import type { QueryClient } from "@tanstack/react-query";
import { apiJson } from "../../core/api";
import { getLocalDb } from "../../core/db";
import { currentTenantId, repositoryChoice } from "../../core/feature";
import { getSession } from "../../core/session";
import { syncNow } from "../../core/sync";
import { isOnline } from "../../shell/online";
import { documentKeys } from "./keys";
import { createLocalDocumentRepository } from "./localRepository";
import { createServerDocumentRepository } from "./serverRepository";
import type { DocumentRepository } from "./types";
import {
  createUploadPass,
  documentsChanged,
  inBackground,
  onDocumentsChanged,
  startUploadSchedule,
} from "./uploads";

/** The page's one upload pass; without a signed-in user every request would fail and count as an attempt. */
const runUploadPass = createUploadPass({
  db: getLocalDb,
  request: apiJson,
  canUpload: () => isOnline() && getSession() !== null,
  syncNow,
  changed: documentsChanged,
});

const startPass = () => void inBackground(runUploadPass)();

const choice = repositoryChoice<DocumentRepository>({
  feature: "documents",
  tables: ["documents", "document_files", "document_types"],
  warning: "[documents] local tables missing: using the server API",
  server: () => createServerDocumentRepository(),
  // Chosen once per run, so the schedule starts once.
  local: (server) => {
    startUploadSchedule(runUploadPass);
    return createLocalDocumentRepository({
      db: getLocalDb,
      tenantId: currentTenantId,
      isOnline,
      startPass,
      changed: documentsChanged,
      server,
    });
  },
});

/** The repository of this run: local inside the desktop host, the server's otherwise. */
export const documentRepository = choice.get;
export const setDocumentRepositoryForTests = choice.setForTests;

/**
 * Start-up: makes the choice at once, so that on the desktop the upload schedule runs from the first moment,
 * and lets every change an upload brings mark the cached documents reads stale.
 */
export function startDocuments(client: QueryClient): void {
  onDocumentsChanged(() => void client.invalidateQueries({ queryKey: documentKeys.all }));
  void documentRepository().catch((error: unknown) => console.warn("[documents] start failed", error));
}

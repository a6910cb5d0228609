// What other features use: the missing-document rule over a traveller's documents, and the cached reads.
export { missingDocuments, useDocumentTypes, useMissingDocuments, useTravelerDocuments } from "./queries";
export { documentKeys } from "./keys";
export { documentRepository } from "./repository";
export type { Document, DocumentRepository, DocumentType } from "./types";

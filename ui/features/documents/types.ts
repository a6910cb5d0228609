import type { Document, DocumentMime, DocumentType } from "../../shared/documents";

export type { Document, DocumentType };

/** A document as stored, without what only this device knows. */
export type DocumentRecord = Omit<Document, "local">;

/** A chosen file ready to store: a PDF as it was, an image shrunk to JPEG. */
export interface PreparedFile {
  bytes: Uint8Array<ArrayBuffer>;
  mime: DocumentMime;
}

export interface NewDocument {
  travelerId: string;
  typeKey: string;
  expiryDate: string | null;
  file: PreparedFile;
}

export interface DocumentRepository {
  types(): Promise<DocumentType[]>;
  /** The traveller's live documents, newest first. */
  list(travelerId: string): Promise<Document[]>;
  add(input: NewDocument): Promise<Document>;
  setExpiry(id: string, expiryDate: string | null): Promise<void>;
  remove(id: string): Promise<void>;
  /** An address that shows the file, or null; a `blob:` address is the caller's to release. */
  fileUrl(document: Document): Promise<string | null>;
  /** Makes a failed local upload eligible again. */
  retry(id: string): Promise<void>;
}

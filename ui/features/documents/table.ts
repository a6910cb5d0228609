import { localTable } from "../../core/feature";
import type { DocumentRecord } from "./types";

export const documentsTable = localTable<DocumentRecord>({
  name: "documents",
  columns: {
    travelerId: "text",
    typeKey: "text",
    fileKey: "text",
    mime: "text",
    size: "integer",
    expiryDate: "text?",
    uploadStatus: "text",
  },
});

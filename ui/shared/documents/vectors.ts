import type { VectorFunctions, VectorSchemas } from "../vectors";
import {
  DocumentInput,
  DocumentTypeInput,
  DocumentsQuery,
  ExpiringQuery,
  UpdateDocumentInput,
  UpdateDocumentTypeInput,
  fileKeyOf,
  missingTypes,
} from "./documents";

// Entry points of this module that the shared test vectors call.
export const functions: VectorFunctions = { missingTypes, fileKeyOf };
export const schemas: VectorSchemas = {
  DocumentTypeInput: () => DocumentTypeInput,
  UpdateDocumentTypeInput: () => UpdateDocumentTypeInput,
  DocumentInput: () => DocumentInput,
  UpdateDocumentInput: () => UpdateDocumentInput,
  DocumentsQuery: () => DocumentsQuery,
  ExpiringQuery: () => ExpiringQuery,
};

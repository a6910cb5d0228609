import type { VectorFunctions, VectorSchemas } from "../vectors";
import { AuditQuery } from "./audit";

// Entry points of this module that the shared test vectors call.
export const functions: VectorFunctions = {};
export const schemas: VectorSchemas = { AuditQuery: () => AuditQuery };

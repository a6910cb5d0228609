import type { VectorFunctions, VectorSchemas } from "../vectors";

// Entry points of this module that the shared test vectors call.
export const functions: VectorFunctions = {};
export const schemas: VectorSchemas = {};

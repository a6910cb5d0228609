import type { VectorFunctions, VectorSchemas } from "../vectors";
import { toCamelCase, toSnakeCase } from ".";

// Entry points of this module that the shared test vectors call: the wire's field-name mapping.
export const functions: VectorFunctions = { toCamelCase, toSnakeCase };
export const schemas: VectorSchemas = {};

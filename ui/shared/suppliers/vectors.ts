import type { VectorFunctions, VectorSchemas } from "../vectors";
import { SupplierInput, SupplierQuery, UpdateSupplierInput } from "./suppliers";

// Entry points of this module that the shared test vectors call.
export const functions: VectorFunctions = {};
export const schemas: VectorSchemas = {
  SupplierInput: () => SupplierInput,
  UpdateSupplierInput: () => UpdateSupplierInput,
  SupplierQuery: () => SupplierQuery,
};

import type { ZodType } from "zod";

// A function vector calls the function with the case's arguments.
export type VectorFunctions = Record<string, (...args: never[]) => unknown>;

// A rule-set vector builds the rule set for the case's "today" (YYYY-MM-DD) and parses the input.
export type VectorSchemas = Record<string, (today: string) => ZodType>;

// Runs vector files against the TypeScript rules and compares the results with the expectations and with the
// C++ results (a JSON file written by tarvo-vectors). Numbers compare bit for bit (Object.is), so 0 and -0 differ.
import { readFileSync } from "node:fs";
import { basename } from "node:path";
import type {
  VectorFunctions,
  VectorSchemas,
} from "../../../ui/shared/vectors";

export interface ModuleVectors {
  functions: VectorFunctions;
  schemas: VectorSchemas;
}

export interface FunctionCase {
  args: unknown[];
  expect?: unknown;
}
export interface SchemaCase {
  input: unknown;
  ok?: boolean;
  errors?: Record<string, string>;
  today?: string;
}
export type VectorFile =
  | { function: string; cases: FunctionCase[] }
  | { schema: string; cases: SchemaCase[] };

interface Registry {
  functions: Map<string, (...args: unknown[]) => unknown>;
  schemas: Map<string, VectorSchemas[string]>;
}

function mergeRegistries(modules: ModuleVectors[]): Registry {
  const registry: Registry = { functions: new Map(), schemas: new Map() };
  for (const m of modules) {
    for (const [name, fn] of Object.entries(m.functions)) {
      registry.functions.set(name, fn as (...args: unknown[]) => unknown);
    }
    for (const [name, schema] of Object.entries(m.schemas))
      registry.schemas.set(name, schema);
  }
  return registry;
}

// The value as JSON would carry it (undefined fields dropped, NaN and infinities as null), keeping -0.
export function asJson(value: unknown): unknown {
  if (value === undefined) return null;
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (Array.isArray(value)) return value.map(asJson);
  if (value instanceof Map) return asJson(Object.fromEntries(value));
  if (value !== null && typeof value === "object") {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value))
      if (v !== undefined) out[k] = asJson(v);
    return out;
  }
  return value;
}

export function sameJson(a: unknown, b: unknown): boolean {
  if (typeof a === "number" || typeof b === "number") return Object.is(a, b);
  if (
    a === null ||
    b === null ||
    typeof a !== "object" ||
    typeof b !== "object"
  )
    return a === b;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a) && Array.isArray(b)) {
    return a.length === b.length && a.every((item, i) => sameJson(item, b[i]));
  }
  const ka = Object.keys(a as object);
  const kb = Object.keys(b as object);
  if (ka.length !== kb.length) return false;
  const ob = b as Record<string, unknown>;
  return ka.every(
    (k) =>
      Object.hasOwn(ob, k) &&
      sameJson((a as Record<string, unknown>)[k], ob[k]),
  );
}

// JSON text in which -0 stays -0 (written -0.0 so that C++ parsers read a double).
export function toJsonText(value: unknown, indent?: number): string {
  const marker = "\u0000neg0\u0000";
  const text = JSON.stringify(
    value,
    (_k, v) => (Object.is(v, -0) ? marker : v),
    indent,
  );
  return text.replaceAll(JSON.stringify(marker), "-0.0");
}

function schemaResult(
  schema: VectorSchemas[string],
  c: SchemaCase,
  today: string,
): unknown {
  const parsed = schema(c.today ?? today).safeParse(c.input);
  const errors: Record<string, string> = {};
  if (!parsed.success) {
    for (const issue of parsed.error.issues) {
      const field = issue.path.map(String).join(".");
      if (!(field in errors)) errors[field] = issue.message;
    }
  }
  return { ok: parsed.success, errors };
}

function thrown(error: unknown): unknown {
  return { throws: error instanceof Error ? error.message : String(error) };
}

// The actual results of one vector file, one per case.
export function runFile(
  registry: Registry,
  file: VectorFile,
  today: string,
): unknown[] {
  if ("function" in file) {
    const fn = registry.functions.get(file.function);
    if (!fn)
      return file.cases.map(() => ({ missing: `function ${file.function}` }));
    return file.cases.map((c) => {
      try {
        return asJson(fn(...structuredClone(c.args)));
      } catch (error) {
        return thrown(error);
      }
    });
  }
  const schema = registry.schemas.get(file.schema);
  if (!schema)
    return file.cases.map(() => ({ missing: `schema ${file.schema}` }));
  return file.cases.map((c) => {
    try {
      return schemaResult(schema, c, today);
    } catch (error) {
      return thrown(error);
    }
  });
}

function expected(
  file: VectorFile,
  index: number,
): { has: boolean; value: unknown } {
  if ("function" in file) {
    const c = file.cases[index];
    return { has: "expect" in c, value: c.expect };
  }
  const c = file.cases[index];
  return {
    has: c.ok !== undefined,
    value: { ok: c.ok, errors: c.errors ?? {} },
  };
}

function isMissing(value: unknown): boolean {
  return (
    value === undefined ||
    (value !== null && typeof value === "object" && "missing" in value)
  );
}

function show(value: unknown): string {
  const text = toJsonText(value);
  return text.length > 600 ? `${text.slice(0, 600)}…` : text;
}

// Compares every case; prints each difference and returns the number of failing cases.
export function compareAll(
  modules: ModuleVectors[],
  cppResults: string,
  files: string[],
  today: string,
): number {
  const registry = mergeRegistries(modules);
  const cpp = JSON.parse(readFileSync(cppResults, "utf8")) as Record<
    string,
    unknown[]
  >;
  let failures = 0;
  let total = 0;
  for (const path of files) {
    const file = JSON.parse(readFileSync(path, "utf8")) as VectorFile;
    const ts = runFile(registry, file, today);
    const cc = cpp[path] ?? [];
    const name = "function" in file ? file.function : file.schema;
    file.cases.forEach((c, i) => {
      total++;
      const want = expected(file, i);
      const problems: string[] = [];
      for (const [side, got] of [
        ["TypeScript", ts[i]],
        ["C++", cc[i]],
      ] as const) {
        if (isMissing(got)) problems.push(`  ${side} has no ${show(got)}`);
      }
      if (want.has && !sameJson(ts[i], want.value))
        problems.push(`  TypeScript gave ${show(ts[i])}`);
      if (want.has && !sameJson(cc[i], want.value))
        problems.push(`  C++ gave        ${show(cc[i])}`);
      if (!want.has && !sameJson(ts[i], cc[i])) {
        problems.push(
          `  TypeScript gave ${show(ts[i])}`,
          `  C++ gave        ${show(cc[i])}`,
        );
      }
      if (problems.length === 0) return;
      failures++;
      const input = "args" in c ? c.args : c.input;
      console.log(`FAIL ${basename(path)} #${i} ${name} ${show(input)}`);
      if (want.has) console.log(`  expected        ${show(want.value)}`);
      for (const p of problems) console.log(p);
    });
  }
  console.log(
    `vectors: ${total - failures}/${total} cases agree (${files.length} files)`,
  );
  return failures;
}

export function main(modules: ModuleVectors[]): void {
  const [command, ...rest] = process.argv.slice(2);
  if (command === "compare") {
    const [today, cppResults, ...files] = rest;
    process.exitCode =
      compareAll(modules, cppResults, files, today) === 0 ? 0 : 1;
    return;
  }
  console.error("usage: runner compare TODAY CPP_RESULTS FILE...");
  process.exitCode = 2;
}

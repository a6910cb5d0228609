// Differential fuzz target, TypeScript side: writes random cases (without expectations) of every shared rule
// that both languages implement, for tests/vectors/run-style comparison by scripts/fuzz.sh.
//   fuzz.mjs SEED CASES_PER_FUNCTION OUT_DIR
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { randomCases } from "./random";
import { toJsonText, type ModuleVectors } from "./runner";

export function main(modules: ModuleVectors[]): void {
  const [seed, count, dir] = process.argv.slice(2);
  const known = new Set(modules.flatMap((m) => Object.keys(m.functions)));
  const byFunction = new Map<string, unknown[][]>();
  for (const call of randomCases(Number(seed), Number(count), (name) =>
    known.has(name),
  )) {
    const list = byFunction.get(call.function) ?? [];
    list.push(call.args);
    byFunction.set(call.function, list);
  }
  for (const [name, argsList] of byFunction) {
    const lines = argsList.map((args) => toJsonText({ args })).join(",\n");
    writeFileSync(
      join(dir, `fuzz-${name}.json`),
      `{"function": ${JSON.stringify(name)}, "cases": [\n${lines}\n]}\n`,
    );
  }
}

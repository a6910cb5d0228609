// What every interface benchmark shares: one figure per line, to the runner's file or the console.
import { appendFileSync } from "node:fs";

export function report(line: string) {
  const out = process.env.TARVO_BENCH_OUT;
  if (out) appendFileSync(out, `${line}\n`);
  else console.log(line);
}

export const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Runs inside the desktop host's page (injected by host.py): every statement is a bridge command.
import { createHostBackend } from "../../ui/core/db/hostBackend";
import { applyChangesBatched, applyChangesOneByOne } from "../../ui/core/sync/apply";
import { appliedChangesPerSecond, outboxRowsPushedPerSecond } from "./workload";

export async function run(): Promise<string[]> {
  const raw = createHostBackend(window.__TARVO__!);
  const fmt = (n: number) => Math.round(n).toString();
  return [
    `host: pulled changes applied per second: ${fmt(await appliedChangesPerSecond(raw, 20, applyChangesBatched))} (target 20000)`,
    `host: pulled changes applied per second, one change at a time: ${fmt(await appliedChangesPerSecond(raw, 4, applyChangesOneByOne))}`,
    `host: outbox rows pushed per second: ${fmt(await outboxRowsPushedPerSecond(raw))}`,
  ];
}

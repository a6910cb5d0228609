// sql.js in Node: the browser back end's figures.
import initSqlJs from "sql.js";
import { openSqlJsDatabase } from "../../ui/core/db/browserBackend";
import { applyChangesBatched, applyChangesOneByOne } from "../../ui/core/sync/apply";
import { appliedChangesPerSecond, outboxRowsPushedPerSecond } from "./workload";

const SQL = await initSqlJs();
const fresh = () => openSqlJsDatabase(SQL);
const fmt = (n: number) => Math.round(n).toString();

console.log(
  `sqljs: pulled changes applied per second: ${fmt(await appliedChangesPerSecond(fresh(), 20, applyChangesBatched))}`,
);
console.log(
  `sqljs: pulled changes applied per second, one change at a time: ${fmt(await appliedChangesPerSecond(fresh(), 10, applyChangesOneByOne))}`,
);
console.log(`sqljs: outbox rows pushed per second: ${fmt(await outboxRowsPushedPerSecond(fresh()))}`);

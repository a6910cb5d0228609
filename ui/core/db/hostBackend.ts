import type { HostBridge } from "../host";
import { rewritePlaceholders, toSqlValues } from "./sqlText";
import type { ExecuteResult, Row, SqlBackend, SqlParam } from "./types";

/** Each call is one host command run against the encrypted database file. */
export function createHostBackend(bridge: HostBridge): SqlBackend {
  return {
    async execute(sql: string, params?: readonly SqlParam[]) {
      const result = await bridge.invoke("db_execute", {
        sql: rewritePlaceholders(sql),
        params: toSqlValues(params),
      });
      return result as ExecuteResult;
    },
    async select<T = Row>(sql: string, params?: readonly SqlParam[]) {
      const rows = await bridge.invoke("db_select", {
        sql: rewritePlaceholders(sql),
        params: toSqlValues(params),
      });
      return rows as T[];
    },
  };
}

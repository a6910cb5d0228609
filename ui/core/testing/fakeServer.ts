import type { PushRequest, PushResponse } from "../../shared/sync";
import type { LocalDb } from "../db/types";
import { createSyncEngine, type PullReply } from "../sync/engine";
import { uuid } from "./fixtures";

export const DEVICE_ID = uuid(999);

/** A scripted sync server: records every request and answers from its scripts. */
export class FakeSyncServer {
  readonly requests: string[] = [];
  readonly pushes: PushRequest[] = [];
  readonly pullSince: number[] = [];
  /** Accepts everything unless a test scripts otherwise. */
  onPush: (request: PushRequest) => PushResponse | Promise<PushResponse> = (request) => ({
    accepted: request.changes.map((c) => c.id),
    rejected: [],
  });
  /** Pages answered in turn; once empty, an empty page at the asked version. */
  pages: (PullReply | Error)[] = [];

  request = async <T>(path: string, init?: RequestInit): Promise<T> => {
    this.requests.push(path);
    if (path === "/sync/push") {
      const body = JSON.parse(init!.body as string) as PushRequest;
      this.pushes.push(body);
      return (await this.onPush(body)) as T;
    }
    const query = new URL(path, "http://x").searchParams;
    const since = Number(query.get("since"));
    if (query.get("deviceId") !== DEVICE_ID) throw new Error("pull without the device id");
    this.pullSince.push(since);
    const page = this.pages.shift() ?? { version: since, changes: [], hasMore: false };
    if (page instanceof Error) throw page;
    return page as T;
  };
}

export function engineFor(db: LocalDb, server: FakeSyncServer, online: { value: boolean } = { value: true }) {
  return createSyncEngine({
    db: async () => db,
    deviceId: () => DEVICE_ID,
    isOnline: () => online.value,
    request: server.request,
  });
}

import http from "node:http";
import type { AddressInfo } from "node:net";

/**
 * How the server treats one request: never answers; answers 200 and then drips one byte of body every
 * `DRIP_EVERY_MS` without ever finishing; or answers at once.
 */
export type Answer = "silence" | "drip" | { status: number; body: unknown };

export const DRIP_EVERY_MS = 2_000;

/** A real HTTP server on the loopback, for the faults a stub of `fetch` cannot play: a stuck server. */
export interface LocalServer {
  /** The API base under this server. */
  base: string;
  /** Paths of the requests received, in order. */
  paths: string[];
  /** Resolves once `count` requests have arrived. */
  received(count: number): Promise<void>;
  close(): Promise<void>;
}

export async function startLocalServer(answer: (path: string) => Answer): Promise<LocalServer> {
  const paths: string[] = [];
  const waiting: { count: number; resolve: () => void }[] = [];
  const drips = new Set<ReturnType<typeof setInterval>>();

  const server = http.createServer((req, res) => {
    const path = (req.url ?? "").replace(/^\/api\/v1/, "");
    paths.push(path);
    for (const waiter of waiting.filter((w) => w.count <= paths.length)) waiter.resolve();
    const how = answer(path);
    if (how === "silence") return;
    if (how === "drip") {
      res.writeHead(200, { "content-type": "application/json" });
      res.flushHeaders();
      const drip = setInterval(() => res.write(" "), DRIP_EVERY_MS);
      drips.add(drip);
      res.on("close", () => (clearInterval(drip), drips.delete(drip)));
      return;
    }
    res.writeHead(how.status, { "content-type": "application/json" });
    res.end(JSON.stringify(how.body));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;

  return {
    base: `http://127.0.0.1:${port}/api/v1`,
    paths,
    received: (count) =>
      count <= paths.length ? Promise.resolve() : new Promise((resolve) => waiting.push({ count, resolve })),
    close() {
      for (const drip of drips) clearInterval(drip);
      server.closeAllConnections();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

/** Lets the loopback's pending reads and writes happen (fake timers leave `setImmediate` real). */
export async function ioTurns(turns = 5): Promise<void> {
  for (let i = 0; i < turns; i++) await new Promise((resolve) => setImmediate(resolve));
}

import http from "node:http";
import type { AddressInfo } from "node:net";
import { expect, it } from "vitest";
import { apiJson } from "../../ui/core/api";
import { uuid } from "../../ui/core/testing/fixtures";
import { setApiBaseForTests } from "../../ui/core/api/config";
import { setLocalMigrations } from "../../ui/core/db";
import { createUploadPass } from "../../ui/features/documents/uploads";
import {
  TENANT,
  TRAVELER,
  openLocalDocuments,
} from "../../ui/features/documents/testing";
import { appLocalMigrations } from "../../ui/shell/localMigrations";
import { report } from "../report";

const FILES = 20;
const BYTES = 1024 * 1024;
const ROUNDS = 3;

/** Signed upload, the upload itself and the confirmation, as the office server answers them. */
async function startServer() {
  let received = 0;
  const server = http.createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on("data", (chunk: Buffer) => chunks.push(chunk));
    req.on("end", () => {
      const [, , , , id, action] = (req.url ?? "").split("?")[0].split("/");
      const json = (body: unknown) => {
        res.writeHead(200, { "content-type": "application/json" });
        res.end(JSON.stringify(body));
      };
      if (action === "upload-url")
        return json({
          url: `/api/v1/documents/${id}/file?sig=x`,
          method: "PUT",
          headers: {},
          expiresAt: "",
        });
      if (action === "file") {
        received += Buffer.concat(chunks).length;
        return json({});
      }
      json({
        id,
        uploadStatus: "uploaded",
        fileKey: `${TENANT}/travelers/${TRAVELER}/${id}`,
        version: 1,
      });
    });
  });
  // Adding the files takes longer than the default keep-alive: the client would meet a closed connection.
  server.keepAliveTimeout = 600_000;
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    base: `http://127.0.0.1:${port}/api/v1`,
    received: () => received,
    close: () => server.close(),
  };
}

it("sends twenty 1 MB images", async () => {
  setLocalMigrations(appLocalMigrations);
  const server = await startServer();
  setApiBaseForTests(server.base);
  const image = new Uint8Array(BYTES).map((_, i) => (i * 31) % 256);
  const seconds: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const { db, repository } = await openLocalDocuments({
      startPass: () => undefined,
    });
    for (let i = 0; i < FILES; i++)
      await repository.add({
        travelerId: uuid(0x7100 + i),
        typeKey: "passport",
        expiryDate: null,
        file: { bytes: image, mime: "image/jpeg" },
      });
    const pass = createUploadPass({
      db: async () => db,
      request: apiJson,
      canUpload: () => true,
      syncNow: async () => undefined,
      changed: () => undefined,
    });
    const started = performance.now();
    const sent = await pass();
    expect(sent).toBe(FILES);
    seconds.push((performance.now() - started) / 1000);
  }
  server.close();
  expect(server.received()).toBe(FILES * BYTES * ROUNDS);
  const best = Math.min(...seconds);
  report(
    `documents upload pass, ${FILES} x 1 MB over loopback: ${(FILES / best).toFixed(1)} files/s`,
  );
  report(
    `documents upload pass, ${FILES} x 1 MB over loopback: ${((FILES * BYTES) / 1024 / 1024 / best).toFixed(1)} MB/s`,
  );
});

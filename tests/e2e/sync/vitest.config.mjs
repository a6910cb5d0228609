// Run from ui/ (`npx vitest run --config ../tests/e2e/sync/vitest.config.mjs`): the test imports the
// interface core, whose packages resolve from ui/node_modules. A plain object, as this folder has no
// node_modules to import vitest's helpers from.
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const ui = fileURLToPath(new URL("../../../ui/", import.meta.url));

export default {
  root: here,
  resolve: { alias: { vitest: `${ui}node_modules/vitest/dist/index.js` } },
  server: { fs: { allow: [here, ui] } },
  test: {
    environment: "node",
    include: ["*.test.ts"],
    testTimeout: 60_000,
  },
};

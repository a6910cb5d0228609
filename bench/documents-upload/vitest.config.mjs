import { fileURLToPath } from "node:url";

// Runs inside the interface's own toolchain; the packages live in ui/node_modules.
const ui = fileURLToPath(new URL("../../ui", import.meta.url));

export default {
  root: ui,
  test: {
    environment: "node",
    include: [fileURLToPath(new URL("./upload.bench.ts", import.meta.url))],
    testTimeout: 600_000,
  },
};

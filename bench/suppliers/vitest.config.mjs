import { fileURLToPath } from "node:url";

// Runs the benchmark inside the interface's own toolchain (TypeScript, React, jsdom, sql.js); the packages live
// in ui/node_modules, so this file imports none of them.
const ui = fileURLToPath(new URL("../../ui", import.meta.url));

export default {
  root: ui,
  resolve: { alias: { "@testing-library/react": `${ui}/node_modules/@testing-library/react` } },
  test: {
    environment: "jsdom",
    setupFiles: ["./tests/setup.ts"],
    include: [fileURLToPath(new URL("./search.bench.ts", import.meta.url))],
    testTimeout: 600_000,
    hookTimeout: 600_000,
  },
};

import { fileURLToPath } from "node:url";
import travelers from "../travelers/vitest.config.mjs";

// The travellers' benchmark set-up, on this benchmark's file.
export default {
  ...travelers,
  test: {
    ...travelers.test,
    include: [fileURLToPath(new URL("./reports.bench.ts", import.meta.url))],
    // Seeding a quarter of a million rows and reading them back takes minutes on a busy machine.
    testTimeout: 3_600_000,
  },
};

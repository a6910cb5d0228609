import { fileURLToPath } from "node:url";
import travelers from "../travelers/vitest.config.mjs";

// The travellers' benchmark set-up, on this benchmark's file.
export default {
  ...travelers,
  test: {
    ...travelers.test,
    include: [fileURLToPath(new URL("./list.bench.ts", import.meta.url))],
  },
};

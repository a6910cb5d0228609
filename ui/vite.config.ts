import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The build is embedded in the desktop host and served by the office server at `/`,
// so every asset path is absolute and the output folder is fixed.
export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    target: "es2022",
    rolldownOptions: {
      // Escaped to ASCII, the code's text is kept in one byte per character by the page's script engine
      // instead of two (the Arabic texts would otherwise widen the whole file).
      output: { charset: "ascii" },
    },
  },
  test: {
    environment: "jsdom",
    globals: false,
    testTimeout: 30000,
    setupFiles: ["./tests/setup.ts"],
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**", "e2e/**"],
  },
});

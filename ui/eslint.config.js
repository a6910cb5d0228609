import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// Imports point one way: the shell and the features build on core, shared and kit, never the reverse, and a
// feature reaches another only through that feature's index.ts.
const restrictImports = (...patterns) => ({ "no-restricted-imports": ["error", { patterns }] });

const noFeatureOrShell = {
  regex: "(^|/)(features|shell)(/|$)",
  message: "core, shared and kit import no feature or shell code; the application passes in what they need.",
};

/** For a file `depth` folders below its feature's folder: another feature's files other than its index. */
const otherFeatureInternals = (depth) => ({
  regex: `^(\\.\\./){${depth + 1}}[^./][^/]*/(?!index$)|(^|/)features/[^/]+/(?!index$)`,
  message: "Import another feature through its index.ts only.",
});

export default tseslint.config(
  { ignores: ["dist", "node_modules", "test-results"] },
  {
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    files: ["**/*.{ts,tsx}"],
    languageOptions: { ecmaVersion: 2022, globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-explicit-any": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["core/**/*.{ts,tsx}", "shared/**/*.{ts,tsx}", "kit/**/*.{ts,tsx}"],
    rules: restrictImports(noFeatureOrShell),
  },
  ...[0, 1, 2].map((depth) => ({
    files: [`features/*/${"*/".repeat(depth)}*.{ts,tsx}`],
    rules: restrictImports(otherFeatureInternals(depth)),
  })),
);

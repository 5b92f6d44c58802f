import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// Type-aware: each file is linted with the types of the tsconfig project that owns it.
const nodeFiles = ["vite.config.ts", "eslint.config.js", "e2e/**", "bench/**"];

// The application's folders, lowest first, and what each may import besides itself: a folder of
// the front end imports only folders listed for it, so an import that points up the layers (or
// across to a sibling screen) fails the lint. data/ and analytics/ know nothing of React, Zustand
// or the transport; no view reaches the transport but through the store.
const screens = [
  "filters",
  "compare",
  "export",
  "board",
  "progress",
  "profile",
  "table",
  "scatter",
];
export const layers = {
  data: { may: [], framework: false },
  analytics: { may: ["data"], framework: false },
  transport: { may: ["data"] },
  state: { may: ["data", "analytics", "transport"] },
  update: { may: ["data", "transport"] },
  common: { may: ["data", "analytics", "state"] },
  filters: { may: ["data", "analytics", "state", "common"] },
  compare: { may: ["data", "analytics", "state", "common"] },
  export: { may: ["data", "analytics", "state", "common"] },
  board: { may: ["data", "analytics", "state", "common"] },
  progress: { may: ["data", "analytics", "state", "common"] },
  profile: { may: ["data", "analytics", "state", "common", "compare", "export"] },
  table: { may: ["data", "analytics", "state", "common", "filters", "compare"] },
  scatter: { may: ["data", "analytics", "state", "common", "filters"] },
  shell: { may: ["data", "analytics", "state", "update", "common", "assets", ...screens] },
};

function layerRule(folder, { may, framework = true }) {
  const others = [...Object.keys(layers), "assets"].filter((f) => f !== folder && !may.includes(f));
  const patterns = [
    {
      regex: `^(\\.\\./)+(${others.join("|")})(/|$)`,
      message: `${folder}/ may import only ${may.length ? may.map((f) => `${f}/`).join(", ") : "itself"}: the layers run one way.`,
    },
  ];
  if (!framework) {
    patterns.push({
      regex: "^(react|react-dom|zustand)(/|$)",
      message: `${folder}/ is plain TypeScript: no React, no Zustand.`,
    });
  }
  return {
    files: [`${folder}/**/*.{ts,tsx}`],
    rules: { "no-restricted-imports": ["error", { patterns }] },
  };
}

export default tseslint.config(
  { ignores: ["dist", "node_modules"] },
  {
    extends: [js.configs.recommended, ...tseslint.configs.recommendedTypeChecked],
    files: ["**/*.{ts,tsx}"],
    languageOptions: {
      ecmaVersion: 2022,
      globals: globals.browser,
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      // node:test runs the returned promises of describe and it itself.
      "@typescript-eslint/no-floating-promises": [
        "error",
        {
          allowForKnownSafeCalls: [
            { from: "package", package: "node:test", name: ["describe", "it", "before", "after"] },
          ],
        },
      ],
    },
  },
  {
    files: ["*.js"],
    extends: [js.configs.recommended],
    languageOptions: { globals: globals.node },
  },
  { files: nodeFiles, languageOptions: { globals: globals.node } },
  ...Object.entries(layers).map(([folder, layer]) => layerRule(folder, layer)),
  {
    // Tests read parsed JSON documents field by field; typing every document would only restate
    // the code under test.
    files: ["**/*.test.{ts,tsx}", "**/test-support.ts"],
    languageOptions: { globals: globals.node },
    rules: {
      "@typescript-eslint/no-unsafe-assignment": "off",
      "@typescript-eslint/no-unsafe-member-access": "off",
      "@typescript-eslint/no-unsafe-argument": "off",
      "@typescript-eslint/no-unsafe-call": "off",
    },
  },
);

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The product version is written once, in the project() line of the top CMakeLists.txt; the
// About dialog shows what the back end and the packages carry.
function productVersion(): string {
  const cmake = readFileSync(fileURLToPath(new URL("../CMakeLists.txt", import.meta.url)), "utf8");
  const version = /project\(\s*quorvane\s+VERSION\s+(\d+\.\d+\.\d+)/.exec(cmake)?.[1];
  if (!version) throw new Error("CMakeLists.txt names no project(quorvane VERSION x.y.z)");
  return version;
}

export default defineConfig({
  plugins: [react()],
  base: "/",
  define: { __QUORVANE_VERSION__: JSON.stringify(productVersion()) },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    environment: "node",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules", "dist", "e2e"],
  },
});

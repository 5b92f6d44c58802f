// The layering the linter enforces: an import planted into a module's own text fails the lint
// when it points up the layers, and passes when it points down.
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const eslint = new ESLint({ cwd: import.meta.dirname });

async function layerErrors(filePath: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(`${code}\nexport const planted = imported;\n`, {
    filePath,
  });
  return result!.messages
    .filter((message) => message.ruleId === "no-restricted-imports")
    .map((message) => message.message);
}

describe("layers", { timeout: 120_000 }, () => {
  it.each([
    ["data/money.ts", 'import { appStore as imported } from "../state/store.ts";'],
    ["data/money.ts", 'import { useState as imported } from "react";'],
    ["analytics/numbers.ts", 'import { createStore as imported } from "zustand/vanilla";'],
    ["analytics/numbers.ts", 'import { getBridge as imported } from "../transport/bridge.ts";'],
    ["state/report.ts", 'import { PlayerTable as imported } from "../table/PlayerTable.tsx";'],
    ["board/boardStyle.ts", 'import { getBridge as imported } from "../transport/bridge.ts";'],
    [
      "board/boardStyle.ts",
      'import { ProgressView as imported } from "../progress/ProgressView.tsx";',
    ],
    ["common/virtualRange.ts", 'import { App as imported } from "../shell/App.tsx";'],
    ["scatter/points.ts", 'import { PlayerTable as imported } from "../table/PlayerTable.tsx";'],
  ])("rejects in %s: %s", async (file, code) => {
    expect(await layerErrors(file, code)).toHaveLength(1);
  });

  it("accepts an import down the layers", async () => {
    expect(
      await layerErrors(
        "board/boardStyle.ts",
        'import { appStore as imported } from "../state/store.ts";',
      ),
    ).toEqual([]);
  });
});

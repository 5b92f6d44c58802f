// Running an export from a button: the store's report in the chosen format, delivered to the
// clipboard or a file, and for a moment the outcome the button shows in place of its name.
import { useEffect, useRef, useState } from "react";
import { useAppStore } from "../state/useAppStore.ts";
import { captionMs, deliverText, type ExportFormat, type ExportOutcome } from "./exportAction.ts";

export function useExport() {
  const reportText = useAppStore((state) => state.reportText);
  const [outcome, setOutcome] = useState<ExportOutcome | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const run = async (format: ExportFormat) => {
    const delivered = await deliverText(reportText(format), format);
    setOutcome(delivered);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setOutcome(null), captionMs);
  };
  return { outcome, run };
}

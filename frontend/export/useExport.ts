// Running an export from a button: the store's report in the chosen format, built in slices
// between the page's other work with the share done on the button, then delivered to the
// clipboard or a file, and for a moment the outcome the button shows in place of its name.
import { useEffect, useRef, useState } from "react";
import { runInBackground, type BackgroundJob } from "../state/background.ts";
import { reportSteps } from "../state/report.ts";
import { appStore } from "../state/store.ts";
import {
  buildingCaption,
  FileText,
  captionMs,
  deliverText,
  outcomeCaption,
  type ExportFormat,
  type ExportOutcome,
} from "./exportAction.ts";

type ExportState =
  { format: ExportFormat; share: number } | { format: ExportFormat; outcome: ExportOutcome };

export type { ExportFormat };

export function useExport() {
  const [state, setState] = useState<ExportState | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const job = useRef<BackgroundJob<readonly BlobPart[]> | null>(null);
  useEffect(
    () => () => {
      clearTimeout(timer.current);
      job.current?.cancel();
    },
    [],
  );

  const run = (format: ExportFormat) => {
    // One export at a time per set of buttons: a second click waits for the first.
    if (job.current && !job.current.done) return;
    clearTimeout(timer.current);
    // A report writes its parts into `written` as it goes, and they move into the file's blobs
    // between steps; the table's formats come whole at the end.
    const written: string[] = [];
    const steps = reportSteps(appStore.getState(), format, written);
    const file = new FileText(format, written);
    let shown = -1;
    const showing = (function* (): Generator<void, readonly BlobPart[]> {
      for (let next = steps.next(); ; next = steps.next()) {
        if (next.done) {
          if (next.value !== written) for (const part of next.value) written.push(part);
          return yield* file.finish();
        }
        const share = Math.floor(next.value * 100) / 100;
        if (share !== shown) setState({ format, share: (shown = share) });
        yield;
        yield* file.gather();
      }
    })();
    job.current = runInBackground(showing, {
      sliceMs: 16,
      urgent: true,
      onDone: (parts) =>
        void deliverText(parts, format).then((outcome) => {
          setState({ format, outcome });
          timer.current = setTimeout(() => setState(null), captionMs);
        }),
    });
  };

  // The button's text: its name, the share built, or how the text went.
  const caption = (format: ExportFormat, name: string) => {
    if (state?.format !== format) return name;
    return "share" in state ? buildingCaption(state.share) : outcomeCaption[state.outcome];
  };
  return { caption, run };
}

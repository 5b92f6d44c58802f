// The transport must be in place before anything asks for the bridge.
import "./transport/install";
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import { getBridge, type Unlisten } from "./bridge";
import { failureText } from "./transport/rpc";
import { useUpdateChecker } from "./update/useUpdateChecker";
import { UpdatePopup, useUpdateState } from "./views/UpdatePopup";

interface ReadProgress {
  phase: string;
  done: number;
  total: number;
}

interface ReadState {
  running: boolean;
  progress: ReadProgress | null;
  batches: number;
  streamed: number;
  done: boolean;
  resultCount: number | null;
  error: string | null;
}

const idle: ReadState = {
  running: false,
  progress: null,
  batches: 0,
  streamed: 0,
  done: false,
  resultCount: null,
  error: null,
};

// Stands in for the application shell: runs one read and shows what streams in.
function ReadPanel() {
  const [state, setState] = useState<ReadState>(idle);

  const read = async () => {
    setState({ ...idle, running: true });
    const unlisten: Unlisten[] = [];
    try {
      const bridge = getBridge();
      unlisten.push(
        await bridge.listen<ReadProgress>("read-progress", (progress) =>
          setState((s) => ({ ...s, progress })),
        ),
        await bridge.listen<{ players: unknown[] }>("read-batch", (batch) =>
          setState((s) => ({
            ...s,
            batches: s.batches + 1,
            streamed: s.streamed + batch.players.length,
          })),
        ),
        await bridge.listen("read-done", () => setState((s) => ({ ...s, done: true }))),
      );
      const result = await bridge.invoke<{ count: number }>("read_players");
      setState((s) => ({ ...s, running: false, resultCount: result.count }));
    } catch (error) {
      setState((s) => ({ ...s, running: false, error: failureText(error) }));
    } finally {
      for (const stop of unlisten) stop();
    }
  };

  const { progress } = state;
  return (
    <main style={{ padding: 32, maxWidth: 640 }}>
      <h1 style={{ fontSize: 28, margin: "0 0 8px" }}>Quorvane</h1>
      <p style={{ color: "#7B8494", margin: "0 0 24px" }}>FM26 squad-intelligence companion.</p>
      <button
        type="button"
        onClick={read}
        disabled={state.running}
        style={{
          background: "#0A8D14",
          color: "#E6E9EF",
          border: "none",
          borderRadius: 6,
          padding: "10px 20px",
          fontSize: 16,
          cursor: state.running ? "default" : "pointer",
        }}
      >
        {state.running ? "Reading…" : "Read players"}
      </button>
      <dl
        aria-label="Read status"
        style={{
          display: "grid",
          gridTemplateColumns: "max-content auto",
          gap: "8px 24px",
          marginTop: 24,
        }}
      >
        <dt>Progress</dt>
        <dd data-testid="progress">
          {progress ? `${progress.phase} ${progress.done} / ${progress.total}` : "—"}
        </dd>
        <dt>Batches</dt>
        <dd data-testid="batches">{state.batches}</dd>
        <dt>Players streamed</dt>
        <dd data-testid="streamed">{state.streamed}</dd>
        <dt>Read done</dt>
        <dd data-testid="done">{state.done ? "yes" : "no"}</dd>
        <dt>Players in result</dt>
        <dd data-testid="result">{state.resultCount ?? "—"}</dd>
      </dl>
      {state.error && (
        <p role="alert" style={{ color: "#FF6B6B" }}>
          {state.error}
        </p>
      )}
    </main>
  );
}

document.body.style.cssText =
  "margin:0;background:#0B0F16;color:#E6E9EF;font-family:system-ui,sans-serif";
// The update checker runs wherever the bridge is present and shows its pop-up above the page.
function Updates() {
  const checker = useUpdateChecker();
  const state = useUpdateState(checker);
  return (
    <>
      <button
        type="button"
        onClick={() => void checker.checkNow()}
        style={{
          margin: "0 32px",
          background: "#161B25",
          color: "#E6E9EF",
          border: "1px solid #2A3040",
          borderRadius: 6,
          padding: "8px 16px",
        }}
      >
        Check for updates
      </button>
      <UpdatePopup
        state={state}
        onDownload={() => void checker.download()}
        onDismiss={() => checker.dismiss()}
      />
    </>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ReadPanel />
    <Updates />
  </StrictMode>,
);

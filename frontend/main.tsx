// The transport must be in place before anything asks for the bridge.
import "./transport/install";
import "./common/theme.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { seedExamplePresets } from "./data/presets.ts";
import { App } from "./shell/App.tsx";
import { readDevMode } from "./shell/devMode.ts";

seedExamplePresets();

const root = document.getElementById("root");
if (!root) throw new Error("index.html has no #root element");
createRoot(root).render(
  <StrictMode>
    <App devMode={readDevMode()} />
  </StrictMode>,
);

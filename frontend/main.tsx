// The transport must be in place before anything asks for the bridge.
import "./transport/install";
import "./common/theme.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { seedExamplePresets } from "./data/presets.ts";
import { App } from "./shell/App.tsx";
import { readDevMode } from "./shell/devMode.ts";
import { appStore } from "./state/store.ts";

seedExamplePresets();
// The first read starts before the first render, so its request goes out as soon as the socket
// opens; the shell, once shown, finds it under way.
void appStore.getState().connectAtStart();

const root = document.getElementById("root");
if (!root) throw new Error("index.html has no #root element");
createRoot(root).render(
  <StrictMode>
    <App devMode={readDevMode()} />
  </StrictMode>,
);

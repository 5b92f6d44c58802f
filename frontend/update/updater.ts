// The update service as the shell uses it: a check that answers an offer or nothing, the offer's
// download-and-install with its progress messages, and the relaunch afterwards.
import type { QuorvaneBridge } from "../transport/bridge";
import { connectionLostText } from "../transport/websocket";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export interface UpdateOffer {
  available: boolean;
  version: string;
  body: string | null;
  downloadAndInstall(onEvent: (event: DownloadEvent) => void): Promise<void>;
}

export interface Updater {
  check(): Promise<UpdateOffer | null>;
  relaunch(): Promise<void>;
}

// What update_check answers.
export interface UpdateDescription {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

export const updateProgressEvent = "update-progress";

// The updater over the command bridge. Progress of a download arrives as `update-progress` events
// between the invoke and its answer.
export function bridgeUpdater(bridge: QuorvaneBridge): Updater {
  return {
    async check() {
      const description = await bridge.invoke<UpdateDescription | null>("update_check");
      if (!description) return null;
      return {
        available: true,
        version: description.version,
        body: description.body ?? null,
        async downloadAndInstall(onEvent) {
          const unlisten = await bridge.listen<DownloadEvent>(updateProgressEvent, onEvent);
          try {
            await bridge.invoke("update_download_and_install", { rid: description.rid });
          } finally {
            unlisten();
          }
        },
      };
    },
    async relaunch() {
      try {
        await bridge.invoke("restart");
      } catch (error) {
        // The program going away is how a restart looks from the page when it wins the race
        // against the answer; anything else is a real failure.
        if (error !== connectionLostText) throw error;
      }
    },
  };
}

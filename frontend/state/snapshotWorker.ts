// Writes the snapshot the page hands over in pieces (see snapshotPieces.ts).
import { pieceReceiver, type PieceAnswer, type PieceMessage } from "./snapshotPieces.ts";
import { saveSnapshot } from "./snapshots.ts";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PieceMessage>) => void) | null;
  postMessage(reply: PieceAnswer): void;
};
const receive = pieceReceiver(saveSnapshot, (reply) => scope.postMessage(reply));
scope.onmessage = (event) => receive(event.data);

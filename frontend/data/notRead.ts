// Attributes the game's player record does not carry (Off the Ball and Eccentricity for players
// read from memory) reach the player as 0. Every value that was read lies on the 1–20 scale, so a
// visible attribute below 1 was not read: views show it as "—" with a note instead of a red 0.
// Ratings keep working with the 0 the player holds.
import type { Player, VisibleAttributeName } from "./player.ts";

export const notReadDisplay = "—";
export const notReadNote = "Not read from the game";

export function attributeRead(player: Player, name: VisibleAttributeName): boolean {
  const value = player.attributes[name];
  return typeof value === "number" && value >= 1;
}

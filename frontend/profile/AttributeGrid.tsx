// A player's visible attributes in three columns, each value coloured by its band, with a bar on
// either side of every row showing how much the chosen in-possession and out-of-possession roles
// weigh that attribute.
import type { CSSProperties } from "react";
import {
  attributeDisplay,
  attributeLabels,
  bandColour,
  colourBand,
  emphasisLevel,
  goalkeepingAttributes,
  mentalAttributes,
  noValueColour,
  physicalAttributes,
  technicalAttributes,
  type Mode,
} from "../data/display.ts";
import { attributeRead, notReadDisplay, notReadNote } from "../data/notRead.ts";
import type { KnowledgeMap, Player, VisibleAttributeName } from "../data/player.ts";

// One entry of a role fit's contributions, as far as the grid needs it.
export interface WeightedAttribute {
  readonly attr: string;
  readonly weight: number;
}

export interface AttributeGridProps {
  player: Player;
  // Without a knowledge map nothing counts as scouted.
  knowledge: KnowledgeMap | null;
  mode: Mode;
  inPossession?: readonly WeightedAttribute[] | null;
  outOfPossession?: readonly WeightedAttribute[] | null;
}

export const ipBarColour = "#3B82F6";
export const oopBarColour = "#F59E0B";
// Level 3 bars are drawn solid in these lighter shades.
const ipBarStrong = "#93C5FD";
const oopBarStrong = "#FCD34D";

const rowHeight = 22;

function weightMap(contributions: readonly WeightedAttribute[] | null | undefined) {
  const weights = new Map<string, number>();
  for (const entry of contributions ?? []) weights.set(entry.attr, entry.weight);
  return weights;
}

function Bar({
  level,
  colour,
  strong,
  side,
}: {
  level: number;
  colour: string;
  strong: string;
  side: "ip" | "oop";
}) {
  const style: CSSProperties = {
    width: 3,
    alignSelf: "stretch",
    borderRadius: 1,
    background: level === 3 ? strong : colour,
    opacity: level === 0 ? 0 : level === 1 ? 0.2 : level === 2 ? 0.5 : 1,
  };
  return <span aria-hidden="true" data-bar={side} data-level={level} style={style} />;
}

interface ColumnProps {
  title: string;
  names: readonly VisibleAttributeName[];
  player: Player;
  knowledge: KnowledgeMap | null;
  mode: Mode;
  ipWeights: Map<string, number>;
  oopWeights: Map<string, number>;
}

function Column({ title, names, player, knowledge, mode, ipWeights, oopWeights }: ColumnProps) {
  return (
    <section aria-label={title} style={{ minWidth: 0 }}>
      <h3
        style={{
          margin: "0 0 6px",
          fontSize: 11,
          fontWeight: 600,
          letterSpacing: "0.06em",
          textTransform: "uppercase",
          color: "#7B8494",
        }}
      >
        {title}
      </h3>
      {names.map((name) => {
        const label = attributeLabels[name];
        const read = attributeRead(player, name);
        const shown = read
          ? attributeDisplay(player.attributes[name], knowledge?.[name] ?? "unknown", mode, false)
          : { display: notReadDisplay, value: null };
        const colour =
          shown.value === null ? noValueColour : bandColour[colourBand(shown.value, "attr")];
        return (
          <div
            key={name}
            data-attribute={name}
            style={{ display: "flex", alignItems: "center", gap: 6, height: rowHeight }}
          >
            <Bar
              side="ip"
              level={emphasisLevel(ipWeights.get(name) ?? 0)}
              colour={ipBarColour}
              strong={ipBarStrong}
            />
            <span
              title={label}
              style={{
                flex: 1,
                minWidth: 0,
                overflow: "hidden",
                textOverflow: "ellipsis",
                whiteSpace: "nowrap",
              }}
            >
              {label}
            </span>
            <span
              data-value
              title={read ? undefined : notReadNote}
              style={{
                color: colour,
                fontVariantNumeric: "tabular-nums",
                fontWeight: 600,
                textAlign: "right",
              }}
            >
              {shown.display}
            </span>
            <Bar
              side="oop"
              level={emphasisLevel(oopWeights.get(name) ?? 0)}
              colour={oopBarColour}
              strong={oopBarStrong}
            />
          </div>
        );
      })}
    </section>
  );
}

export function AttributeGrid({
  player,
  knowledge,
  mode,
  inPossession,
  outOfPossession,
}: AttributeGridProps) {
  const keeper = player.type === "GK" || player.type === "BOTH";
  const columns: [string, readonly VisibleAttributeName[]][] = [
    keeper ? ["Goalkeeping", goalkeepingAttributes] : ["Technical", technicalAttributes],
    ["Mental", mentalAttributes],
    ["Physical", physicalAttributes],
  ];
  const ipWeights = weightMap(inPossession);
  const oopWeights = weightMap(outOfPossession);
  return (
    <div
      className="attribute-grid"
      style={{
        display: "grid",
        gridTemplateColumns: "repeat(3, minmax(0, 1fr))",
        gap: 20,
        alignItems: "start",
      }}
    >
      {columns.map(([title, names]) => (
        <Column
          key={title}
          title={title}
          names={names}
          player={player}
          knowledge={knowledge}
          mode={mode}
          ipWeights={ipWeights}
          oopWeights={oopWeights}
        />
      ))}
    </div>
  );
}

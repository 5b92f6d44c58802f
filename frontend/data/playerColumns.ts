// The nine columns of the player table: what each shows and what it sorts by.
import { footLabel, loanStatusLabel } from "./display.ts";
import { formatMoney } from "./money.ts";
import type { Player } from "./player.ts";
import { playerBestPosition, playerPositionsSummary } from "./positions.ts";
import type { SortValue } from "./sort.ts";

export type ColumnKey =
  "name" | "age" | "positions" | "foot" | "value" | "wage" | "contract" | "best" | "status";

export interface PlayerColumn {
  key: ColumnKey;
  label: string;
  numeric: boolean;
  sortable: boolean;
  cell: (player: Player) => string;
  sortVal: (player: Player) => SortValue;
}

// One set per currency: the same column objects every time, so what is worked out per column
// (the table's sort indexes) outlives a new record of the same source.
const byCurrency = new Map<string, readonly PlayerColumn[]>();

export function playerColumns(currency: string): readonly PlayerColumn[] {
  let columns = byCurrency.get(currency);
  if (!columns) {
    columns = Object.freeze(columnsIn(currency));
    byCurrency.set(currency, columns);
  }
  return columns;
}

function columnsIn(currency: string): PlayerColumn[] {
  // Value and wage: money in the read's currency, an unknown sum sorted below every known one.
  const money = (key: "value" | "wage", label: string): PlayerColumn => ({
    key,
    label,
    numeric: true,
    sortable: true,
    cell: (p) => formatMoney(p[key], currency),
    sortVal: (p) => p[key] ?? -1,
  });
  // prettier-ignore
  return [
    { key: "name", label: "Name", numeric: false, sortable: true, cell: (p) => p.name, sortVal: (p) => p.name.toLowerCase() },
    { key: "age", label: "Age", numeric: true, sortable: true, cell: (p) => String(p.age), sortVal: (p) => p.age },
    { key: "positions", label: "Position(s)", numeric: false, sortable: true, cell: (p) => playerPositionsSummary(p) || "—", sortVal: (p) => playerPositionsSummary(p) },
    { key: "foot", label: "Foot", numeric: false, sortable: false, cell: (p) => footLabel(p.foot), sortVal: (p) => footLabel(p.foot) },
    money("value", "Value"),
    money("wage", "Wage"),
    { key: "contract", label: "Contract", numeric: false, sortable: true, cell: (p) => p.contractExpiry ?? "—", sortVal: (p) => p.contractExpiry ?? "" },
    { key: "best", label: "Best Position", numeric: false, sortable: true, cell: (p) => playerBestPosition(p), sortVal: (p) => playerBestPosition(p) },
    { key: "status", label: "Status", numeric: false, sortable: false, cell: (p) => loanStatusLabel(p.loanStatus), sortVal: (p) => loanStatusLabel(p.loanStatus) },
  ];
}

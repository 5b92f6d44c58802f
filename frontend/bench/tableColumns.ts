// The nine default table columns as the table builds them, for the figures of the data bench.
import type { ColumnDef } from "../data/columns.ts";
import { footLabel, loanStatusLabel } from "../data/display.ts";
import { formatMoney } from "../data/money.ts";
import { playerBestPosition, playerPositionsSummary } from "../data/positions.ts";

export function playerColumns(currency: string): ColumnDef[] {
  const text = (
    key: string,
    label: string,
    cell: ColumnDef["cell"],
    sortable = true,
  ): ColumnDef => ({
    key,
    label,
    numeric: false,
    sortable,
    cell,
    sortVal: cell,
  });
  return [
    { ...text("name", "Name", (p) => p.name), sortVal: (p) => p.name.toLowerCase() },
    {
      key: "age",
      label: "Age",
      numeric: true,
      sortable: true,
      cell: (p) => String(p.age),
      sortVal: (p) => p.age,
    },
    text("positions", "Position(s)", (p) => playerPositionsSummary(p) || "—"),
    text("foot", "Foot", (p) => footLabel(p.foot), false),
    {
      key: "value",
      label: "Value",
      numeric: true,
      sortable: true,
      cell: (p) => formatMoney(p.value, currency),
      sortVal: (p) => p.value ?? -1,
    },
    {
      key: "wage",
      label: "Wage",
      numeric: true,
      sortable: true,
      cell: (p) => formatMoney(p.wage, currency),
      sortVal: (p) => p.wage ?? -1,
    },
    text("contract", "Contract", (p) => p.contractExpiry ?? "—"),
    text("best", "Best Position", playerBestPosition),
    text("status", "Status", (p) => loanStatusLabel(p.loanStatus), false),
  ];
}

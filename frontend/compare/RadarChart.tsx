// A radar of single attributes: one spoke per attribute on the 1 to 20 scale with its rings
// labelled, one outline per player in his own colour and line style, each value shown when the
// pointer rests on its point. Drawn as plain SVG.
import styles from "./RadarChart.module.css";

export interface RadarPoint {
  // Where the point sits; null when nothing is known, and then no point is drawn.
  value: number | null;
  // What the comparison table shows for it ("17", "10–14", "—").
  display: string;
  // Why a value is missing, when it is.
  note?: string;
}

export interface RadarSeries {
  name: string;
  colour: string;
  dash: string;
  points: readonly RadarPoint[];
}

export interface RadarChartProps {
  spokes: readonly string[];
  series: readonly RadarSeries[];
  size?: number;
}

const scaleMax = 20;
const rings = [5, 10, 15, 20];

// Four colours that stay apart for the common colour blindnesses and read on the dark dialog,
// each with a line style of its own as well.
export const seriesStyles = [
  { colour: "#4FC3F7", dash: "" },
  { colour: "#FACC15", dash: "7 4" },
  { colour: "#FF4F8B", dash: "2 3" },
  { colour: "#FFFFFF", dash: "9 3 2 3" },
] as const;

function pointText(point: RadarPoint): string {
  return point.note ? `${point.display} (${point.note})` : point.display;
}

export function RadarChart({ spokes, series, size = 340 }: RadarChartProps) {
  const centre = size / 2;
  const radius = size / 2 - 64;
  const point = (spoke: number, value: number) => {
    const angle = (Math.PI * 2 * spoke) / spokes.length - Math.PI / 2;
    const r = (radius * Math.max(0, Math.min(scaleMax, value))) / scaleMax;
    return [centre + r * Math.cos(angle), centre + r * Math.sin(angle)] as const;
  };
  const ring = (value: number) => spokes.map((_, i) => point(i, value).join(",")).join(" ");
  // The outline runs through the known values only: a missing value breaks it rather than
  // pulling it to the centre as if it were 0.
  const outline = (points: readonly RadarPoint[]) => {
    let path = "";
    points.forEach((p, i) => {
      if (p.value === null) return;
      const previous = points[(i - 1 + points.length) % points.length]!;
      const [x, y] = point(i, p.value);
      path += `${path === "" || previous.value === null || i === 0 ? "M" : "L"}${x},${y} `;
    });
    const first = points[0];
    const last = points[points.length - 1];
    if (first?.value != null && last?.value != null && points.length > 2) {
      const [x, y] = point(0, first.value);
      path += `L${x},${y}`;
    }
    return path.trim();
  };
  const area = (points: readonly RadarPoint[]) =>
    points
      .map((p, i) => (p.value === null ? null : point(i, p.value).join(",")))
      .filter((p) => p !== null)
      .join(" ");
  const spokeTitle = (i: number) =>
    `${spokes[i]}: ${series.map((s) => `${s.name} ${pointText(s.points[i]!)}`).join(", ")}`;

  return (
    <figure className={styles.figure}>
      <svg
        className={styles.chart}
        viewBox={`0 0 ${size} ${size}`}
        width={size}
        height={size}
        role="img"
        aria-label={`Attribute radar on the 1–20 scale: ${series
          .map((s) => `${s.name} ${s.points.map((p, i) => `${spokes[i]} ${p.display}`).join(", ")}`)
          .join("; ")}`}
      >
        {rings.map((value) => (
          <polygon key={value} className={styles.ring} points={ring(value)} />
        ))}
        {spokes.map((label, i) => {
          const [x, y] = point(i, scaleMax);
          const [lx, ly] = point(i, scaleMax + 3.4);
          const anchor = Math.abs(lx - centre) < 4 ? "middle" : lx < centre ? "end" : "start";
          return (
            <g key={label}>
              <line className={styles.spoke} x1={centre} y1={centre} x2={x} y2={y} />
              <text
                className={styles.label}
                x={lx}
                y={ly}
                textAnchor={anchor}
                dominantBaseline="middle"
                data-spoke={label}
              >
                <title>{spokeTitle(i)}</title>
                {label}
              </text>
            </g>
          );
        })}
        {rings.map((value) => {
          // Half-way between the last spoke and the first, where no point is drawn.
          const [x, y] = point(-0.5, value);
          return (
            <text
              key={value}
              className={styles.ringLabel}
              x={x}
              y={y}
              textAnchor="middle"
              dominantBaseline="middle"
              data-ring={value}
            >
              {value}
            </text>
          );
        })}
        {series.map((s) => (
          <g key={s.name} data-series={s.name}>
            <polygon className={styles.area} points={area(s.points)} fill={s.colour} />
            <path
              className={styles.outline}
              d={outline(s.points)}
              stroke={s.colour}
              strokeDasharray={s.dash || undefined}
            />
          </g>
        ))}
        {series.map((s) =>
          s.points.map((p, i) => {
            if (p.value === null) return null;
            const [x, y] = point(i, p.value);
            const [tx, ty] = point(i, p.value + 2.2);
            return (
              <g
                key={`${s.name}-${i}`}
                className={styles.point}
                data-point={`${s.name} ${spokes[i]}`}
              >
                <title>{`${s.name} — ${spokes[i]}: ${pointText(p)}`}</title>
                <circle className={styles.hit} cx={x} cy={y} r={8} />
                <circle cx={x} cy={y} r={3} fill={s.colour} />
                <text
                  className={styles.pointValue}
                  x={tx}
                  y={ty}
                  textAnchor="middle"
                  dominantBaseline="middle"
                  fill={s.colour}
                >
                  {p.display}
                </text>
              </g>
            );
          }),
        )}
      </svg>
      <figcaption>
        <ul className={styles.legend}>
          {series.map((s) => (
            <li key={s.name}>
              <svg className={styles.swatch} viewBox="0 0 28 6" aria-hidden="true">
                <line
                  x1="0"
                  y1="3"
                  x2="28"
                  y2="3"
                  stroke={s.colour}
                  strokeDasharray={s.dash || undefined}
                />
              </svg>
              {s.name}
            </li>
          ))}
        </ul>
      </figcaption>
    </figure>
  );
}

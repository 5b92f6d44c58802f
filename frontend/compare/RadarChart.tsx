// A small radar of attribute groups: one spoke per group on the 0 to 20 scale, one outline per
// player in his own colour, with a legend naming each colour. Drawn as plain SVG.
import styles from "./RadarChart.module.css";

export interface RadarSeries {
  name: string;
  colour: string;
  // One value per spoke; null where nothing is known, drawn at the centre.
  values: readonly (number | null)[];
}

export interface RadarChartProps {
  spokes: readonly string[];
  series: readonly RadarSeries[];
  size?: number;
}

const scaleMax = 20;
const rings = [5, 10, 15, 20];

// Readable on the dark theme and apart from each other, also for the common colour blindnesses.
export const seriesColours = ["#4fc3f7", "#ffb74d", "#f06292", "#c5e1a5"] as const;

export function RadarChart({ spokes, series, size = 300 }: RadarChartProps) {
  const centre = size / 2;
  const radius = size / 2 - 56;
  const point = (spoke: number, value: number) => {
    const angle = (Math.PI * 2 * spoke) / spokes.length - Math.PI / 2;
    const r = (radius * Math.max(0, Math.min(scaleMax, value))) / scaleMax;
    return [centre + r * Math.cos(angle), centre + r * Math.sin(angle)] as const;
  };
  const outline = (values: readonly (number | null)[]) =>
    values.map((value, i) => point(i, value ?? 0).join(",")).join(" ");

  return (
    <figure className={styles.figure}>
      <svg
        className={styles.chart}
        viewBox={`0 0 ${size} ${size}`}
        width={size}
        height={size}
        role="img"
        aria-label={`Attribute radar: ${series
          .map(
            (s) =>
              `${s.name} ${s.values.map((v, i) => `${spokes[i]} ${v ?? "unknown"}`).join(", ")}`,
          )
          .join("; ")}`}
      >
        {rings.map((ring) => (
          <polygon key={ring} className={styles.ring} points={outline(spokes.map(() => ring))} />
        ))}
        {spokes.map((label, i) => {
          const [x, y] = point(i, scaleMax);
          const [lx, ly] = point(i, scaleMax + 4.2);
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
              >
                {label}
              </text>
            </g>
          );
        })}
        {series.map((s) => (
          <polygon
            key={s.name}
            className={styles.outline}
            points={outline(s.values)}
            stroke={s.colour}
            fill={s.colour}
          />
        ))}
        {series.map((s) =>
          s.values.map((value, i) => {
            if (value === null) return null;
            const [x, y] = point(i, value);
            return <circle key={`${s.name}-${i}`} cx={x} cy={y} r={2.5} fill={s.colour} />;
          }),
        )}
      </svg>
      <figcaption>
        <ul className={styles.legend}>
          {series.map((s) => (
            <li key={s.name}>
              <span className={styles.swatch} style={{ background: s.colour }} aria-hidden="true" />
              {s.name}
            </li>
          ))}
        </ul>
      </figcaption>
    </figure>
  );
}

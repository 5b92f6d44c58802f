// The comparison's four series colours against simulated colour blindness: every pair stays
// clearly apart (CIEDE2000 at least 20) for normal sight and for full protanopia, deuteranopia
// and tritanopia (Machado, Oliveira and Fernandes 2009), and each reads on the dialog's surface.
import { describe, expect, it } from "vitest";
import { seriesStyles } from "./RadarChart.tsx";

type Vec = [number, number, number];

const simulations: Record<string, Vec[]> = {
  normal: [
    [1, 0, 0],
    [0, 1, 0],
    [0, 0, 1],
  ],
  protanopia: [
    [0.152286, 1.052583, -0.204868],
    [0.114503, 0.786281, 0.099216],
    [-0.003882, -0.048116, 1.051998],
  ],
  deuteranopia: [
    [0.367322, 0.860646, -0.227968],
    [0.280085, 0.672501, 0.047413],
    [-0.01182, 0.04294, 0.968881],
  ],
  tritanopia: [
    [1.255528, -0.076749, -0.178779],
    [-0.078411, 0.930809, 0.147602],
    [0.004733, 0.691367, 0.3039],
  ],
};

const linear = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const linearRgb = (hex: string): Vec =>
  [1, 3, 5].map((i) => linear(parseInt(hex.slice(i, i + 2), 16) / 255)) as Vec;

function simulate(hex: string, matrix: Vec[]): Vec {
  const c = linearRgb(hex);
  return matrix.map((row) =>
    Math.min(1, Math.max(0, row[0] * c[0] + row[1] * c[1] + row[2] * c[2])),
  ) as Vec;
}

function lab([r, g, b]: Vec): Vec {
  const f = (t: number) => (t > 0.008856 ? Math.cbrt(t) : 7.787 * t + 16 / 116);
  const x = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
  const y = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
  const z = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
  return [116 * y - 16, 500 * (x - y), 200 * (y - z)];
}

function ciede2000([l1, a1, b1]: Vec, [l2, a2, b2]: Vec): number {
  const rad = Math.PI / 180;
  const cBar = (Math.hypot(a1, b1) + Math.hypot(a2, b2)) / 2;
  const g = 0.5 * (1 - Math.sqrt(cBar ** 7 / (cBar ** 7 + 25 ** 7)));
  const [a1p, a2p] = [(1 + g) * a1, (1 + g) * a2];
  const [c1p, c2p] = [Math.hypot(a1p, b1), Math.hypot(a2p, b2)];
  const hue = (b: number, a: number) => {
    const h = Math.atan2(b, a) / rad;
    return h < 0 ? h + 360 : h;
  };
  const [h1p, h2p] = [hue(b1, a1p), hue(b2, a2p)];
  let dh = h2p - h1p;
  if (c1p * c2p === 0) dh = 0;
  else if (dh > 180) dh -= 360;
  else if (dh < -180) dh += 360;
  const dH = 2 * Math.sqrt(c1p * c2p) * Math.sin((dh * rad) / 2);
  const lBar = (l1 + l2) / 2;
  const cBarP = (c1p + c2p) / 2;
  let hBar = h1p + h2p;
  if (c1p * c2p !== 0)
    hBar = (Math.abs(h1p - h2p) > 180 ? hBar + (hBar < 360 ? 360 : -360) : hBar) / 2;
  const t =
    1 -
    0.17 * Math.cos((hBar - 30) * rad) +
    0.24 * Math.cos(2 * hBar * rad) +
    0.32 * Math.cos((3 * hBar + 6) * rad) -
    0.2 * Math.cos((4 * hBar - 63) * rad);
  const rc = 2 * Math.sqrt(cBarP ** 7 / (cBarP ** 7 + 25 ** 7));
  const rt = -Math.sin(2 * 30 * Math.exp(-(((hBar - 275) / 25) ** 2)) * rad) * rc;
  const sl = 1 + (0.015 * (lBar - 50) ** 2) / Math.sqrt(20 + (lBar - 50) ** 2);
  const sc = 1 + 0.045 * cBarP;
  const sh = 1 + 0.015 * cBarP * t;
  const [dl, dc] = [(l2 - l1) / sl, (c2p - c1p) / sc];
  return Math.sqrt(dl ** 2 + dc ** 2 + (dH / sh) ** 2 + rt * dc * (dH / sh));
}

function contrast(a: string, b: string): number {
  const luminance = (hex: string) => {
    const [r, g, bl] = linearRgb(hex);
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [luminance(a), luminance(b)];
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}

const colours = seriesStyles.map((style) => style.colour);
const pairs = colours.flatMap((a, i) => colours.slice(i + 1).map((b) => [a, b] as const));

describe("the comparison's series colours", () => {
  it("find an orange and a light green that deuteranopes confuse too close", () => {
    const orange = lab(simulate("#FFB74D", simulations.deuteranopia!));
    const green = lab(simulate("#C5E1A5", simulations.deuteranopia!));
    expect(ciede2000(orange, green)).toBeLessThan(20);
  });

  it.each(Object.keys(simulations))("stay apart for %s", (sight) => {
    for (const [a, b] of pairs) {
      const difference = ciede2000(
        lab(simulate(a, simulations[sight]!)),
        lab(simulate(b, simulations[sight]!)),
      );
      expect(difference, `${a} and ${b}`).toBeGreaterThanOrEqual(20);
    }
  });

  it("read on the dialog's surface and differ in line style too", () => {
    for (const colour of colours) expect(contrast(colour, "#0F141B")).toBeGreaterThanOrEqual(4.5);
    expect(new Set(seriesStyles.map((style) => style.dash)).size).toBe(seriesStyles.length);
  });
});

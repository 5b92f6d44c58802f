// Money as every view writes it: pounds abbreviated by hand, other currencies by the platform.

const formatters = new Map<string, Intl.NumberFormat | null>();

function compactFormatter(currency: string): Intl.NumberFormat | null {
  let formatter = formatters.get(currency);
  if (formatter === undefined) {
    try {
      formatter = new Intl.NumberFormat(undefined, {
        style: "currency",
        currency,
        notation: "compact",
        maximumFractionDigits: 1,
      });
    } catch {
      formatter = null;
    }
    formatters.set(currency, formatter);
  }
  return formatter;
}

export function formatMoney(amount: number | null | undefined, currency = "GBP"): string {
  if (amount === null || amount === undefined) return "—";
  if (currency === "GBP") {
    if (amount >= 1_000_000) {
      // toFixed rounds the double's exact value (ties up), so 1,150,000 — whose quotient lies just
      // below 1.15 — gives 1.1, where scaling by ten first would round the tie away.
      return `£${(amount / 1_000_000).toFixed(1).replace(/\.0$/, "")}M`;
    }
    if (amount >= 1_000) return `£${Math.round(amount / 1_000)}k`;
    return `£${amount}`;
  }
  const formatter = compactFormatter(currency);
  return formatter ? formatter.format(amount) : `${currency} ${amount}`;
}

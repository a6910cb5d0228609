import { useEffect, useRef } from "react";
import { BarController, BarElement, CategoryScale, Chart, LinearScale, Tooltip } from "chart.js";

// Only the pieces a bar chart needs, so the chart code stays small; this module is loaded on demand.
Chart.register(BarController, BarElement, CategoryScale, LinearScale, Tooltip);

export interface Bar {
  label: string;
  value: number;
  tone: "ok" | "bad" | "accent" | "gold" | "warn";
}

const themeColour = (name: string) =>
  getComputedStyle(document.documentElement).getPropertyValue(`--${name}`).trim() || "#888";

/**
 * Bars drawn right to left: horizontal bars grow from the right edge, vertical ones are laid out from the
 * right, and tooltips read right to left.
 */
export default function BarChart({
  bars,
  horizontal = false,
  label,
  format,
}: {
  bars: readonly Bar[];
  horizontal?: boolean;
  label: string;
  format: (value: number) => string;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const latest = useRef({ bars, horizontal, label, format });
  useEffect(() => {
    latest.current = { bars, horizontal, label, format };
  });
  // Drawn again only when what it shows changes, not on every render of the page.
  const shown = JSON.stringify([bars, horizontal, label]);

  useEffect(() => {
    const { bars, horizontal, label, format } = latest.current;
    const element = canvas.current;
    const context = element?.getContext("2d");
    if (!element || !context) return;
    const font = { family: getComputedStyle(document.body).fontFamily };
    const ink = themeColour("muted");
    const valueAxis = {
      reverse: horizontal,
      ticks: { color: ink, font, callback: (v: string | number) => `\u200e${format(Number(v))}` },
    };
    const labelAxis = { reverse: !horizontal, ticks: { color: ink, font } };
    const chart = new Chart(context, {
      type: "bar",
      data: {
        labels: bars.map((b) => b.label),
        datasets: [
          {
            label,
            data: bars.map((b) => b.value),
            backgroundColor: bars.map((b) => themeColour(b.tone)),
            borderRadius: 4,
            maxBarThickness: 36,
          },
        ],
      },
      options: {
        indexAxis: horizontal ? "y" : "x",
        maintainAspectRatio: false,
        animation: false,
        locale: "ar",
        scales: horizontal
          ? { x: valueAxis, y: { ...labelAxis, position: "right" } }
          : { x: labelAxis, y: { ...valueAxis, position: "right" } },
        plugins: {
          tooltip: {
            rtl: true,
            textDirection: "rtl",
            titleFont: font,
            bodyFont: font,
            callbacks: { label: (item) => `\u200e${format(Number(item.raw))}` },
          },
        },
      },
    });
    return () => chart.destroy();
  }, [shown]);

  const height = horizontal ? Math.max(90, bars.length * 44 + 30) : 220;
  return (
    <div className="bar-chart" style={{ height }}>
      <canvas ref={canvas} role="img" aria-label={label} />
    </div>
  );
}

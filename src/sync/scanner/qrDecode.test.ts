import { describe, expect, it } from "vitest";
import { inkSwapped, lightness, qrModules } from "../frame/qrModules";
import { qrDecode } from "./qrDecode";
import addressQr from "./fixtures/address-qr.txt?raw";

// A QR code of "192.168.1.24:51413" made by an independent encoder, one row of modules a line.
const rows = addressQr.trim().split("\n");

/** The code as the backend writes it: one square path per dark module, a module of margin. */
function backendSvg(): string {
  const size = rows.length + 2;
  const squares = rows.flatMap((row, y) => [...row].flatMap((bit, x) => (bit === "1" ? [`M${x + 1},${y + 1}h1v1h-1z`] : [])));
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}" shape-rendering="crispEdges"><path d="${squares.join(" ")}"/></svg>`;
}

/** A camera picture of the code: `scale` pixels a module, the given colours, four modules of margin. */
function picture(dark: number, light: number, scale = 6) {
  const modules = qrModules(backendSvg())!;
  const dots = new Set(modules.cells.map(({ x, y }) => `${x},${y}`));
  const side = (modules.size + 6) * scale;
  const pixels = new Uint8ClampedArray(side * side * 4);
  for (let py = 0; py < side; py++) {
    for (let px = 0; px < side; px++) {
      const on = dots.has(`${Math.floor(px / scale) - 3},${Math.floor(py / scale) - 3}`);
      pixels.fill(on ? dark : light, (py * side + px) * 4, (py * side + px) * 4 + 3);
      pixels[(py * side + px) * 4 + 3] = 255;
    }
  }
  return { pixels, side };
}

describe("qrDecode", () => {
  it("reads the code that the page draws from the backend's markup", () => {
    const { pixels, side } = picture(20, 235);
    expect(qrDecode(pixels, side, side)).toBe("192.168.1.24:51413");
  });

  it("reads no light modules on a dark ground, and nothing from a blank picture", () => {
    const inverted = picture(235, 20);
    expect(qrDecode(inverted.pixels, inverted.side, inverted.side)).toBeNull();
    const blank = new Uint8ClampedArray(64 * 64 * 4).fill(255);
    expect(qrDecode(blank, 64, 64)).toBeNull();
  });

  // The ground takes the theme's main text colour and the modules the toolbar's; a light theme
  // turns the two round, so the darker one must draw the modules or no camera reads the code.
  it.each([
    ["the dark default", "rgb(205, 214, 244)", "rgb(24, 24, 37)"],
    ["a light theme", "rgb(30, 30, 46)", "rgb(245, 245, 250)"],
  ])("stays readable in %s", (_, text, toolbar) => {
    const [ground, module] = inkSwapped(text, toolbar) ? [toolbar, text] : [text, toolbar];
    const { pixels, side } = picture(Math.round(lightness(module)! * 255), Math.round(lightness(ground)! * 255));
    expect(qrDecode(pixels, side, side)).toBe("192.168.1.24:51413");
  });

  it("keeps the theme's roles when a colour cannot be read", () => {
    expect(inkSwapped("var(--x)", "rgb(255, 255, 255)")).toBe(false);
    expect(lightness("rgba(255, 255, 255, 0.5)")).toBeCloseTo(1);
  });
});

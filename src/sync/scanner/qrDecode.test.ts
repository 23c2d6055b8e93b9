import { describe, expect, it } from "vitest";
import { qrModules } from "../frame/qrModules";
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
});

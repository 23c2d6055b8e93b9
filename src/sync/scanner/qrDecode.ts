// A QR code read from the pixels of one camera frame: dark modules on a light ground only.
import jsQR from "jsqr";

/** The code's text, or null when the picture holds none. */
export function qrDecode(pixels: Uint8ClampedArray, width: number, height: number): string | null {
  return jsQR(pixels, width, height, { inversionAttempts: "dontInvert" })?.data ?? null;
}

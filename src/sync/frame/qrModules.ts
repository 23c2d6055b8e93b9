// The dark modules of the backend's QR code, read from its SVG path ("M{x},{y}h1v1h-1z" each), so
// that the page draws them itself instead of inserting markup.
export interface QrModules {
  size: number;
  cells: { x: number; y: number }[];
}

export function qrModules(svg: string): QrModules | null {
  const box = /viewBox="0 0 (\d+) (\d+)"/.exec(svg);
  if (!box) return null;
  const cells = [...svg.matchAll(/M(\d+),(\d+)h1v1h-1z/g)].map((m) => ({ x: Number(m[1]), y: Number(m[2]) }));
  return { size: Number(box[1]), cells };
}

/** The lightness of a computed colour ("rgb(r, g, b)" or "rgba(…)"), 0 to 1; null when unread. */
export function lightness(colour: string): number | null {
  const m = /rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)/.exec(colour);
  if (!m) return null;
  const [r, g, b] = [m[1], m[2], m[3]].map((part) => Number(part) / 255);
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
}

/**
 * Whether the theme's two colours must swap roles: a camera reads only dark modules on a light
 * ground, and a light theme can make the module colour the lighter one.
 */
export function inkSwapped(ground: string, module: string): boolean {
  const [light, dark] = [lightness(ground), lightness(module)];
  return light !== null && dark !== null && dark > light;
}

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

// The image block: a paragraph holding one Markdown image, whose description carries the layout
// (width ratio and alignment), whose address is the source and whose title is the caption.
import type { MdNode } from "./mdast";

export type ImageAlign = "left" | "center" | "right";

export interface ImageBlock {
  /** Above 0; 1 is the full width. */
  ratio: number;
  align: ImageAlign;
  /** "tsl-blob:" and a blob id for an image stored in the vault, or any other address. */
  src: string;
  /** "" for none. */
  caption: string;
}

export const BLOB_SOURCE_PREFIX = "tsl-blob:";
const blobSource = /^tsl-blob:([0-9a-f]{32})$/;

/** The blob id of a vault image's source, or null for any other address. */
export function blobIdOf(src: string): string | null {
  return blobSource.exec(src)?.[1] ?? null;
}

const layoutDescription = /^\s*(?:\d+(?:\.\d*)?|\.\d+)\s*,\s*(?:left|center|right)\s*(?:,.*)?$/s;

/** Whether an image's description is a layout, "ratio,alignment", or empty: a description of other
 * words is the picture's text, which a layout written in its place would lose. */
export function isImageLayout(description: string): boolean {
  return description === "" || layoutDescription.test(description);
}

/** The layout a description gives: a ratio that is no number above 0 reads as 1, an unknown alignment as centre. */
export function readImageLayout(description: string): Pick<ImageBlock, "ratio" | "align"> {
  const comma = description.indexOf(",");
  const ratioText = (comma < 0 ? description : description.slice(0, comma)).trim();
  const alignText = comma < 0 ? "" : (description.slice(comma + 1).split(",")[0] ?? "").trim();
  // Decimal digits only: Number alone would also take "0x10" or "1e1".
  const ratio = /^(\d+(\.\d*)?|\.\d+)$/.test(ratioText) ? Number(ratioText) : Number.NaN;
  return {
    ratio: Number.isFinite(ratio) && ratio > 0 ? ratio : 1,
    align: alignText === "left" || alignText === "right" ? alignText : "center",
  };
}

/** The image block a paragraph is, or null when it holds anything but one image. */
export function readImageBlock(paragraph: MdNode): ImageBlock | null {
  const children = paragraph.children ?? [];
  if (paragraph.type !== "paragraph" || children.length !== 1 || children[0]!.type !== "image") return null;
  const image = children[0]!;
  return { ...readImageLayout(image.alt ?? ""), src: image.url ?? "", caption: image.title ?? "" };
}

// An address with blanks, parentheses or angle brackets needs the angle-bracket form.
function writeSource(src: string): string {
  return /[\s()<>]/.test(src) ? `<${src.replace(/[<>]/g, (c) => encodeURIComponent(c))}>` : src;
}

/** The block's Markdown: "![ratio,align](source "caption")", the ratio with two decimals. */
export function writeImageBlock(block: ImageBlock): string {
  const ratio = Number.isFinite(block.ratio) && block.ratio > 0 ? block.ratio : 1;
  const title = block.caption === "" ? "" : ` "${block.caption.replace(/["\\&]/g, "\\$&")}"`;
  return `![${ratio.toFixed(2)},${block.align}](${writeSource(block.src)}${title})`;
}

// An image file made ready for a note: a GIF as it is, any other image shrunk to at most 1600
// pixels on its longer side (keeping its EXIF orientation) and made a PNG; then stored as a blob
// of the note ("tsl-blob:" and the id), or kept as a data URL where it goes into the text.
import { backendApi } from "../../../api/backendApi";
import { BLOB_SOURCE_PREFIX } from "../../../syntax";

/** The longer side of a prepared image, at most. */
export const PREPARED_IMAGE_LIMIT = 1600;
/** The image types a clipboard item is asked for, in order of preference. */
export const CLIPBOARD_IMAGE_TYPES = ["image/gif", "image/png", "image/jpeg", "image/webp"] as const;

const READ_FAILED = "Failed to read image file";

function readDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error(READ_FAILED));
    reader.readAsDataURL(blob);
  });
}

/** The size an image of `width` × `height` is drawn at: shrunk to the limit, never enlarged. */
export function preparedSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, PREPARED_IMAGE_LIMIT / Math.max(width, height));
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

async function shrunkPng(file: Blob): Promise<string> {
  // The orientation the camera wrote is applied while decoding, so the picture stays upright.
  const bitmap = await createImageBitmap(file, { imageOrientation: "from-image" });
  try {
    const size = preparedSize(bitmap.width, bitmap.height);
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (!context) return await readDataUrl(file);
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    return canvas.toDataURL("image/png");
  } finally {
    bitmap.close();
  }
}

const dataUrlParts = /^data:([^;]+);base64,(.*)$/s;

/** The source to link the image by: a blob of the note, or the data URL when embedded or without a note. */
export async function prepareImage(file: Blob, noteId: string | null, embedded = false): Promise<string> {
  const dataUrl = file.type === "image/gif" ? await readDataUrl(file) : await shrunkPng(file);
  if (embedded || !noteId) return dataUrl;
  const parts = dataUrlParts.exec(dataUrl);
  if (!parts) return dataUrl;
  const id = await backendApi.saveImageBlob(noteId, parts[2]!, parts[1]!);
  return `${BLOB_SOURCE_PREFIX}${id}`;
}

/** The clipboard's first image, as a file "clipboard.<subtype>", or null when it holds none. */
export async function readClipboardImage(): Promise<File | null> {
  for (const item of await navigator.clipboard.read()) {
    const type = CLIPBOARD_IMAGE_TYPES.find((wanted) => item.types.includes(wanted));
    if (!type) continue;
    const blob = await item.getType(type);
    return new File([blob], `clipboard.${type.slice(type.indexOf("/") + 1)}`, { type });
  }
  return null;
}

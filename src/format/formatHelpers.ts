// Sizes and times as the interface shows them everywhere, and the labels the raw editor folds
// embedded images under.
import { t } from "../i18n/messages";

const kib = 1024;
const mib = 1024 * 1024;

/** "—" for nothing; B below 1 KiB, then KiB and MiB with one decimal. */
export function formatSize(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined) return "—";
  if (bytes < kib) return `${bytes} B`;
  if (bytes < mib) return `${(bytes / kib).toFixed(1)} KiB`;
  return `${(bytes / mib).toFixed(1)} MiB`;
}

// A zone the text names itself: Z, or an offset such as +02:00 or -0500 at its end.
const namesItsZone = /[zZ]|[+-]\d{2}:?\d{2}$/;

/** A time text read as the backend writes it (no zone: UTC); null when it is no time. */
export function readTimestamp(text: string): Date | null {
  const readable = namesItsZone.test(text) ? text : `${text.replace(" ", "T")}Z`;
  const date = new Date(readable);
  return Number.isNaN(date.getTime()) ? null : date;
}

/**
 * A time text in the system locale's format ("short": its short date and time). A text without a
 * zone is a UTC time as the backend writes it, also with a blank between date and time; a text
 * that is no time comes back as it was.
 */
export function formatTimestamp(text: string, style: "full" | "short" = "full"): string {
  if (text === "") return "";
  const date = readTimestamp(text);
  if (date === null) return text;
  return style === "short"
    ? date.toLocaleString(undefined, { dateStyle: "short", timeStyle: "short" })
    : date.toLocaleString();
}

export interface FoldedImage {
  from: number;
  to: number;
  label: string;
}

/** Every image embedded as a data URI, with the label that stands for it while it is folded. */
export function foldedImageRanges(markdown: string): FoldedImage[] {
  const ranges: FoldedImage[] = [];
  for (const match of markdown.matchAll(/data:image\/([a-zA-Z0-9.+-]+);base64,([A-Za-z0-9+/=]+)/g)) {
    const size = formatSize(Math.round((match[2]!.length * 3) / 4));
    ranges.push({
      from: match.index,
      to: match.index + match[0].length,
      label: t("rawFold.foldedImageLabel", { subtype: match[1]!, size }),
    });
  }
  return ranges;
}

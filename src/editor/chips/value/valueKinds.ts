// The four value markers as chip kinds: "+num[2]" and "=sum[14]" hold numbers, "+tnum[07:30]"
// and "=tsum[16:10]" minutes; each leaf pairs with the total that adds it up.
import { DURATION_PATTERN, MARKER_NODES, NUMBER_PATTERN, formatDuration, formatNumber, parseDuration, type InlineMarkerName } from "../../../syntax";
import type { ChipKind } from "../chipConstruction";

export type MeasureKind = "num" | "dur";

export interface ValueChipFields extends Record<string, number> {
  value: number;
}

export type ValueKind = ChipKind<ValueChipFields> & {
  measure: MeasureKind;
  /** Kept current by the editor, never typed into. */
  total: boolean;
  /** The hover text of a total (a fixed English text). */
  title: string | null;
  className: string;
};

function valueKind(marker: InlineMarkerName, mdastType: string, dataType: string, measure: MeasureKind, total: boolean, className: string, title: string | null): ValueKind {
  const read = measure === "num" ? (p: string) => (NUMBER_PATTERN.test(p) ? Number(p) : null) : (p: string) => (DURATION_PATTERN.test(p) ? parseDuration(p) : null);
  const write = measure === "num" ? formatNumber : formatDuration;
  return {
    marker,
    mdastType,
    node: MARKER_NODES[marker]!,
    dataType,
    remarkId: `${mdastType}Remark`,
    defaults: { value: 0 },
    movable: false,
    measure,
    total,
    title,
    className,
    read: (payload) => {
      const value = read(payload);
      return value === null ? null : { value };
    },
    write: (fields) => write(fields.value),
    toHtml: (fields) => ({ attrs: { "data-value": String(fields.value), class: className }, text: write(fields.value) }),
    fromHtml: (el) => {
      const value = Number(el.getAttribute("data-value") ?? 0);
      return { value: Number.isFinite(value) ? value : 0 };
    },
  };
}

export const numKind = valueKind("+num", "numChip", "num-chip", "num", false, "tsl-num-chip", null);
export const sumKind = valueKind("=sum", "sumChip", "sum-chip", "num", true, "tsl-sum-chip", "Sum of every +num value nested below this item (read-only)");
export const tnumKind = valueKind("+tnum", "tnumChip", "tnum-chip", "dur", false, "tsl-num-chip tsl-tnum-chip", null);
export const tsumKind = valueKind("=tsum", "tsumChip", "tsum-chip", "dur", true, "tsl-sum-chip tsl-tsum-chip", "Total of every +tnum duration nested below this item (read-only)");

/** In registration order: schema and view of each, in this order of types. */
export const valueKinds = [numKind, sumKind, tnumKind, tsumKind] as const;

/** {leaf, total}: what a total adds up. */
export const valuePairs = [
  { leaf: numKind, total: sumKind },
  { leaf: tnumKind, total: tsumKind },
] as const;

export function valueKindOf(nodeName: string): ValueKind | undefined {
  return valueKinds.find((kind) => kind.node === nodeName);
}

// Numbers turned into durations (hours into hours:minutes) and back, in stored text: the value
// markers and the plans of a stretch of lines, the escaped bracket of older texts accepted and
// the plain form written; code is left as it is.
import { codeRanges, type TextRange } from "./codeRanges";
import { formatDuration, formatNumber, hoursToMinutes, minutesToHours, parseDuration } from "./numbers";
import { convertPlan, type NumberTarget } from "./planArithmetic";

const numberMarker = /(\+num|=sum)\\?\[(-?\d+(?:\.\d+)?)\\?\]/g;
const durationMarker = /(\+tnum|=tsum)\\?\[(\d{2,}:[0-5]\d)\\?\]/g;
const planMarker = /=plan\\?\[([^\]\n\\]*)\\?\]/g;
const toDuration: Record<string, string> = { "+num": "+tnum", "=sum": "=tsum" };
const toNumber: Record<string, string> = { "+tnum": "+num", "=tsum": "=sum" };

// The three kinds in one pass, so that every offset is one of the text as given.
const anyMarker = new RegExp(`${numberMarker.source}|${durationMarker.source}|${planMarker.source}`, "g");

/** What one marker becomes for `target`; null when it stays. */
function converted(target: NumberTarget, groups: (string | undefined)[]): string | null {
  const [numberName, numberValue, durationName, durationValue, plan] = groups;
  if (numberName !== undefined) {
    const minutes = target === "time" ? hoursToMinutes(Number(numberValue)) : null;
    return minutes === null ? null : `${toDuration[numberName]}[${formatDuration(minutes)}]`;
  }
  if (durationName !== undefined) {
    return target === "number" ? `${toNumber[durationName]}[${formatNumber(minutesToHours(parseDuration(durationValue!)!))}]` : null;
  }
  const value = convertPlan(plan!, target);
  return value === null ? null : `=plan[${value}]`;
}

/**
 * The text with its markers of the other kind converted to `target`, and how many were; markers
 * in code stay. `code` is where the text holds code, when the text is a piece of a longer one.
 */
export function convertMarkersInText(text: string, target: NumberTarget, code: readonly TextRange[] = codeRanges(text)): { text: string; count: number } {
  let count = 0;
  const result = text.replace(anyMarker, (whole: string, ...rest: unknown[]) => {
    const at = rest.at(-2) as number;
    if (code.some((range) => range.from < at + whole.length && at < range.to)) return whole;
    const next = converted(target, rest.slice(0, 5) as (string | undefined)[]);
    if (next === null) return whole;
    count += 1;
    return next;
  });
  return { text: result, count };
}

/** How many markers of the text, outside code, would convert each way. */
export function convertibleInText(text: string, code: readonly TextRange[] = codeRanges(text)): Record<NumberTarget, number> {
  return { time: convertMarkersInText(text, "time", code).count, number: convertMarkersInText(text, "number", code).count };
}

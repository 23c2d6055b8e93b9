// Numbers turned into durations (hours into hours:minutes) and back, in stored text: the value
// markers and the plans of a stretch of lines, the escaped bracket of older texts accepted and
// the plain form written.
import { formatDuration, formatNumber, hoursToMinutes, minutesToHours, parseDuration } from "./numbers";
import { convertPlan, type NumberTarget } from "./planArithmetic";

const numberMarker = /(\+num|=sum)\\?\[(-?\d+(?:\.\d+)?)\\?\]/g;
const durationMarker = /(\+tnum|=tsum)\\?\[(\d{2,}:[0-5]\d)\\?\]/g;
const planMarker = /=plan\\?\[([^\]\n\\]*)\\?\]/g;
const toDuration: Record<string, string> = { "+num": "+tnum", "=sum": "=tsum" };
const toNumber: Record<string, string> = { "+tnum": "+num", "=tsum": "=sum" };

/** The text with its markers of the other kind converted to `target`, and how many were. */
export function convertMarkersInText(text: string, target: NumberTarget): { text: string; count: number } {
  let count = 0;
  const values =
    target === "time"
      ? text.replace(numberMarker, (whole, name: string, value: string) => {
          const minutes = hoursToMinutes(Number(value));
          if (minutes === null) return whole;
          count += 1;
          return `${toDuration[name]}[${formatDuration(minutes)}]`;
        })
      : text.replace(durationMarker, (_whole, name: string, value: string) => {
          count += 1;
          return `${toNumber[name]}[${formatNumber(minutesToHours(parseDuration(value)!))}]`;
        });
  const converted = values.replace(planMarker, (whole, value: string) => {
    const plan = convertPlan(value, target);
    if (plan === null) return whole;
    count += 1;
    return `=plan[${plan}]`;
  });
  return { text: converted, count };
}

/** How many markers of the text would convert each way. */
export function convertibleInText(text: string): Record<NumberTarget, number> {
  return { time: convertMarkersInText(text, "time").count, number: convertMarkersInText(text, "number").count };
}

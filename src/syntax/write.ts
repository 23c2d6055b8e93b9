// The written text of every inline marker from its value: sigil, name, "[", the payload as the
// grammar writes it, "]". The rich editor's Markdown writer puts these in verbatim.
import { type DeadlineValue, formatDeadline } from "./deadline";
import type { MarkerName } from "./markers";
import { formatDuration, formatNumber } from "./numbers";
import { type PlanValue, formatPlan } from "./plan";
import { type SecretRef, formatSecretFields } from "./secret";
import { type WhenValue, formatWhen } from "./when";

/** A marker from a payload already in its written form. */
export function writeMarker(name: MarkerName, payload: string): string {
  return `${name}[${payload}]`;
}

/** "#tag[Name]": the name exactly as the tag list holds it. */
export function writeTagMarker(name: string): string {
  return writeMarker("#tag", name);
}

/** "@ref[alias]": a mention of the entry with exactly this alias. */
export function writeEntryMention(alias: string): string {
  return writeMarker("@ref", alias);
}

export function writeSecretMarker(ref: SecretRef): string {
  return writeMarker("@secret", formatSecretFields(ref));
}

export function writeDeadlineMarker(value: DeadlineValue): string {
  return writeMarker("!deadline", formatDeadline(value));
}

export function writeWhenMarker(value: WhenValue): string {
  return writeMarker("!when", formatWhen(value));
}

/** "!status[key]"; a key that is none of the five is written as it is. */
export function writeStatusMarker(key: string): string {
  return writeMarker("!status", key);
}

/** "+num[...]" or "=sum[...]": totals unrounded, never in exponent form. */
export function writeNumberMarker(name: "+num" | "=sum", value: number): string {
  return writeMarker(name, formatNumber(value));
}

/** "+tnum[...]" or "=tsum[...]" from a duration in minutes. */
export function writeDurationMarker(name: "+tnum" | "=tsum", minutes: number): string {
  return writeMarker(name, formatDuration(minutes));
}

export function writePlanMarker(plan: PlanValue): string {
  return writeMarker("=plan", formatPlan(plan));
}

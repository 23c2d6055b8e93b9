// Ready-made texts the context menu inserts: a shopping list with its running sum, and a work week
// of days with their time sums; and the ISO week arithmetic under the second.

const dayMs = 86_400_000;

/** The date's local calendar day as a count of whole UTC days. */
function dayNumber(date: Date): number {
  return Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / dayMs;
}

/** A count of UTC days back as a local date at midnight. */
function localDate(day: number): Date {
  const utc = new Date(day * dayMs);
  return new Date(utc.getUTCFullYear(), utc.getUTCMonth(), utc.getUTCDate());
}

/** The Thursday of the Monday-to-Sunday week that holds the day (both as day counts). */
function thursdayOf(day: number): number {
  const weekday = (new Date(day * dayMs).getUTCDay() + 6) % 7; // Monday 0 … Sunday 6
  return day - weekday + 3;
}

function fourthOfJanuary(year: number): number {
  return Date.UTC(year, 0, 4) / dayMs;
}

export function isoWeekOf(date: Date): { isoYear: number; isoWeek: number } {
  const thursday = thursdayOf(dayNumber(date));
  const isoYear = new Date(thursday * dayMs).getUTCFullYear();
  const isoWeek = 1 + Math.round((thursday - thursdayOf(fourthOfJanuary(isoYear))) / 7);
  return { isoYear, isoWeek };
}

export function isoWeekMonday(isoYear: number, isoWeek: number): Date {
  return localDate(thursdayOf(fourthOfJanuary(isoYear)) - 3 + (isoWeek - 1) * 7);
}

/** The local calendar day as YYYY-MM-DD. */
function dayText(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function shoppingListText(): string {
  const items = Array.from({ length: 10 }, (_, i) => `  - [ ] Product${i + 1} +num[0]`);
  return ["- ShoppingList =sum[0]", ...items].join("\n");
}

export function workWeekText(day: Date): string {
  const { isoYear, isoWeek } = isoWeekOf(day);
  const monday = dayNumber(isoWeekMonday(isoYear, isoWeek));
  const lines = [`- Week ${isoWeek} =tsum[00:00]`];
  for (let i = 0; i < 7; i++) {
    lines.push(`  - !when[${dayText(localDate(monday + i))}] =tsum[00:00]`, "    - +tnum[00:00] TASK");
  }
  return lines.join("\n");
}

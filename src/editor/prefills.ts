// Ready-made texts the context menu inserts: a shopping list with its running sum, and a work week
// of days with their time sums, on the note syntax's ISO weeks.
import { dayText, isoWeekMonday, isoWeekOf } from "../syntax/dates";

export function shoppingListText(): string {
  const items = Array.from({ length: 10 }, (_, i) => `  - [ ] Product${i + 1} +num[0]`);
  return ["- ShoppingList =sum[0]", ...items].join("\n");
}

export function workWeekText(day: Date): string {
  const { isoYear, week } = isoWeekOf(day);
  const monday = isoWeekMonday(isoYear, week);
  const lines = [`- Week ${week} =tsum[00:00]`];
  for (let i = 0; i < 7; i++) {
    const date = new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + i);
    lines.push(`  - !when[${dayText(date)}] =tsum[00:00]`, "    - +tnum[00:00] TASK");
  }
  return lines.join("\n");
}

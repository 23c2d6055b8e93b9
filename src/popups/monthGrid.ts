// The month grid of the date picker: six weeks of seven days from the Monday on or before the
// first of the month, the other months' days muted and today marked.
import { dayText } from "../syntax";

export interface GridDay {
  /** YYYY-MM-DD. */
  date: string;
  day: number;
  muted: boolean;
  today: boolean;
}

/** The 42 days shown for a month (month 0 to 11), in six rows of seven. */
export function monthGrid(year: number, month: number, today: Date): GridDay[][] {
  const first = new Date(year, month, 1);
  const start = new Date(year, month, 1 - ((first.getDay() + 6) % 7));
  const todayText = dayText(today);
  const rows: GridDay[][] = [];
  for (let week = 0; week < 6; week += 1) {
    const row: GridDay[] = [];
    for (let weekday = 0; weekday < 7; weekday += 1) {
      const at = new Date(start.getFullYear(), start.getMonth(), start.getDate() + week * 7 + weekday);
      const date = dayText(at);
      row.push({ date, day: at.getDate(), muted: at.getMonth() !== month, today: date === todayText });
    }
    rows.push(row);
  }
  return rows;
}

/** A picked day as the moment the picker hands over: 00:00 UTC of that calendar day. */
export function pickedDay(date: string): Date {
  return new Date(`${date}T00:00:00Z`);
}

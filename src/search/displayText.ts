// A note line as a search hit lists it: without its Markdown marks, bullets and status chips,
// deadlines as a calendar and a date, relations by the title they carry.
import { readRelMention } from "../syntax";

const patterns = {
  heading: /^#+\s+/,
  bold: /\*\*(.+?)\*\*/g,
  italic: /\*(.+?)\*/g,
  code: /`(.+?)`/g,
  taskBox: /^[ \t]*[-*] \[[ xX]\]\s*/,
  bullet: /^[ \t]*[-*+]\s+/,
  number: /^\d+\.\s+/,
  deadline: /!deadline\\?\[([^\]]+)\]/g,
  relation: /@rel\\?\[([^\]]*)\]/g,
  status: /!status\\?\[([^\]]+)\]/g,
  blanks: /[ \t]{2,}/g,
};

export function displayText(line: string): string {
  return line
    .replace(patterns.heading, "")
    .replace(patterns.bold, "$1")
    .replace(patterns.italic, "$1")
    .replace(patterns.code, "$1")
    .replace(patterns.taskBox, "")
    .replace(patterns.bullet, "")
    .replace(patterns.number, "")
    .replace(patterns.deadline, (_whole, value: string) => `📅 ${value}`)
    .replace(patterns.relation, (_whole, payload: string) => readRelMention(payload).title)
    .replace(patterns.status, "")
    .replace(patterns.blanks, " ")
    .trim();
}

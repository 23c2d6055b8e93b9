// Turning lines of Markdown into checklist items: list items take a box after their marker, other
// lines become "- [ ] " items; blank lines and lines that already are task items stay as they are.

const taskItem = /^(\s*)([-*+]|\d+[.)])\s+\[[^\]]\]\s/;
const listItem = /^(\s*)([-*+]|\d+[.)])\s+/;

export interface Insertion {
  from: number;
  insert: string;
}

/** The insertions that make each of the lines (with their start offsets) a checklist item. */
export function checklistInsertions(lines: readonly { from: number; text: string }[]): Insertion[] {
  const insertions: Insertion[] = [];
  for (const { from, text } of lines) {
    if (text.trim() === "" || taskItem.test(text)) continue;
    const item = listItem.exec(text);
    insertions.push(item ? { from: from + item[0].length, insert: "[ ] " } : { from, insert: "- [ ] " });
  }
  return insertions;
}

// The rows of the insert menu: a group's items, or the filtered catalogue in sections of
// consecutive items of one group; rows that need a list item are unavailable outside one.
import { filterInsertItems, insertCatalog, insertGroups, insertItemAvailable, type InsertGroup, type InsertItem } from "./insertCatalog";

export interface MenuRow {
  item: InsertItem;
  available: boolean;
}

export interface MenuSection {
  group: InsertGroup;
  rows: MenuRow[];
}

export function menuSections(
  query: string,
  group: InsertGroup | null,
  inListItem: boolean,
  labelOf: (item: InsertItem) => string,
): MenuSection[] {
  const row = (item: InsertItem): MenuRow => ({ item, available: insertItemAvailable(item, inListItem) });
  if (group) return [{ group, rows: insertCatalog.filter((item) => item.group === group).map(row) }];
  if (query.trim() === "") {
    return insertGroups
      .map((name) => ({ group: name, rows: insertCatalog.filter((item) => item.group === name).map(row) }))
      .filter((section) => section.rows.length > 0);
  }
  const sections: MenuSection[] = [];
  for (const item of filterInsertItems(insertCatalog, query, labelOf)) {
    const last = sections.at(-1);
    if (last?.group === item.group) last.rows.push(row(item));
    else sections.push({ group: item.group, rows: [row(item)] });
  }
  return sections;
}

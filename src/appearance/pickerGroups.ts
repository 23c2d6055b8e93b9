// The picker's sections: the catalogue by group, then by subgroup, each in order of first appearance.
import type { ThemeVariable } from "../theme/catalogue";

export interface PickerSection {
  /** Empty for the entries that stand directly in the group. */
  name: string;
  entries: ThemeVariable[];
}

export interface PickerGroup {
  name: string;
  /** First the entries without a subgroup, then each subgroup. */
  sections: PickerSection[];
}

export function pickerGroups(catalogue: readonly ThemeVariable[]): PickerGroup[] {
  const groups = new Map<string, PickerGroup>();
  for (const entry of catalogue) {
    let group = groups.get(entry.group);
    if (!group) groups.set(entry.group, (group = { name: entry.group, sections: [{ name: "", entries: [] }] }));
    let section = group.sections.find((candidate) => candidate.name === entry.subgroup);
    if (!section) group.sections.push((section = { name: entry.subgroup, entries: [] }));
    section.entries.push(entry);
  }
  return [...groups.values()];
}

/** The value the root element computes for each variable, trimmed; the default where it has none. */
export function effectiveValues(catalogue: readonly ThemeVariable[]): Record<string, string> {
  const style = getComputedStyle(document.documentElement);
  return Object.fromEntries(
    catalogue.map((entry) => [entry.name, style.getPropertyValue(entry.name).trim() || entry.defaultValue]),
  );
}

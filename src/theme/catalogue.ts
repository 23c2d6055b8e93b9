// The theme variables the whole interface is drawn with: every colour, size and glyph a screen
// uses is one of these, declared on the root element with its default. The appearance picker
// lists them in this order, by group and subgroup.

/** How a variable's value is edited and checked. */
export type ThemeVariableType = "color" | "text" | "font-size" | "font-weight" | "glyph" | "font-family" | "number";

/** One variable: its name, its default value, the label the picker shows, and where it is listed. */
export interface ThemeVariable {
  readonly name: `--${string}`;
  readonly defaultValue: string;
  readonly description: string;
  readonly group: string;
  readonly subgroup: string;
  readonly type: ThemeVariableType;
}

type Entry = [name: `--${string}`, defaultValue: string, type: ThemeVariableType, description: string];

function group(name: string, subgroup: string, entries: Entry[]): ThemeVariable[] {
  return entries.map(([variable, defaultValue, type, description]) => ({
    name: variable,
    defaultValue,
    description,
    group: name,
    subgroup,
    type,
  }));
}

const notesPanel = "Notes Panel";

/** The catalogue: the dark default theme, in the picker's order. */
export const themeCatalogue: readonly ThemeVariable[] = [
  ...group("Backgrounds", "", [
    ["--color-bg-elevated", "#313244", "color", "Raised surfaces: input fields and cards"],
    ["--color-bg-popup", "#1e1e2e", "color", "Dialogs, menus and pop-ups"],
  ]),
  ...group("Buttons & toggles", "", [
    ["--color-button-bg", "#313244", "color", "Button background"],
    ["--color-button-bg-hover", "#45475a", "color", "Button background under the pointer"],
    [
      "--color-button-bg-pressed",
      "color-mix(in srgb, var(--color-accent) 30%, var(--color-bg-elevated))",
      "color",
      "Background of a pressed or active toggle button",
    ],
    ["--color-on-accent", "#1e1e2e", "color", "Text and marks drawn on the accent colour"],
  ]),
  ...group("Borders & separators", "", [
    ["--color-border", "#45475a", "color", "Borders and separator lines"],
    ["--border-width", "1px", "text", "Border and separator thickness"],
  ]),
  ...group("Accent / interactive", "", [
    ["--color-accent", "#89b4fa", "color", "Accent: primary buttons, active states, links and focus rings"],
  ]),
  ...group("Text", "", [
    ["--color-text-primary", "#cdd6f4", "color", "Main text of the interface"],
    ["--color-text-muted", "#a6adc8", "color", "Secondary text: hints, captions, timestamps"],
    ["--color-text-disabled", "#6c7086", "color", "Text of disabled controls"],
  ]),
  ...group("Status", "", [
    ["--color-error", "#f38ba8", "color", "Errors and destructive actions"],
    ["--color-success", "#a6e3a1", "color", "Success and up-to-date states"],
    ["--color-plan-over", "#fab387", "color", "A plan chip over its plan (warm: direction, not good or bad)"],
    ["--color-plan-under", "#cba6f7", "color", "A plan chip under its plan (cool: direction, not good or bad)"],
  ]),
  ...group("Main Toolbar", "", [["--color-bg-toolbar", "#181825", "color", "Main toolbar background"]]),
  ...group("Split bar", "", [
    ["--splitbar-width", "4px", "text", "Width of the bars that resize the panels"],
    ["--color-splitbar", "#45475a", "color", "Split bar colour"],
    ["--splitbar-glyph", "''", "glyph", "Optional glyph centered on the split bar, e.g. '⋮'"],
  ]),
  ...group("Notes Tree", "", [
    ["--color-chevron", "#a6adc8", "color", "Tree expand and collapse arrows"],
    ["--chevron-expanded", "'▾'", "glyph", "Arrow of an expanded tree row"],
    ["--chevron-collapsed", "'▸'", "glyph", "Arrow of a collapsed tree row"],
    ["--chevron-size", "0.75rem", "text", "Size of the tree arrows"],
    ["--color-bg-tree", "#1e1e2e", "color", "Notes tree background"],
    ["--tree-leaf-indent", "16px", "text", "Indent per tree level"],
    ["--color-tree-leaf-hover", "#313244", "color", "Tree row background under the pointer"],
    ["--color-tree-leaf-selected", "#45475a", "color", "Background of the selected tree row"],
    [
      "--color-tree-leaf-selected-accent",
      "#89b4fa",
      "color",
      "Tree row left-edge accent bar when selected — a second, stronger signal that survives a note's own leaf-color wash, which paints over the plain background tint above",
    ],
    ["--tree-leaf-padding-x", "8px", "text", "Tree row horizontal padding"],
    ["--tree-leaf-padding-y", "6px", "text", "Tree row vertical padding"],
    ["--tree-leaf-gap", "4px", "text", "Space between the parts of a tree row"],
    ["--tree-leaf-min-height", "0", "number", "Minimum tree row height (0 = size to padding)"],
    ["--tree-drag-handle-glyph", "'⠿'", "glyph", "Drag handle of a tree row"],
    ["--tree-leaf-outline-width", "0", "number", "Tree row outline thickness (0 = none)"],
    ["--color-tree-leaf-outline", "transparent", "color", "Tree row outline colour"],
    ["--tree-leaf-outline-radius", "6px", "text", "Tree row corner radius"],
  ]),
  ...group(notesPanel, "Body text", [
    ["--color-bg-notes-panel", "#1e1e2e", "color", "Notes panel chrome background (toolbar, header, appearance panel)"],
    ["--color-bg-milkdown", "#19191f", "color", "Rich editor background"],
    ["--color-bg-raw", "#19191f", "color", "Raw editor background"],
    ["--color-notes-text", "#cdd6f4", "color", "Note text"],
    ["--font-editor-body", "inherit", "font-family", "Font of the note text"],
    ["--font-size-editor", "1rem", "font-size", "Size of the note text"],
    ["--font-weight-bold", "700", "font-weight", "Weight of bold text"],
  ]),
  ...group(notesPanel, "Collapsible sections", [
    ["--color-bg-gutter", "#131317", "color", "Fold gutter background"],
    ["--color-fold-arrow", "#a6adc8", "color", "Fold arrows"],
    ["--font-size-fold-arrow", "16px", "font-size", "Size of the fold arrows"],
  ]),
  ...group(notesPanel, "Heading 1", [
    ["--font-size-heading-1", "1.6rem", "font-size", "Heading 1 size"],
    ["--color-heading-1", "#cdd6f4", "color", "Heading 1 colour"],
    ["--font-weight-heading-1", "700", "font-weight", "Heading 1 weight"],
  ]),
  ...group(notesPanel, "Heading 2", [
    ["--font-size-heading-2", "1.35rem", "font-size", "Heading 2 size"],
    ["--color-heading-2", "#cdd6f4", "color", "Heading 2 colour"],
    ["--font-weight-heading-2", "700", "font-weight", "Heading 2 weight"],
  ]),
  ...group(notesPanel, "Heading 3", [
    ["--font-size-heading-3", "1.15rem", "font-size", "Heading 3 size"],
    ["--color-heading-3", "#cdd6f4", "color", "Heading 3 colour"],
    ["--font-weight-heading-3", "600", "font-weight", "Heading 3 weight"],
  ]),
  ...group(notesPanel, "Headings 4-6", [["--color-heading", "#cdd6f4", "color", "Colour of headings 4 to 6"]]),
  ...group(notesPanel, "Inline code", [
    [
      "--font-family-code",
      "ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, 'Liberation Mono', monospace",
      "font-family",
      "Font of code and of the raw editor",
    ],
    ["--color-code-bg", "#181825", "color", "Code background"],
    ["--color-code-text", "#fab387", "color", "Inline code text"],
  ]),
  ...group(notesPanel, "Toolbar & header", [
    ["--toolbar-icon-size", "16px", "text", "Size of the toolbar icons"],
    ["--font-size-header-title", "1.15rem", "font-size", "Size of the note header title"],
    ["--font-size-header-meta", "0.75rem", "font-size", "Size of the note header details"],
  ]),
];

/** Declared on the root beside the catalogue, not offered for editing: the pop-up host's stacking level. */
export const rootOnlyVariables: readonly { name: `--${string}`; value: string }[] = [{ name: "--z-popups", value: "1400" }];

/** Set by the page at run time, so no stylesheet declares them: the toolbar's scale on the root,
 *  a tree row's depth on the row, and a calendar entry's tag colour on the entry. */
export const runtimeVariables: readonly `--${string}`[] = ["--toolbar-scale", "--depth", "--tag-color"];

// Which parts of the editor toolbar fold into menus so that it fits: the parts fold one after the
// other, in the order given, until the content no longer overflows the bar.

/** The collapsible parts, in the order they fold. */
export const collapseOrder = ["labels", "formatting", "generic"] as const;
export type ToolbarPart = (typeof collapseOrder)[number];

export interface OverflowResult {
  collapsedGroups: Set<string>;
  /** Still too wide with every part folded: the bar then wraps into more rows. */
  stillOverflowing: boolean;
}

/** What the measurement reads and sets on the toolbar element. */
export type MeasuredBar = Pick<HTMLElement, "scrollWidth" | "clientWidth"> & { style: Pick<CSSStyleDeclaration, "flexWrap"> };

/**
 * Measures the bar on one line from nothing folded upwards; `show` renders a collapsed set and
 * resolves once the bar shows it.
 */
export async function toolbarOverflow(
  bar: MeasuredBar,
  parts: readonly string[],
  show: (collapsed: ReadonlySet<string>) => Promise<void>,
): Promise<OverflowResult> {
  const overflows = () => bar.scrollWidth > bar.clientWidth;
  bar.style.flexWrap = "nowrap";
  const collapsed = new Set<string>();
  await show(new Set(collapsed));
  for (const part of parts) {
    if (!overflows()) break;
    collapsed.add(part);
    await show(new Set(collapsed));
  }
  const stillOverflowing = overflows();
  bar.style.flexWrap = stillOverflowing ? "wrap" : "";
  return { collapsedGroups: collapsed, stillOverflowing };
}

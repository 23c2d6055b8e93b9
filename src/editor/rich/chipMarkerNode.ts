// A chip's marker in the Markdown tree: raw text, written as it stands. It is not HTML, and no
// marker opens a block at the start of a line, so a line break right before a chip stays a line
// break (the writer turns one before HTML into a space, lest the HTML read back as a block).
/** The Markdown tree's node type of a chip's marker. */
export const CHIP_MARKER = "chipMarker";

/** Writes the marker as it stands. Text before it is escaped as before HTML, as it always was. */
export const writeChipMarker = Object.assign((node: { value?: string }) => node.value ?? "", { peek: () => "<" });

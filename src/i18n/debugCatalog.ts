// The debug locale: every message is its own dotted key, so that a missing or wrong key shows on
// screen. Built from the English tree when the front end is built, never by hand.

export interface MessageTree {
  [key: string]: string | MessageTree;
}

/** The same tree with each message replaced by its path ("settings.language.label"). */
export function keyPathTree(tree: MessageTree, prefix = ""): MessageTree {
  const paths: MessageTree = {};
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix + key;
    paths[key] = typeof value === "string" ? path : keyPathTree(value, `${path}.`);
  }
  return paths;
}

/** The text of a locale module: each section exported by its name, the whole tree as default. */
export function localeModuleSource(tree: MessageTree): string {
  const sections = Object.keys(tree);
  const lines = sections.map((name) => `export const ${name} = ${JSON.stringify(tree[name])};`);
  lines.push(`export default { ${sections.join(", ")} };`);
  return lines.join("\n");
}

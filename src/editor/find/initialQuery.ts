// The text find opens with: the selection, trimmed, when it is short and on one line.
const longestQuery = 200;

export function initialFindQuery(selection: string | null): string {
  const text = selection?.trim() ?? "";
  return text.length <= longestQuery && !/[\r\n]/.test(text) ? text : "";
}

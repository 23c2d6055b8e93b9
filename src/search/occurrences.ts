// How many times each of many texts occurs before given places in one long text, in one pass over
// it: the texts are matched together (Aho–Corasick), so a note of thousands of task lines costs
// one walk over its text, not one per distinct task.

/** One question: the occurrences of `pattern` that lie wholly before `before`. */
export interface OccurrenceQuery {
  pattern: string;
  before: number;
}

/**
 * The patterns' trie: nodes are numbers, the root 0; edges are keyed by node and letter, each code
 * unit of the patterns numbered as a letter, so that keys stay small integers.
 */
interface Trie {
  letters: Map<number, number>;
  edges: Map<number, number>;
  fail: Int32Array;
  /** The pattern ending at a node, or -1. */
  ends: Int32Array;
  /** The nearest node down the fail chain (this one excluded) where a pattern ends, or -1. */
  endLink: Int32Array;
}

function buildTrie(patterns: readonly string[]): Trie {
  const letters = new Map<number, number>();
  for (const pattern of patterns) {
    for (let at = 0; at < pattern.length; at += 1) {
      const code = pattern.charCodeAt(at);
      if (!letters.has(code)) letters.set(code, letters.size);
    }
  }
  const edgeKey = (node: number, letter: number) => node * letters.size + letter;
  const edges = new Map<number, number>();
  const children: number[][] = [[]];
  const codes: number[] = [0];
  const endAt: number[] = [-1];
  patterns.forEach((pattern, index) => {
    let node = 0;
    for (let at = 0; at < pattern.length; at += 1) {
      const code = letters.get(pattern.charCodeAt(at))!;
      let child = edges.get(edgeKey(node, code));
      if (child === undefined) {
        child = codes.length;
        codes.push(code);
        endAt.push(-1);
        children.push([]);
        children[node]!.push(child);
        edges.set(edgeKey(node, code), child);
      }
      node = child;
    }
    endAt[node] = index;
  });
  const trie: Trie = { letters, edges, fail: new Int32Array(codes.length), ends: Int32Array.from(endAt), endLink: new Int32Array(codes.length).fill(-1) };
  // Breadth first, so that every node's fail target is linked before the node.
  const queue: number[] = [...children[0]!];
  for (let head = 0; head < queue.length; head += 1) {
    const node = queue[head]!;
    for (const child of children[node]!) {
      const code = codes[child]!;
      let fallback = trie.fail[node]!;
      while (fallback !== 0 && !edges.has(edgeKey(fallback, code))) fallback = trie.fail[fallback]!;
      const failed = edges.get(edgeKey(fallback, code)) ?? 0;
      trie.fail[child] = failed;
      trie.endLink[child] = trie.ends[failed]! >= 0 ? failed : trie.endLink[failed]!;
      queue.push(child);
    }
  }
  return trie;
}

/**
 * For each query, in its order, the number of non-overlapping occurrences of its pattern in
 * `text` that end before its place, taken from the start of the text as repeated `indexOf` calls
 * take them (each search going on after the occurrence found). Patterns are not empty.
 */
export function countOccurrencesBefore(text: string, queries: readonly OccurrenceQuery[]): number[] {
  const patterns: string[] = [];
  const patternOf = new Map<string, number>();
  const queryPatterns = queries.map((query) => {
    let index = patternOf.get(query.pattern);
    if (index === undefined) {
      index = patterns.length;
      patterns.push(query.pattern);
      patternOf.set(query.pattern, index);
    }
    return index;
  });
  const trie = buildTrie(patterns);
  const alphabet = trie.letters.size;
  const counts = new Array<number>(patterns.length).fill(0);
  // Where each pattern's next counted occurrence may start: the end of the one counted before.
  const free = new Array<number>(patterns.length).fill(0);
  const order = queries.map((_, at) => at).sort((a, b) => queries[a]!.before - queries[b]!.before);
  const answers = new Array<number>(queries.length).fill(0);
  let next = 0;
  let node = 0;
  const count = (pattern: number, end: number) => {
    const start = end - patterns[pattern]!.length + 1;
    if (start < free[pattern]!) return;
    counts[pattern]! += 1;
    free[pattern] = end + 1;
  };
  for (let at = 0; at <= text.length && next < order.length; at += 1) {
    // Every occurrence that ends before `at` has been counted by now.
    for (; next < order.length && queries[order[next]!]!.before <= at; next += 1) {
      answers[order[next]!] = counts[queryPatterns[order[next]!]!]!;
    }
    if (at === text.length) break;
    const letter = trie.letters.get(text.charCodeAt(at));
    if (letter === undefined) {
      node = 0;
      continue;
    }
    let step = trie.edges.get(node * alphabet + letter);
    while (step === undefined && node !== 0) {
      node = trie.fail[node]!;
      step = trie.edges.get(node * alphabet + letter);
    }
    node = step ?? 0;
    if (trie.ends[node]! >= 0) count(trie.ends[node]!, at);
    for (let link = trie.endLink[node]!; link >= 0; link = trie.endLink[link]!) count(trie.ends[link]!, at);
  }
  for (; next < order.length; next += 1) answers[order[next]!] = counts[queryPatterns[order[next]!]!]!;
  return answers;
}

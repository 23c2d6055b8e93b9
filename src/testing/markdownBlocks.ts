// Blocks of Markdown that the rich view's writer joins in its own ways, or whose reading depends
// on their neighbours or their place in the note: the cases of the tests that read or write a
// note block by block.
export const awkwardBlocks = [
  "plain text",
  "- a\n- b",
  "* c\n\n  * nested",
  "1. one\n2. two",
  "3) three",
  "- [ ] task\n- [x] done",
  "***",
  "- - -",
  "# Heading",
  "```js\ncode\n\n\nmore\n```",
  "    indented code",
  "> quote\n>\n> - in quote",
  "| a | b |\n|---|---|\n| 1 | 2 |",
  "$$\nx^2\n$$",
  "<div>\nhtml\n</div>",
  "<br>",
  "[ref]: /target",
  "a [ref] b[^1]",
  "[^1]: a note",
  "&#x20;   four spaces",
  "#tag[x] and #tag[y]",
  "line  \nbreak",
];

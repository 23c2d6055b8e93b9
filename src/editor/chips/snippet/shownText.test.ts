import { describe, expect, it } from "vitest";
import { shownText } from "./shownText";

function block(html: string, fill?: (root: HTMLElement) => void): HTMLElement {
  const root = document.createElement("div");
  root.innerHTML = html;
  fill?.(root);
  document.body.append(root);
  return root;
}

describe("the text a block shows", () => {
  it.each([
    ["a paragraph's text, its line breaks at the end dropped", "<p>Dear Ann,<br><br></p>", undefined, "Dear Ann,"],
    ["a chip by its label, without its remove glyph", '<p>Buy <span class="tsl-tag-chip"><span>shop</span><span aria-hidden="true">×</span></span> now</p>', undefined, "Buy shop now"],
    ["a number chip by its input's value", "<p>Pay <span><input></span> today</p>", (root: HTMLElement) => (root.querySelector("input")!.value = "12.5"), "Pay 12.5 today"],
    ["no buttons of an image's bar, nor what is not drawn", '<div><img alt=""><div><button>⇤</button><button>↔</button><button>✎</button></div><input style="display:none"><span hidden>x</span></div>', undefined, ""],
    ["each list item on a line of its own", "<ul><li><p>one</p></li><li><p>two</p></li></ul>", undefined, "one\ntwo"],
    ["a hard break as a line break", "<p>a<br>b</p>", undefined, "a\nb"],
  ])("%s", (_case, html, fill, expected) => {
    expect(shownText(block(html, fill))).toBe(expected);
  });
});

import { describe, expect, it } from "vitest";
import { useHeadlessEditors } from "../../../testing/headlessEditors";

const editorOver = useHeadlessEditors();

describe("links without text", () => {
  it("show their address as their text and keep a link's own text", async () => {
    const editor = await editorOver("see [](https://example.org/a) and [b](https://example.org/b)");
    const links = [...editor.view.dom.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href")]);
    expect(links).toStrictEqual([
      ["https://example.org/a", "https://example.org/a"],
      ["b", "https://example.org/b"],
    ]);
  });
});

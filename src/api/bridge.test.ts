import { describe, expect, it } from "vitest";
import { installFakeBridge } from "../testing/fakeBridge";
import { invoke } from "./bridge";

describe("invoke", () => {
  // A text cut inside an emoji holds half a surrogate pair; the backend reads only well-formed
  // text and would refuse the whole call, so the note could never be saved.
  it("sends every lone surrogate as U+FFFD, in strings at any depth", async () => {
    const calls = installFakeBridge();
    const emoji = "😀";
    await invoke("update_note", {
      title: `a${emoji[0]}`,
      content: `${emoji[1]}b${emoji}c${emoji[0]}${emoji[0]}${emoji[1]}`,
      list: [`x${emoji[1]}`, 3, null],
      nested: { deeper: { text: emoji[0] } },
      flag: true,
    });
    expect(calls[0].args).toEqual({
      title: "a\uFFFD",
      content: `\uFFFDb${emoji}c\uFFFD${emoji}`,
      list: ["x\uFFFD", 3, null],
      nested: { deeper: { text: "\uFFFD" } },
      flag: true,
    });
  });
});

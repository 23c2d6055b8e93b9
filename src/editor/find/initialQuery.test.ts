import { describe, expect, it } from "vitest";
import { initialFindQuery } from "./initialQuery";

describe("the query find opens with", () => {
  it.each([
    [null, ""],
    ["  word  ", "word"],
    ["x".repeat(200), "x".repeat(200)],
    ["x".repeat(201), ""],
    ["one\n\ntwo", ""],
    ["one\rtwo", ""],
  ])("from the selection %j is %j", (selection, query) => {
    expect(initialFindQuery(selection)).toBe(query);
  });
});

// The search state lets go of what it prepared over the vault once its trail is emptied.
import { describe, expect, it } from "vitest";
import { nextTick, shallowRef } from "vue";
import { note } from "../testing/notes";
import { createSearchState } from "./searchState";

describe("the search's prepared notes", () => {
  it("are held while a step is on and let go when the trail is emptied, then prepared again", async () => {
    const notes = shallowRef([note("One", null, 0, { content: "alpha" }), note("Two", null, 1, { content: "beta" })]);
    const search = createSearchState(() => notes.value);
    search.setSteps([{ kind: "term", scope: "full", term: "alpha" }]);
    expect([...(search.result.value?.matchedIds ?? [])]).toStrictEqual([notes.value[0]!.id]);
    expect(search.preparedNotes()).toBe(2);
    search.setSteps([]);
    await nextTick();
    expect(search.result.value).toBeNull();
    expect(search.preparedNotes()).toBe(0);
    search.addStep({ kind: "term", scope: "full", term: "beta" });
    expect([...(search.result.value?.matchedIds ?? [])]).toStrictEqual([notes.value[1]!.id]);
    expect(search.preparedNotes()).toBe(2);
  });
});

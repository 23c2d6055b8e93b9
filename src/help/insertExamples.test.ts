import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { messages } from "../i18n/messages";
import { installFakeBackend, type FakeBackend } from "../testing/fakeBackend";
import { workspaceHarness } from "../testing/workspaceHarness";
import { helpExampleCode, helpTopicsFor } from "./helpTopics";
import { createExampleInserter } from "./insertExamples";

let backend: FakeBackend;

async function started() {
  const app = workspaceHarness();
  await app.flows.startUp();
  return { app, inserter: createExampleInserter(app.workspace) };
}

beforeEach(() => {
  localStorage.clear();
  backend = installFakeBackend();
});
afterEach(() => {
  messages.global.locale.value = "en";
});

describe("inserting the examples", () => {
  it("creates one root note with a child per example, in the current language, and selects the root", async () => {
    messages.global.setLocaleMessage("ru", (await import("../i18n/locales/ru.json")).default);
    for (const [locale, rootTitle] of [["en", "Examples"], ["ru", "Примеры"]] as const) {
      backend = installFakeBackend();
      messages.global.locale.value = locale;
      const { app, inserter } = await started();
      await inserter.insertExamples();

      const topics = helpTopicsFor(locale).filter((topic) => helpExampleCode(topic) !== null);
      const [root, ...rest] = backend.notes().filter((note) => note.parent_id === null);
      expect([root!.title, rest.length], locale).toStrictEqual([rootTitle, 0]);
      const children = backend.notes().filter((note) => note.parent_id === root!.id);
      expect(children.map((note) => [note.title, note.content]), locale).toStrictEqual(
        topics.map((topic) => [topic.heading, helpExampleCode(topic)]),
      );
      expect(children).toHaveLength(14);
      expect(app.workspace.openNote.value?.id, locale).toBe(root!.id);
      expect(app.workspace.notes.value, locale).toHaveLength(15);
      expect(inserter.inserting.value).toBe(false);
    }
  });

  it("runs once while a run is busy", async () => {
    const { inserter } = await started();
    const first = inserter.insertExamples();
    expect(inserter.inserting.value).toBe(true);
    await inserter.insertExamples();
    await first;
    expect(backend.calls.filter((call) => call.name === "create_note")).toHaveLength(15);
  });

  it("ends the run at a failure, clears the busy state and passes the error on", async () => {
    const { inserter } = await started();
    backend.failNext.set("update_note", "disk full");
    await expect(inserter.insertExamples()).rejects.toThrow("disk full");
    expect(inserter.inserting.value).toBe(false);
    // The first child was created; its text failed, and nothing after it ran.
    expect(backend.names()).toStrictEqual(["Examples", "#ref (create an entry)"]);
  });
});

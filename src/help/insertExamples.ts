// The manual's syntax examples as notes of the vault: a root note "Examples" with one child per
// example, titled by its topic. One run at a time; a failure ends the run and reaches the page's
// error report like any other.
import { ref } from "vue";
import { backendApi } from "../api/backendApi";
import { t } from "../i18n/messages";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import { helpExampleCode, helpTopicsFor } from "./helpTopics";

export function createExampleInserter(workspace: Pick<NoteWorkspace, "reloadNotes" | "selectNote">) {
  const inserting = ref(false);

  async function insertExamples(): Promise<void> {
    if (inserting.value) return;
    const examples = helpTopicsFor().flatMap((topic) => {
      const code = helpExampleCode(topic);
      return code === null ? [] : [{ title: topic.heading, code }];
    });
    if (examples.length === 0) return;
    inserting.value = true;
    try {
      const rootId = await backendApi.createNote(t("app.examplesNoteTitle"), null);
      for (const example of examples) {
        const id = await backendApi.createNote(example.title, rootId);
        await backendApi.updateNote(id, example.title, example.code);
      }
      await workspace.reloadNotes();
      await workspace.selectNote(rootId);
    } finally {
      inserting.value = false;
    }
  }

  return { inserting, insertExamples };
}

export type ExampleInserter = ReturnType<typeof createExampleInserter>;

// What the help panel is given: the root hands its notes over when it starts, and the panel's
// "Insert examples" runs here.
import { shallowRef } from "vue";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import { createExampleInserter, type ExampleInserter } from "./insertExamples";

const connected = shallowRef<ExampleInserter | null>(null);

export function connectHelpPanel(workspace: NoteWorkspace): void {
  connected.value = createExampleInserter(workspace);
}

export function helpPanelBinding() {
  const inserter = connected.value;
  if (!inserter) return {};
  return {
    props: { insertingExamples: inserter.inserting.value },
    on: { "insert-examples": inserter.insertExamples },
  };
}

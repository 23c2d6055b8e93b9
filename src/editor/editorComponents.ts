// The text editors a note editor shows, each loaded on demand so that no editor code is in the
// page's first module; once start-up has shown the window, their code is fetched ahead of the
// first note opened.
import { defineAsyncComponent } from "vue";

const loadRawEditor = () => import("./RawEditor.vue");
const loadMilkdownEditor = () => import("./rich/MilkdownEditor.vue");

export const RawEditor = defineAsyncComponent(loadRawEditor);
export const MilkdownEditor = defineAsyncComponent(loadMilkdownEditor);

/** Fetches the editors' code in the background; a failure shows when a note is opened. */
export function preloadEditors(): void {
  loadRawEditor().catch(() => {});
  loadMilkdownEditor().catch(() => {});
}

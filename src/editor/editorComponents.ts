// The text editors a note editor shows, each loaded on demand so that no editor code is in the
// page's first module.
import { defineAsyncComponent } from "vue";

export const RawEditor = defineAsyncComponent(() => import("./RawEditor.vue"));
export const MilkdownEditor = defineAsyncComponent(() => import("./rich/MilkdownEditor.vue"));

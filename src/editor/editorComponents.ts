// The text editors a note editor shows, each loaded on demand when a note first opens in it, so
// that no editor code is in the page's first module; the page shell preloads only the code
// editor's language core, which both share.
import { defineAsyncComponent } from "vue";

export const RawEditor = defineAsyncComponent(() => import("./RawEditor.vue"));
export const MilkdownEditor = defineAsyncComponent(() => import("./rich/MilkdownEditor.vue"));

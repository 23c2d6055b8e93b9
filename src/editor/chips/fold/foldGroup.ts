// Folds as the rich editor mounts them: the `foldState` plug-in over the note's stored folds, and
// the folding switch it offers the note editor.
import { ref } from "vue";
import { $prose } from "@milkdown/kit/utils";
import { defineGroup } from "../noteSyntaxGroup";
import { foldPlugin, setFoldsEnabled } from "./foldPlugin";
import "./folds.css";

export const foldGroup = defineGroup("folds", (host) => {
  const stored = host.viewState;
  const enabled = ref(stored.foldsEnabled);
  const plugin = foldPlugin(
    stored.foldsEnabled,
    Object.keys(stored.folds).filter((key) => stored.folds[key] === true),
    {
      onToggle: (key, collapsed) => host.onFoldToggle(key, collapsed),
      onEnabledChange: (next) => {
        enabled.value = next;
        host.onFoldsEnabledChange(next);
      },
    },
  );
  return {
    plugins: [$prose(() => plugin)],
    switches: { folds: { enabled, set: (next: boolean) => host.withView((view) => setFoldsEnabled(view, next)) } },
  };
});

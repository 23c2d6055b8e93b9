// What the tag and template managers are given; the root hands its state over when it starts.
import { shallowRef } from "vue";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import type { TagFlows } from "./tagFlows";

const connected = shallowRef<{ workspace: NoteWorkspace; flows: TagFlows } | null>(null);

export function connectTagPanels(root: { workspace: NoteWorkspace; flows: TagFlows }): void {
  connected.value = root;
}

export function tagManagerBinding() {
  const root = connected.value;
  if (!root) return {};
  const { flows } = root;
  return {
    props: { tags: root.workspace.tags.value },
    on: { "create-tag": flows.createTag, "update-tag": flows.updateTag, "delete-tag": flows.deleteTag },
  };
}

export function templateManagerBinding() {
  const root = connected.value;
  if (!root) return {};
  const { flows } = root;
  return {
    props: { templates: root.workspace.templates.value },
    on: { "create-template": flows.createTemplate, "update-template": flows.updateTemplate, "delete-template": flows.deleteTemplate },
  };
}

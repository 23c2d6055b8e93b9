// The tag and template managers' commands: each change reloads its list. A failure is not caught
// here, so it reaches the error toast and the list keeps its previous content.
import { backendApi } from "../api/backendApi";
import type { NoteWorkspace } from "../notes/noteWorkspace";

export function createTagFlows(workspace: NoteWorkspace) {
  const reloadTags = async () => (workspace.tags.value = await backendApi.getTags());
  const reloadTemplates = async () => (workspace.templates.value = await backendApi.getTemplates());
  return {
    async createTag(name: string, color: string) {
      await backendApi.createTag(name, color);
      await reloadTags();
    },
    async updateTag(id: string, name: string, color: string) {
      await backendApi.updateTag(id, name, color);
      await reloadTags();
    },
    async deleteTag(id: string) {
      await backendApi.deleteTag(id);
      await reloadTags();
    },
    async createTemplate(name: string, fields: string[]) {
      await backendApi.createTemplate(name, fields);
      await reloadTemplates();
    },
    async updateTemplate(id: string, name: string, fields: string[]) {
      await backendApi.updateTemplate(id, name, fields);
      await reloadTemplates();
    },
    async deleteTemplate(id: string) {
      await backendApi.deleteTemplate(id);
      await reloadTemplates();
    },
  };
}

export type TagFlows = ReturnType<typeof createTagFlows>;

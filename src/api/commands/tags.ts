// Tags and templates.
import { invoke } from "../bridge";

export interface Tag {
  id: string;
  name: string;
  color: string;
  created_at: string;
}

export interface Template {
  id: string;
  name: string;
  fields: string[];
  created_at: string;
}

/** New tags take this colour unless the caller gives one; a tag of it counts as uncoloured. */
export const DEFAULT_TAG_COLOR = "#cdd6f4";

export const tagCommands = {
  getTags: () => invoke<Tag[]>("get_tags"),
  createTag: (name: string, color: string = DEFAULT_TAG_COLOR) => invoke<string>("create_tag", { name, color }),
  async updateTag(id: string, name: string, color: string): Promise<void> {
    await invoke("update_tag", { id, name, color });
  },
  async deleteTag(id: string): Promise<void> {
    await invoke("delete_tag", { id });
  },
  getTemplates: () => invoke<Template[]>("get_templates"),
  createTemplate: (name: string, fields: string[]) => invoke<string>("create_template", { name, fields }),
  async updateTemplate(id: string, name: string, fields: string[]): Promise<void> {
    await invoke("update_template", { id, name, fields });
  },
  async deleteTemplate(id: string): Promise<void> {
    await invoke("delete_template", { id });
  },
};

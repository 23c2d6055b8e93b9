// The user manual built into the application: one Markdown document per language, read into
// categories and topics, and merged so that another language keeps the English order and the
// English examples.
import remarkParse from "remark-parse";
import { unified } from "unified";
import { messages } from "../i18n/messages";
import type { MdNode } from "../syntax/mdast";
import english from "./documents/en";
import russian from "./documents/ru";

/** The blocks of one section of a topic. */
export interface HelpSection {
  blocks: MdNode[];
}

export interface HelpTopic {
  /** Empty when the topic's heading is not followed by its id comment. */
  id: string;
  category: string;
  heading: string;
  whatIs?: HelpSection;
  howToUse?: HelpSection;
  example?: HelpSection;
  inShort?: HelpSection;
}

export interface HelpCategory {
  name: string;
  topics: HelpTopic[];
}

type SectionKind = "whatIs" | "howToUse" | "example" | "inShort";

const documents: Record<string, string> = { en: english, ru: russian };
const idComment = /^<!--\s*id:\s*([\w-]+)\s*-->$/;
const parser = unified().use(remarkParse);

/** A heading's own words: its direct text and code children, without their formatting. */
function headingText(node: MdNode): string {
  return (node.children ?? [])
    .filter((child) => child.type === "text" || child.type === "inlineCode")
    .map((child) => child.value ?? "")
    .join("");
}

function sectionKind(text: string): SectionKind | null {
  const key = text.trim().toLowerCase().replace(/:+$/, "");
  if (key.startsWith("what is")) return "whatIs";
  if (key.startsWith("how to use it")) return "howToUse";
  if (key.startsWith("example")) return "example";
  if (key.startsWith("in short")) return "inShort";
  return null;
}

export function parseHelpDocument(markdown: string): HelpTopic[] {
  const blocks = (parser.parse(markdown) as MdNode).children ?? [];
  const topics: HelpTopic[] = [];
  let category = "";
  let topic: HelpTopic | null = null;
  let section: HelpSection | null = null;
  blocks.forEach((block, index) => {
    if (block.type === "heading" && block.depth !== undefined && block.depth <= 3) {
      section = null;
      if (block.depth === 1) {
        category = headingText(block);
        topic = null;
      } else if (block.depth === 2) {
        const next = blocks[index + 1];
        const id = next?.type === "html" ? idComment.exec((next.value ?? "").trim())?.[1] : undefined;
        topic = { id: id ?? "", category, heading: headingText(block) };
        topics.push(topic);
      } else if (topic) {
        const kind = sectionKind(headingText(block));
        if (kind) topic[kind] = section = { blocks: [] };
      }
      return;
    }
    section?.blocks.push(block);
  });
  return topics;
}

const parsed = new Map<string, HelpTopic[]>();
const merged = new Map<string, HelpTopic[]>();

function documentTopics(language: string): HelpTopic[] {
  let topics = parsed.get(language);
  if (!topics) {
    topics = parseHelpDocument(documents[language]!);
    parsed.set(language, topics);
  }
  return topics;
}

/**
 * The English topics in their order, each replaced by the translated topic of the same id with
 * the English example put in; untranslated topics stay English, topics only translated are left out.
 */
export function mergeHelpTopics(english: readonly HelpTopic[], translated: readonly HelpTopic[]): HelpTopic[] {
  const own = new Map(translated.filter((topic) => topic.id !== "").map((topic) => [topic.id, topic]));
  return english.map((topic) => {
    const match = topic.id === "" ? undefined : own.get(topic.id);
    return match ? { ...match, example: topic.example } : topic;
  });
}

const activeLocale = () => messages.global.locale.value;

/** The merged topics of a locale; a locale without a manual of its own gets the English one. */
export function helpTopicsFor(locale: string = activeLocale()): HelpTopic[] {
  const language = Object.hasOwn(documents, locale) ? locale : "en";
  let topics = merged.get(language);
  if (!topics) {
    topics = language === "en" ? documentTopics("en") : mergeHelpTopics(documentTopics("en"), documentTopics(language));
    merged.set(language, topics);
  }
  return topics;
}

export function helpCategoriesFor(locale: string = activeLocale()): HelpCategory[] {
  const categories = new Map<string, HelpCategory>();
  for (const topic of helpTopicsFor(locale)) {
    let category = categories.get(topic.category);
    if (!category) categories.set(topic.category, (category = { name: topic.category, topics: [] }));
    category.topics.push(topic);
  }
  return [...categories.values()];
}

function textValues(node: MdNode): string[] {
  return [...(typeof node.value === "string" ? [node.value] : []), ...(node.children ?? []).flatMap(textValues)];
}

export function helpSectionText(section: HelpSection | undefined): string {
  if (!section) return "";
  return section.blocks.flatMap(textValues).join(" ").replace(/\s+/g, " ").trim();
}

/** The example's note text, when the example is exactly one code block. */
export function helpExampleCode(topic: HelpTopic): string | null {
  const blocks = topic.example?.blocks ?? [];
  return blocks.length === 1 && blocks[0]!.type === "code" ? (blocks[0]!.value ?? "") : null;
}

/** The topic's "In short" text, the tooltip of the insert menu's items; null when there is none. */
export function helpInShort(id: string, locale: string = activeLocale()): string | null {
  const topic = helpTopicsFor(locale).find((candidate) => candidate.id === id);
  const text = helpSectionText(topic?.inShort);
  return text === "" ? null : text;
}

// What the help panel shows of the manual: the topics a title query keeps, and which categories
// and topics are open. Without a query each stays as the user left it; while a query is active
// everything shown is open and the user's toggles are not remembered.
import { computed, reactive, type Ref } from "vue";
import type { HelpCategory, HelpTopic } from "./helpTopics";

/** A topic without an id is remembered by its title. */
const topicKey = (topic: HelpTopic) => topic.id || topic.heading;

export function useHelpView(categories: Ref<HelpCategory[]>, query: Ref<string>) {
  const opened = reactive({ categories: new Set<string>(), topics: new Set<string>() });
  const wanted = computed(() => query.value.trim().toLowerCase());

  const shown = computed<HelpCategory[]>(() => {
    if (wanted.value === "") return categories.value;
    return categories.value
      .map((category) => ({
        ...category,
        topics: category.topics.filter((topic) => topic.heading.toLowerCase().includes(wanted.value)),
      }))
      .filter((category) => category.topics.length > 0);
  });

  function flip(set: Set<string>, key: string): void {
    if (wanted.value !== "") return;
    if (set.has(key)) set.delete(key);
    else set.add(key);
  }

  return {
    shown,
    categoryOpen: (category: HelpCategory) => wanted.value !== "" || opened.categories.has(category.name),
    topicOpen: (topic: HelpTopic) => wanted.value !== "" || opened.topics.has(topicKey(topic)),
    toggleCategory: (category: HelpCategory) => flip(opened.categories, category.name),
    toggleTopic: (topic: HelpTopic) => flip(opened.topics, topicKey(topic)),
  };
}

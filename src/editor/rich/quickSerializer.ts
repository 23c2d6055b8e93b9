// The Markdown writer with the node and mark types it tries kept in one list, made once: the
// framework's writer gathers that list anew for every node and mark it writes, which is most of
// the time a big note takes to write. Types are tried in the same order, so every node is
// written by the same type as before.
import { SerializerReady, editorStateTimerCtx, remarkCtx, schemaCtx, serializerCtx } from "@milkdown/kit/core";
import { serializerMatchError } from "@milkdown/kit/exception";
import type { Mark, MarkType, Node as ProseNode, NodeType, Schema } from "@milkdown/kit/prose/model";
import { SerializerState } from "@milkdown/kit/transformer";
import { pluginStep } from "./pluginStep";

type Target = ProseNode | Mark;

class QuickSerializerState extends SerializerState {
  constructor(schema: Schema) {
    super(schema);
    const types: (NodeType | MarkType)[] = Object.values({ ...schema.nodes, ...schema.marks });
    const typeOf = (target: Target) => {
      const type = types.find((candidate) => candidate.spec.toMarkdown.match(target as ProseNode & Mark));
      if (!type) throw serializerMatchError(target.type);
      return type;
    };
    // The writer looks for a target's type among the schema's own nodes and marks: it finds
    // this one type first, which hands the target to the type the list gives.
    const any = {
      spec: {
        toMarkdown: {
          match: () => true,
          runner: (state: SerializerState, target: Target, node?: ProseNode) =>
            (typeOf(target).spec.toMarkdown.runner as (state: SerializerState, target: Target, node?: ProseNode) => unknown)(state, target, node),
        },
      },
    };
    const nodes = Object.create(schema.nodes) as Schema["nodes"];
    const marks = Object.assign(Object.create(schema.marks) as Schema["marks"], { tslAnyType: any });
    Object.assign(this, { schema: Object.assign(Object.create(schema) as Schema, { nodes, marks }) });
  }
}

/** Puts the quicker writer in place before the editor writes the note. */
export const quickSerializer = pluginStep("QuickSerializerReady", editorStateTimerCtx, SerializerReady, (ctx) => {
  const state = new QuickSerializerState(ctx.get(schemaCtx));
  const remark = ctx.get(remarkCtx);
  ctx.set(serializerCtx, (content: ProseNode) => {
    state.run(content);
    return state.toString(remark);
  });
});

// Where a keystroke's script time goes in an editor of the page, for rich_bench.py's profile: every
// plug-in's state field, appended transaction, decorations, handlers and view update, the node
// views' updates, the editor's own dispatch, view update and reading of the typed text, timers and
// frame callbacks, and the Vue components' updates. The engine has no developer tools here, so
// each is wrapped in performance.now() and summed into window.__tslProfile ({name: [ms, calls]}).
// arguments[0]: "rich" (the rich editor the page shows) or "floor" (the bare editor handed in).
const [which] = arguments;
const totals = (window.__tslProfile = {});
const now = () => performance.now();
const add = (name, ms) => {
  const entry = totals[name] || (totals[name] = [0, 0]);
  entry[0] += ms;
  entry[1] += 1;
};
const timed = (name, fn) =>
  function (...args) {
    const start = now();
    try {
      return fn.apply(this, args);
    } finally {
      add(name, now() - start);
    }
  };
const wrap = (owner, method, name) => {
  const fn = owner[method];
  if (typeof fn !== "function" || fn.__tslTimed) return;
  owner[method] = timed(name, fn);
  owner[method].__tslTimed = true;
};

// The Vue component instances under the page's root, reached through their rendered trees.
function components() {
  const found = new Set();
  const visitNode = (vnode) => {
    if (!vnode || typeof vnode !== "object") return;
    if (vnode.component) visit(vnode.component);
    if (Array.isArray(vnode.children)) vnode.children.forEach(visitNode);
    // A compiled block keeps its changing children apart from its static ones.
    if (vnode.dynamicChildren) vnode.dynamicChildren.forEach(visitNode);
    if (vnode.suspense?.activeBranch) visitNode(vnode.suspense.activeBranch);
  };
  const visit = (instance) => {
    if (!instance?.type || found.has(instance)) return;
    found.add(instance);
    visitNode(instance.subTree);
  };
  visit(document.querySelector("#app")._vnode.component);
  return [...found];
}

const view =
  which === "floor"
    ? window.__tslBenchFloor.view
    : components()
        .find((instance) => instance.type.__name === "MilkdownEditor")
        .exposed.editorView();

const pluginName = (plugin, index) => plugin.key || `plugin ${index}`;
const { state } = view;
// State fields are bound when the state is configured, so they are wrapped where the state keeps them.
for (const field of state.config.fields) wrap(field, "apply", `state ${field.name}`);
state.plugins.forEach((plugin, index) => {
  const name = pluginName(plugin, index);
  for (const prop of ["decorations", "handleTextInput", "handleKeyDown", "handleKeyPress"]) wrap(plugin.props, prop, `${prop} ${name}`);
  for (const event of Object.keys(plugin.props.handleDOMEvents || {})) wrap(plugin.props.handleDOMEvents, event, `on ${event} ${name}`);
  wrap(plugin.spec, "appendTransaction", `append ${name}`);
  wrap(plugin.spec, "filterTransaction", `filter ${name}`);
});
const withViews = state.plugins.filter((plugin) => plugin.spec.view);
view.pluginViews.forEach((pluginView, index) => wrap(pluginView, "update", `view update ${pluginName(withViews[index], index)}`));

// Node views already drawn, and those drawn from now on.
const wrapNodeView = (nodeView, type) => nodeView && wrap(nodeView, "update", `node view update ${type}`);
const visitDesc = (desc) => {
  if (desc.spec && desc.node && desc.spec !== desc.node) wrapNodeView(desc.spec, desc.node.type.name);
  (desc.children || []).forEach(visitDesc);
};
visitDesc(view.docView);
for (const [type, make] of Object.entries(view.nodeViews || {})) {
  view.nodeViews[type] = function (...args) {
    const start = now();
    const made = make.apply(this, args);
    add(`node view made ${type}`, now() - start);
    wrapNodeView(made, type);
    return made;
  };
}

const dispatch = view.dispatch;
view.dispatch = timed("editor dispatch (all of the below)", dispatch);
wrap(view, "updateState", "editor view update (node views and decorations drawn)");
wrap(Object.getPrototypeOf(state), "applyTransaction", "editor state update (plug-in states, appended transactions)");
wrap(view.domObserver, "flush", "editor reading the typed text (dispatch included)");

const frame = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (callback) => frame(timed("frame callbacks", callback));
const later = window.setTimeout.bind(window);
window.setTimeout = (callback, ms, ...args) =>
  later(typeof callback === "function" ? timed(`timer ${ms || 0} ms`, () => callback(...args)) : callback, ms);

// A component's update runs its render and patch; a child's update inside it is counted in both.
for (const instance of components()) {
  const name = `Vue update ${instance.type.__name || instance.type.name || "anonymous"}`;
  if (instance.effect) wrap(instance.effect, "run", name);
  wrap(instance, "update", name);
}
return true;

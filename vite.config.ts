import vue from "@vitejs/plugin-vue";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import { keyPathTree, localeModuleSource } from "./src/i18n/debugCatalog.ts";
import en from "./src/i18n/locales/en.json" with { type: "json" };
import { rootOnlyVariables, themeCatalogue } from "./src/theme/catalogue.ts";
import { rootBlockCss } from "./src/theme/rootBlock.ts";

const debugLocaleId = "virtual:tsl-debug-locale";

// The debug locale is the English key tree with every message replaced by its key, made at build
// time so that it can never drift from English.
function debugLocale(): Plugin {
  const resolved = "\0eo";
  return {
    name: "tsl-debug-locale",
    resolveId: (source) => (source === debugLocaleId ? resolved : undefined),
    load: (id) => (id === resolved ? localeModuleSource(keyPathTree(en)) : undefined),
  };
}

// The theme's root block is written from the catalogue, so the two cannot differ.
function themeRoot(): Plugin {
  const id = "virtual:tsl-theme-root.css";
  const resolved = "\0tsl-theme-root.css";
  return {
    name: "tsl-theme-root",
    resolveId: (source) => (source === id ? resolved : undefined),
    load: (loaded) => (loaded === resolved ? rootBlockCss(themeCatalogue, rootOnlyVariables) : undefined),
  };
}

// The code editor's language core (state, view, language and the parser it runs), shared by the raw
// editor and the rich editor's code blocks: one chunk of its own that the page shell preloads. The
// language packages and legacy modes stay chunks that load on first use.
const languageCore = "language-core";
const languageCoreModules = /node_modules[\\/]@(codemirror[\\/](state|view|language)|lezer[\\/](common|highlight|lr))[\\/]/;

function preloadLanguageCore(): Plugin {
  return {
    name: "tsl-preload-language-core",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html, context) {
        const chunk = Object.values(context.bundle ?? {}).find((entry) => entry.type === "chunk" && entry.name === languageCore);
        if (!chunk) throw new Error("the build made no language-core chunk to preload");
        // The main module's own imports load with it; a hint for them would preload nothing more.
        return {
          html: html.replace(/\s*<link rel="modulepreload"[^>]*>/g, ""),
          tags: [{ tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: `/${chunk.fileName}` }, injectTo: "head" }],
        };
      },
    },
  };
}

export default defineConfig({
  base: "/",
  plugins: [vue(), debugLocale(), themeRoot(), preloadLanguageCore()],
  define: {
    __INTLIFY_PROD_DEVTOOLS__: false,
    __INTLIFY_DROP_MESSAGE_COMPILER__: false,
  },
  // The window loads from this address during development; another port would not be admitted.
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // Every asset stays a file of its own: the backend embeds dist/ as its asset table.
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: { codeSplitting: { groups: [{ name: languageCore, test: languageCoreModules }] } },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.ts"],
    setupFiles: ["src/testing/propertySeed.ts"],
    // A test's first import of a module transforms it and everything it pulls in, and a property
    // test runs its thousands of cases: each takes many times longer on a busy machine than on an
    // idle one. The limit is there to end a test that hangs, not to time one that is slow.
    testTimeout: 180_000,
    hookTimeout: 180_000,
  },
});

// Code highlighting for the app's JavaScript worker (bundled into one IIFE at build
// time): highlight.js with all its grammars. `arvore` answers the token tree of a code
// text as JSON, each node either a text or {c: class names, f: children}; it throws for
// a language the library does not know.
//
// Compiling and building every grammar took about half a second and a dozen megabytes of the
// engine's heap at the first code of a run. So each grammar is compiled and built when a text
// first asks for it, after the grammars it hands parts of its text to or asks about (the
// index, made from the package by gerar_indice_do_realce.cjs), and a text colours as it would
// with every grammar built. The grammars' sources stay outside the bundle, in the resource the
// index points into; the worker's `LumoraRecursos.trecho` reads the one asked for.
import './guarda_congelar.js';
import hljs from 'highlight.js/lib/core.js';
import { gramaticas, porNome } from 'lumora-indice-do-realce';

const registradas = new Set();
const FONTES = 'gramaticas_do_realce.txt';

// The grammars a grammar depends on come first: a definition may ask whether one is there.
function registrar(g) {
  if (registradas.has(g[0])) return;
  registradas.add(g[0]);
  for (const outra of g[2]) {
    if (outra < 0) gramaticas.forEach(registrar);
    else registrar(gramaticas[outra]);
  }
  const fonte = LumoraRecursos.trecho(FONTES, g[3], g[4]);
  if (!fonte) throw new Error('sem a fonte da gramática ' + g[0]);
  const modulo = { exports: {} };
  new Function('module', 'exports', fonte)(modulo, modulo.exports);
  hljs.registerLanguage(g[0], modulo.exports);
}

// By name or alias, in any case, as the library resolves them (the index says how); what the
// literal inherits (toString) is no grammar.
function gramatica(linguagem) {
  const i = porNome[String(linguagem).toLowerCase()];
  return typeof i === 'number' ? gramaticas[i] : undefined;
}

function simplificar(no) {
  if (typeof no === 'string') return no;
  // A sub-language node (HTML inside PHP) only groups its children.
  const classe = no.sublanguage ? '' : no.kind || '';
  const filhos = (no.children || []).map(simplificar);
  return classe ? { c: classe, f: filhos } : { f: filhos };
}

export function arvore(codigo, linguagem) {
  const g = gramatica(linguagem);
  if (!g) throw new Error('linguagem desconhecida: ' + String(linguagem));
  registrar(g);
  const r = hljs.highlight(String(codigo), { language: g[0], ignoreIllegals: true });
  return JSON.stringify(simplificar(r.emitter.rootNode).f);
}

export function linguagens() {
  return JSON.stringify(gramaticas.map((g) => g[0]));
}

// The grammars built so far, by name.
export function construidas() {
  return JSON.stringify([...registradas].sort());
}

// Builds every grammar (in the package's order, on an engine that built none yet) and answers
// the names the index resolves otherwise than the library does: empty when it matches.
export function conferirIndice() {
  gramaticas.forEach(registrar);
  const erros = [];
  const nomes = new Set();
  for (const g of gramaticas) g[1].forEach((n) => nomes.add(n));
  for (const n of hljs.listLanguages())
    for (const a of [n, ...(hljs.getLanguage(n).aliases || [])]) nomes.add(a.toLowerCase());
  for (const n of nomes) {
    const g = gramatica(n);
    if (!g || hljs.getLanguage(n) !== hljs.getLanguage(g[0])) erros.push(n);
  }
  return JSON.stringify(erros);
}

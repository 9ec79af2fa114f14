// Code highlighting for the app's JavaScript worker (bundled into one IIFE at build
// time): highlight.js with all its grammars. `arvore` answers the token tree of a code
// text as JSON, each node either a text or {c: class names, f: children}; it throws for
// a language the library does not know.
import './guarda_congelar.js';
import hljs from 'highlight.js/lib/index.js';

function simplificar(no) {
  if (typeof no === 'string') return no;
  // A sub-language node (HTML inside PHP) only groups its children.
  const classe = no.sublanguage ? '' : no.kind || '';
  const filhos = (no.children || []).map(simplificar);
  return classe ? { c: classe, f: filhos } : { f: filhos };
}

export function arvore(codigo, linguagem) {
  const nome = String(linguagem);
  if (!hljs.getLanguage(nome)) throw new Error('linguagem desconhecida: ' + nome);
  const r = hljs.highlight(String(codigo), { language: nome, ignoreIllegals: true });
  return JSON.stringify(simplificar(r.emitter.rootNode).f);
}

export function linguagens() {
  return JSON.stringify(hljs.listLanguages());
}

// Bundles matematica.js as the ES module the worker links from its compiled bytecode (the
// build runs it; its argument is the output file). Compiled code (a module, or anything
// qmlcachegen compiles) stores `o.nome = v` through the engine's property lookups, and in Qt 6.4
// such a store fails when `nome` is an accessor inherited from a prototype whose setter gives
// `o` a property of its own (MathJax's `set env(v) { this._env = v; }`, and the like): the setter
// runs, yet the engine reports the store as refused, which strict code (all of MathJax) turns
// into a TypeError. A store by a computed key, `o[chave] = v` with `chave` a variable, takes the
// engine's plain path, where the same setter runs and the store succeeds. So every assignment
// to a property that some accessor of the bundle can set is written by a computed key here;
// nothing else changes, which the script checks by writing those assignments back and comparing
// the result with the plain minified bundle. atributos_do_mathjax.js runs first (it says why).
const fs = require('fs');
const path = require('path');
const esbuild = require('esbuild');

const saida = process.argv[2];
if (!saida) {
  console.error('usage: empacotar_matematica.cjs <output .mjs>');
  process.exit(2);
}

// The constructor atributos_do_mathjax.js stands in for, as the pinned library writes it.
const atributosDaBiblioteca = `function Attributes(defaults, global) {
        this.global = global;
        this.defaults = Object.create(global);
        this.inherited = Object.create(this.defaults);
        this.attributes = Object.create(this.inherited);
        Object.assign(this.defaults, defaults);
    }`;

const opcoes = {
  // The entry, after the library's constructor is stood in for.
  stdin: {
    contents: "import './atributos_do_mathjax.js';\nexport * from './matematica.js';\n",
    resolveDir: __dirname,
    sourcefile: 'matematica_no_motor.js',
  },
  bundle: true,
  format: 'esm',
  target: 'es2017',
  minifyWhitespace: true,
  minifySyntax: true,
  minifyIdentifiers: true,
  write: false,
  logLevel: 'warning',
};
const texto = (r) => r.outputFiles[0].text;

function falhar(mensagem) {
  console.error('empacotar_matematica: ' + mensagem);
  process.exit(1);
}

// Every write of a marked property, by a computed key; the markers read as their names again.
function reescrever(marcado, marca) {
  const atribuicao = new RegExp(
    `\\.${marca}([\\w$]+)(?=\\s*(?:\\*\\*|>>>|<<|>>|\\?\\?|\\|\\||&&|[-+*/%&|^])?=(?!=)|\\s*(?:\\+\\+|--))`, 'g');
  let escritas = 0;
  const corpo = marcado.replace(atribuicao, (_, n) => {
    escritas++;
    return `[${chave(n)}]`;
  });
  return { corpo: corpo.split(marca).join(''), escritas };
}
const chave = (n) => `__lumora_chave_${n}`;

(async () => {
  if (String(require('mathjax-full/js/core/MmlTree/Attributes.js').Attributes) !== atributosDaBiblioteca)
    falhar("MathJax's Attributes constructor changed: atributos_do_mathjax.js no longer makes the same objects");

  // Local names kept, so that two builds differ only where their code does.
  const comNomes = { minifyIdentifiers: false };
  const simples = texto(await esbuild.build({ ...opcoes, ...comNomes }));

  // The properties some accessor can set. The library defines its accessors with
  // Object.defineProperty(prototype, "nome", { get, set }); any other way of making a setter
  // would go unseen here, so finding one stops the build.
  const nomes = new Set();
  for (const m of simples.matchAll(/\bset:function\(/g)) {
    const antes = simples.slice(0, m.index);
    const abertura = [...antes.matchAll(/"([\w$]+)",\{(?=get:function\(|set:)/g)].pop();
    if (!abertura || !/defineProperty\([\w$.]+,$/.test(antes.slice(0, abertura.index)))
      falhar('a setter outside Object.defineProperty at ' + m.index);
    nomes.add(abertura[1]);
  }
  if (/[{},;]set [\w$]+\(|__defineSetter__|defineProperties\([^)]*set:/.test(simples))
    falhar('a setter made in a form this script does not read');
  if (nomes.size === 0) falhar('no accessor with a setter found');

  // Those properties renamed to markers: esbuild renames a property name where code reads or
  // writes it, never inside a string, so a marker followed by an assignment is such a write.
  const marca = '__lumora_acessor_';
  if (simples.includes(marca) || simples.includes(chave(''))) falhar('the marker occurs in the bundle');
  const cache = {};
  for (const n of nomes) cache[n] = marca + n;
  const lista = [...nomes].map((n) => n.replace(/\$/g, '\\$')).join('|');
  const marcar = { mangleProps: new RegExp(`^(${lista})$`), mangleCache: cache };

  // Written back by name, the rewritten bundle is the plain one again.
  const marcado = texto(await esbuild.build({ ...opcoes, ...comNomes, ...marcar }));
  // An increment written before its operand is a store this script does not rewrite.
  if (new RegExp(`(?:\\+\\+|--)[\\w$.]*\\.${marca}`).test(marcado)) falhar('an accessor incremented in place');
  const conferido = reescrever(marcado, marca);
  if (conferido.escritas === 0) falhar('no assignment to an accessor found');
  const deVolta = conferido.corpo.replace(/\[__lumora_chave_([\w$]+)\]/g, (_, n) => `.${n}`)
    // a renamed key no longer matches its value's name: {nome: nome} is written {nome} again
    .replace(new RegExp(`([{,])(${lista}):\\2(?=[,}])`, 'g'), '$1$2');
  if (deVolta !== simples) falhar('the rewritten bundle differs from the plain one beyond the assignments');

  const { corpo, escritas } = reescrever(texto(await esbuild.build({ ...opcoes, ...marcar })), marca);
  if (escritas !== conferido.escritas) falhar(`${escritas} assignments rewritten, ${conferido.escritas} when checked`);
  const declaracao = 'var ' + [...nomes].map((n) => `${chave(n)}=${JSON.stringify(n)}`).join(',') + ';\n';
  fs.mkdirSync(path.dirname(saida), { recursive: true });
  fs.writeFileSync(saida, declaracao + corpo);
})().catch((e) => falhar(String(e && e.stack ? e.stack : e)));

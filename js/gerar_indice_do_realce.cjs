// Writes the grammar index realce.js imports and the grammars' sources (the build runs it
// before bundling; the two outputs are its arguments): for each grammar of the pinned
// highlight.js, its name, the names it answers to (its own and its aliases), the grammars it
// hands parts of a text to or asks about (by their place in the index), and where its definition's source, minified, lies in
// the sources file (byte offset and length in UTF-8), which the worker reads and compiles when a
// code first asks for that grammar. Compiling the source of every grammar at the first code took
// about 150 ms and 9 MB of the engine's heap, and carrying the sources inside the bundle made the
// engine read and keep a megabyte of texts at its first code; most answers use one or two.
const fs = require('fs');
const path = require('path');
const esbuild = require('esbuild');

const pasta = path.join(__dirname, 'node_modules/highlight.js/lib');
const indice = fs.readFileSync(path.join(pasta, 'index.js'), 'utf8');
const arquivos = [...indice.matchAll(/registerLanguage\('([^']+)', require\('\.\/languages\/([^']+)'\)\)/g)];
const hljs = require(path.join(pasta, 'core.js'));

// The grammars a definition hands text to ('*' when it asks the highlighter to pick among
// all), and those whose presence it asks about (its definition then depends on them).
function outras(definicao, fonte) {
  const achadas = new Set();
  for (const m of fonte.matchAll(/hljs\.getLanguage\("([^"]+)"\)/g)) achadas.add(m[1]);
  const vistos = new Set();
  const andar = (no) => {
    if (!no || typeof no !== 'object' || vistos.has(no)) return;
    vistos.add(no);
    if (Array.isArray(no)) return no.forEach(andar);
    const s = no.subLanguage;
    if (typeof s === 'string') achadas.add(s);
    else if (Array.isArray(s)) (s.length ? s : ['*']).forEach((x) => achadas.add(x));
    for (const k of ['contains', 'starts', 'variants']) andar(no[k]);
  };
  andar(definicao);
  return [...achadas].sort();
}

// A grammar by its own name: the grammars another depends on are named so.
const porProprio = new Map(arquivos.map(([, nome], i) => [nome, i]));
const fontes = [];
let deslocamento = 0;
// Name or alias (lower case) -> the grammar's place in the index, as the library resolves them
// once all are registered in the package's order: a grammar's own name first, else the last
// grammar that took the alias. Made here so the bundle does not build it at every start.
const apelidos = {};
const linhas = arquivos.map(([, nome, arquivo], i) => {
  const caminho = path.join(pasta, 'languages', arquivo + '.js');
  const fonte = fs.readFileSync(caminho, 'utf8');
  if (/\brequire\(/.test(fonte)) throw new Error(arquivo + ' requires another file');
  const d = require(caminho)(hljs);
  const nomes = [nome, ...(d.aliases || []).map((a) => a.toLowerCase())];
  for (const n of nomes) apelidos[n] = i;
  // The grammars it depends on by their place, -1 for all of them; a name no grammar has is left out.
  const depende = outras(d, fonte).map((n) => (n === '*' ? -1 : porProprio.get(n))).filter((x) => x !== undefined);
  const minificada = Buffer.from(
    esbuild.transformSync(fonte, { minify: true, target: 'es2017', format: 'cjs' }).code, 'utf8');
  fontes.push(minificada);
  const inicio = deslocamento;
  deslocamento += minificada.length;
  return `  [${JSON.stringify(nome)}, ${JSON.stringify([...new Set(nomes)])}, ${JSON.stringify(depende)}, ` +
         `${inicio}, ${minificada.length}],`;
});
const porNome = new Map(Object.entries(apelidos));
for (const [nome, i] of porProprio) porNome.set(nome, i);
fs.writeFileSync(process.argv[2],
  '// Made by js/gerar_indice_do_realce.cjs from the pinned highlight.js.\n' +
  'export const gramaticas = [\n' + linhas.join('\n') + '\n];\n' +
  'export const porNome = ' + JSON.stringify(Object.fromEntries(porNome)) + ';\n');
fs.writeFileSync(process.argv[3], Buffer.concat(fontes));

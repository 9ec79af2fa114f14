// TeX to SVG for the app's JavaScript worker (bundled into one ES module at build time by
// empacotar_matematica.cjs; the worker calls its export). One MathJax document is made once
// and reused for every formula.
import { mathjax } from 'mathjax-full/js/mathjax.js';
import { TeX } from 'mathjax-full/js/input/tex.js';
import { SVG } from 'mathjax-full/js/output/svg.js';
import { liteAdaptor } from 'mathjax-full/js/adaptors/liteAdaptor.js';
import { RegisterHTMLHandler } from 'mathjax-full/js/handlers/html.js';
import { AllPackages } from 'mathjax-full/js/input/tex/AllPackages.js';

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const documento = mathjax.document('', {
  InputJax: new TeX({ packages: AllPackages }),
  OutputJax: new SVG({ fontCache: 'none' }),
});

export function tex2svg(tex, display) {
  const no = documento.convert(String(tex), { display: !!display });
  return adaptor.innerHTML(no);
}

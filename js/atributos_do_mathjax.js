// Runs before the TeX bundle's entry (empacotar_matematica.cjs injects it). MathJax gives every
// MathML node its attributes as a chain of three objects made with Object.create (the node's
// own over the inherited ones over its kind's defaults over the document's), and fills the
// defaults after that object has become the next one's prototype. In the app's engine (Qt 6.4)
// every property added to an object that is another's prototype walks every object shape the
// engine has made, so each default of each node cost such a walk: most of a formula's time.
// The same objects are made here, the defaults filled in before the object becomes a
// prototype. The build checks that the library's constructor is still the one this replaces.
const modulo = require('mathjax-full/js/core/MmlTree/Attributes.js');

const original = modulo.Attributes;
function Attributes(defaults, global) {
  this.global = global;
  this.defaults = Object.assign(Object.create(global), defaults);
  this.inherited = Object.create(this.defaults);
  this.attributes = Object.create(this.inherited);
}
Attributes.prototype = original.prototype;
modulo.Attributes = Attributes;

// highlight.js freezes its shared modes deeply, and under the app's engine it reaches
// null values on the way, where Object.freeze / isFrozen / getOwnPropertyNames throw.
// Null has nothing to freeze, so these answer it here before the library loads.
const congelado = Object.isFrozen;
Object.isFrozen = (o) => (o === null || o === undefined ? true : congelado(o));
const congelar = Object.freeze;
Object.freeze = (o) => (o === null || o === undefined ? o : congelar(o));
const nomes = Object.getOwnPropertyNames;
Object.getOwnPropertyNames = (o) => (o === null || o === undefined ? [] : nomes(o));

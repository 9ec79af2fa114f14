// The official OpenAI client against the local API server: the models list, a whole and a
// streamed chat completion, and a wrong key. Prints one JSON object with what it saw.
// Usage: node cliente.mjs <node_modules folder>; LUMORA_BASE and LUMORA_LOCAL_KEY in the
// environment.
import { createRequire } from "node:module";
import path from "node:path";

const require = createRequire(path.join(process.argv[2], "x.js"));
const OpenAI = require("openai").default ?? require("openai");

const baseURL = process.env.LUMORA_BASE;
const cliente = new OpenAI({ baseURL, apiKey: process.env.LUMORA_LOCAL_KEY, maxRetries: 0 });
const visto = {};

const modelos = await cliente.models.list();
visto.modelos = modelos.data.map((m) => [m.id, m.object, m.owned_by]);

const inteira = await cliente.chat.completions.create({
  model: "modelo-a",
  messages: [{ role: "user", content: "Hello" }],
});
visto.inteira = inteira.choices[0].message.content;

const fluxo = await cliente.chat.completions.create({
  model: "modelo-a",
  messages: [{ role: "user", content: "Hello" }],
  stream: true,
});
visto.pedacos = [];
for await (const pedaco of fluxo) visto.pedacos.push(pedaco.choices[0]?.delta?.content ?? "");

try {
  await new OpenAI({ baseURL, apiKey: "errada", maxRetries: 0 }).models.list();
  visto.chaveErrada = "aceita";
} catch (e) {
  visto.chaveErrada = [e.status, e.code ?? e.error?.code];
}
console.log(JSON.stringify(visto));

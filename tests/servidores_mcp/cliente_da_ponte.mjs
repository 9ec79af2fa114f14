// The published MCP client against a bridge of the application: connects over streamable
// HTTP with the bearer token, lists the tools, calls a working and a failing tool, ends the
// session, and prints one JSON line per step.
// Usage: node cliente_da_ponte.mjs <url> <token>
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const [url, token] = process.argv.slice(2);
const transporte = new StreamableHTTPClientTransport(new URL(url), {
  requestInit: { headers: { Authorization: `Bearer ${token}` } },
});
const cliente = new Client({ name: 'cliente-de-teste', version: '1.0.0' });
const escrever = (objeto) => process.stdout.write(JSON.stringify(objeto) + '\n');

await cliente.connect(transporte);
escrever({ servidor: cliente.getServerVersion(), sessao: transporte.sessionId ?? null });
escrever({ ferramentas: (await cliente.listTools()).tools });
escrever({ chamada: await cliente.callTool({ name: 'eco', arguments: { texto: 'olá' } }) });
escrever({ chamada: await cliente.callTool({ name: 'quebra', arguments: {} }) });
try {
  await cliente.callTool({ name: 'nao_existe', arguments: {} });
  escrever({ erro: null });
} catch (e) {
  escrever({ erro: String(e.message) });
}
await transporte.terminateSession();
await cliente.close();

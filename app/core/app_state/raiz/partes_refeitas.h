#pragma once

// Test-only: the root makes each of these parts again, a fresh one in place of the one made so
// far, wired as the first one was (raiz/parte_da_raiz.h keeps the old one to the end of the
// process). A case that held the old one takes the new one after the remake.

namespace partes_da_raiz {

// The known SSH keys, empty and saving nowhere until loaded (objetos_das_integracoes.cpp).
void refazerChavesConhecidas();
// The connection log, which reads the store afresh at its next use (objetos_das_integracoes.cpp).
void refazerDiarioDeConexoes();
// The external executors' catalogue and their runs, empty until loaded; the old runs' periodic
// pass stops (objetos_das_tarefas.cpp). Retiring a root does this too.
void refazerExecutoresExternos();
// The environment probe, which knows nothing until it probes; the old one starts no probe more
// (objetos_das_tarefas.cpp).
void refazerAmbiente();
// The MCP registry and its servers' states: no server, no channel, no state; the old registry
// lets go of its channels and its re-read, and the plugin catalogue is made again on the new one
// (objetos_do_mcp.cpp). Retiring a root does this too.
void refazerMcp();
// The plugin catalogue, empty until loaded, on the registry of the moment (objetos_dos_plugins.cpp).
void refazerPluginsLumora();
// The task registry, with no task until loaded; the old one stops every task's tree and monitor
// first, and the root forgets what it named for it (objetos_das_tarefas.cpp).
void refazerTarefas();
// The long tasks' resource samples, none kept (objetos_das_tarefas.cpp).
void refazerRecursosDasTarefas();
// The automatic connections, which read and save nothing until told to use the store; the old
// ones stop everything (objetos_das_tarefas.cpp). Retiring a root does this too.
void refazerConexaoAutomatica();
// The long missions, none held until loaded (objetos_das_tarefas.cpp). A screen made before
// keeps listening to the old ones.
void refazerMissoesLongas();
// The automations: none loaded, no hooks, no due check; the old ones stop as at shutdown, their
// check first, then their queued writes (objetos_das_integracoes.cpp).
void refazerAutomacoes();
// The team state, not started and with no team picked; the old one's reload and account
// listener stop and the team client is forgotten (equipes_da_raiz.cpp). A retired root's own
// stops the same way.
void refazerEstadoDaEquipe();
// The team inbox, not started, holding nothing, with no listener of its own; the old one's poll
// loops end and it hears the account no more. A started shared chats' engine follows the new
// one (equipes_da_raiz.cpp). A retired root's own stops the same way.
void refazerCaixaDaEquipe();
// The shared chats' engine, not started, holding nothing, run by the send path the old one was
// (equipes_da_raiz.cpp); the old one stops for good: its room work under way goes stale. A
// retired root's own stops the same way.
void refazerChatCompartilhado();

// The language choice: Portuguese, no preference kept, the system's locales; Qt's own texts
// follow it (objetos_do_idioma.cpp).
void refazerIdioma();

} // namespace partes_da_raiz

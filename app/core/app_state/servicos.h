#pragma once

// The central state's services, for the default arguments of the screens that take them: a
// screen includes this and the headers of the services it uses, never the central state.

class Provedores;
class SessaoDaConta;
class SincroniaDaConta;
class ListaDeConversas;
class ConversaAberta;
class AjustesDaConversa;
class SessoesDoTurno;
class MotorDoTurno;
class JanelaDoContexto;
class MissoesDoTurno;
class OfertaDeFerramentas;
class FilaDeEnvio;
class Religador;
class RevisaoDeAlteracoes;
class TrabalhadoresDaConversa;
class PlanoDaConversa;
class CanalDoExecutor;
class IaLocal;
class LogosDaIaLocal;
class PonteCelularApp;
class EquipeEstado;
class CaixaDaEquipe;
class PresencaDasSinapses;
class SinapsesEstado;
class InicioComSistema;
class MovimentoReduzido;
class AlertasDaSinapse;
class ComandosSalvos;
class AprenderLumora;
class Importador;
class RevisaoDasMensagensFixadas;
class ChatCompartilhado;
class Compartilhado;
class Tarefas;
class Message;
class Store;
struct Projeto;
class Projetos;
class Terminais;
class Lsp;
class PastasEmRede;
class InteligenciaProjeto;
class ServidorPrevia;
class Permissoes;
class CoordenadorMemoriaProjeto;
class CheckpointsComandos;
class Db;
class MissoesLongas;
class Ditado;
class CatalogoExecutoresExternos;
class ExecucoesExternas;
class RecursosTarefaLonga;
class Automacoes;
class AtualizadorDeProvedores;
class LeituraDosProvedores;
class PerfisAgente;
class Mcp;
class SugestoesDeChat;
class Ambiente;
class EstadosMcp;
class Ferramentas;
class JanelasFlutuantes;
class MotorJs;
class PreviasDeLink;
class CoordenadorEquipes;
class DiarioDeConexoes;
class ChavesConhecidas;
class ConexaoAutomatica;
class CofreObsidian;
class IntegracaoNavegador;
class CatalogoHooksLumora;
class Cerebro;
class EventosLumora;
class CatalogoPluginsLumora;
class LojaPlugins;
class ServidorDePasta;
class StatusDasConversas;
class PesquisaWeb;
class AnfitriaoDasMencoes;
class AnfitriaoDasCredenciaisGit;
class AnfitriaoDaPrevia;
class Updater;
class ContadorIcone;
class Notificacoes;
class Bandeja;
class UsoContaOficial;
class StoreDoProcesso;
class LogLocal;

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace servicos {

Provedores& provedores();
SessaoDaConta& sessaoDaConta();
SincroniaDaConta& sincronia();
ListaDeConversas& lista();
ConversaAberta& conversaAberta();
AjustesDaConversa& ajustes();
SessoesDoTurno& sessoesDoTurno();
MotorDoTurno& motor();
JanelaDoContexto& janelaDoContexto();
MissoesDoTurno& missoes();
OfertaDeFerramentas& ofertaDeFerramentas();
FilaDeEnvio& envio();
Religador& religador();
RevisaoDeAlteracoes& revisao();
TrabalhadoresDaConversa& trabalhadores();
PlanoDaConversa& plano();
CanalDoExecutor& canalExecutor();
IaLocal& iaLocal();
// The model makers' logo pictures, held by the local AI.
LogosDaIaLocal& logosDosModelos();
PonteCelularApp& ponteCelular();
// The team access state (the person's teams).
EquipeEstado& equipeEstado();
// The team inbox (every team room, the shared AI rooms of the chat list among them).
CaixaDaEquipe& caixaDaEquipe();
PresencaDasSinapses& presencaDasSinapses();
SinapsesEstado& sinapses();
InicioComSistema& inicioComSistema();
AlertasDaSinapse& alertasDaSinapse();
// Whether the desktop asks for less motion (the mascots' eyes then stay still).
MovimentoReduzido& movimentoReduzido();
ComandosSalvos& comandosSalvos();
AprenderLumora& aprender();
Importador& importador();
// The revision of the person's pinned messages: raised by whatever changes a pin or a message
// one may point to, read by every view of the pins.
RevisaoDasMensagensFixadas& revisaoDasFixadas();
// The shared chats' engine (the rooms behind shared conversations).
ChatCompartilhado& chatCompartilhado();
Compartilhado& conteudoCompartilhado();
// What a companion's panel reads beyond the companions' state (which gives its logbook): the
// tasks and the stored messages of its conversation; and the opening of a companion's conversation.
Tarefas& tarefas();
QCoro::Task<QList<Message>> lerMensagens(QString conversaId);
void abrirSinapse(QString sinapseId);
// The local store (preferences and what the background mode keeps).
Store& store();
// The same store as a port, asked at each use: for what reads it again after a wait.
StoreDoProcesso& lojaDoProcesso();
// The project whose shared commands the commands page lists: the current one of the open
// conversation's zone (none inside a companion's fence, or with no project open).
std::optional<Projeto> projetoDosComandos();
// What the project screens read and drive: the registered projects, the terminals of remote
// ones, the language servers, the network folders, the code index, the file preview server,
// the permissions, the projects' memory sessions and the command checkpoints.
Projetos& projetos();
Terminais& terminais();
Lsp& lsp();
PastasEmRede& pastasEmRede();
InteligenciaProjeto& inteligenciaProjeto();
ServidorPrevia& servidorPrevia();
Permissoes& permissoes();
CoordenadorMemoriaProjeto& memoriaDosProjetos();
CheckpointsComandos& checkpointsComandos();
// The local database of conversations and messages.
Db& db();
// The long missions, the external executors, their runs, the live resources of a long task
// and the automations, as the task screens list and drive them.
MissoesLongas& missoesLongas();
CatalogoExecutoresExternos& executoresExternos();
ExecucoesExternas& execucoesExternas();
RecursosTarefaLonga& recursosDasTarefas();
Automacoes& automacoes();
// Dictation in the composers.
Ditado& ditado();
// The official clients' updater: their versions, checks and updates.
AtualizadorDeProvedores& atualizadorDeProvedores();
// The usage figures the official clients report, per client; a sign-out forgets its client's.
UsoContaOficial& usoDaContaOficial();
// What the screens read of the provider profiles (the list and the active one), without the
// service that changes them.
LeituraDosProvedores& leituraDosProvedores();
// The worker agent profiles, and the MCP registry whose listed tools a profile may allow.
PerfisAgente& perfisAgente();
Mcp& mcp();
// What the chat and message screens read and drive beyond the above: the invitations to a
// chat, the shell environment probe, the MCP servers' states, the tools a mention runs, the
// floating chat windows, the script engine (code highlighting, formulas) and the link previews.
SugestoesDeChat& sugestoesDeChat();
Ambiente& ambiente();
EstadosMcp& estadosMcp();
Ferramentas& ferramentas();
JanelasFlutuantes& janelasFlutuantes();
MotorJs& motorJs();
PreviasDeLink& previasDeLink();
// The agent teams' plans, per conversation.
CoordenadorEquipes& coordenadorEquipes();
// The log of connections to remote places, and the automatic reconnection of their terminals.
DiarioDeConexoes& diarioDeConexoes();
ConexaoAutomatica& conexaoAutomatica();
// The SSH server keys the person trusted.
ChavesConhecidas& chavesConhecidas();
// The notes vault and the browser integration the connections page switches.
CofreObsidian& cofreObsidian();
IntegracaoNavegador& integracaoNavegador();
// The hooks and plugins of the automations page, and the plugin store.
CatalogoHooksLumora& hooksLumora();
// The event bus the turns publish on and the hooks run from.
EventosLumora& eventosLumora();
// The account's memory service: the memories, their extraction and the compaction of a turn.
Cerebro& cerebro();
CatalogoPluginsLumora& pluginsLumora();
LojaPlugins& lojaPlugins();
// This computer's server of shared folders.
ServidorDePasta& servidorDePasta();
// The live status of the listed conversations (running, waiting for the person, done unread).
StatusDasConversas& statusDasConversas();
// The web search servers the search tool and the tool offer read.
PesquisaWeb& pesquisaWeb();

// What the composer's mentions read a project's files and map through.
AnfitriaoDasMencoes& mencoes();
// What the account's git hosting tokens are kept with (the settings store of each moment),
// and what the previews read (the store and the project registry of each moment).
AnfitriaoDasCredenciaisGit& anfitriaoDasCredenciaisGit();
AnfitriaoDaPrevia& anfitriaoDaPrevia();
// The program's own updater (the manifest check, the download, the notice of a new version).
Updater& updater();
// The application icon's unread badge.
ContadorIcone& contadorIcone();
// The desktop notices.
Notificacoes& notificacoes();
// The tray icon with its menu and the main window's quit.
Bandeja& bandeja();
// The application's diagnostic log.
LogLocal& log();

} // namespace servicos

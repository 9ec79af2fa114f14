// The found-agents page wired to the program's own services.

#include "ui/agentes_encontrados/agentes_encontrados_page.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/zona.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/perfis_agente.h"
#include "ui/base/navegador.h"

#include <QFileDialog>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {

// Gives the account key that agent profiles are filed under. The signed-in account's email wins;
// with nobody signed in, the store's local account is used, but only once its preferences have
// loaded. Until then the result is an empty string, so callers must be ready for an empty key.
// Trimming and lowercasing make " Ana " and "ana" the same key.
QString chaveDoPerfil() {
    const std::optional<ZuAccount>& conta = servicos::sessaoDaConta().conta();
    if (conta) return conta->email.trimmed().toLower();
    Store& loja = servicos::store();
    return loja.preferenciasCarregadas() ? loja.contaLocal().trimmed().toLower() : QString();
}

// The gate holds functions rather than answers: each call reads the permissions again, so a change
// made after the page opened counts on the next check.
PortaoDosLeitores portaoDoSistema() {
    PortaoDosLeitores p;
    p.arquivosNegados = [] {
        // Only an explicit `negar` reads as denied; any other permission value gives false here.
        return servicos::permissoes().de(Zona{}, Capacidade::arquivos) == Permissao::negar;
    };
    p.naCercaDaSinapse = [] { return Permissoes::naCercaDaSinapse(Zona{}); };
    p.dentroDaCerca = [](const QString& caminho) {
        return servicos::permissoes().dentroDaCerca(Zona{}, caminho);
    };
    return p;
}

// Null unless a terminal for this host, user and port exists, is still connected and has an SSH
// client. `conexaoSsh` and `sshConectado` both go through here, so searching and using an agent
// agree on what counts as connected.
std::shared_ptr<Terminal> terminalVivo(const QString& host, const QString& usuario, int porta) {
    std::shared_ptr<Terminal> t = servicos::terminais().conectadoEm(host, usuario, porta);
    return t && t->conectado() && t->clienteSsh() ? t : nullptr;
}

} // namespace

// Every lambda here is captureless and looks its service up when called. Keep it that way: `b` and
// `u` refer to members of the local `s`, so capturing them by reference could leave a dangling
// reference in the returned struct.
ServicosDosEncontrados ServicosDosEncontrados::doSistema() {
    ServicosDosEncontrados s;
    AnfitriaoDaBusca& b = s.busca;
    b.contaDasConversas = [] { return servicos::sessaoDaConta().contaDasConversas(); };
    b.idDaConta = [] { return servicos::sessaoDaConta().idDaConta(); };
    b.naCercaDaSinapse = [] { return Permissoes::naCercaDaSinapse(Zona{}); };
    b.normalizarDonoLocalLegado = [](const Projeto& p) {
        return servicos::projetos().normalizarDonoLocalLegado(p);
    };
    b.daquiMesmo = [](const Projeto& p) { return servicos::projetos().daquiMesmo(p); };
    b.conexaoSsh = [](const QString& host, const QString& usuario, int porta) -> std::shared_ptr<ClienteSsh> {
        const std::shared_ptr<Terminal> t = terminalVivo(host, usuario, porta);
        return t ? t->clienteSsh() : nullptr;
    };
    b.sshNegado = [] {
        return servicos::permissoes().de(Zona{}, Capacidade::terminalSsh) == Permissao::negar;
    };
    b.portao = portaoDoSistema();
    b.servidoresMcp = [] { return servicos::mcp().externos(); };
    b.ferramentasDe = [](const ServidorMcp& servidor) {
        QStringList nomes;
        for (const FerramentaMcp& f : servicos::mcp().ferramentasDe(servidor))
            nomes << f.nome;
        return nomes;
    };
    b.pastaPessoal = [] {
        // HOME comes first, and USERPROFILE covers systems where HOME is unset or empty. With
        // neither set the result is an empty string.
        const QString casa = qEnvironmentVariable("HOME");
        return casa.isEmpty() ? qEnvironmentVariable("USERPROFILE") : casa;
    };
    b.esteAparelho = [] { return Projetos::esteAparelho(); };

    AnfitriaoDoUso& u = s.uso;
    u.chaveDaConta = &chaveDoPerfil;
    // These copies need `b` to be filled in already, so the search block has to stay above this
    // one.
    u.idDaConta = b.idDaConta;
    u.contaDasConversas = b.contaDasConversas;
    u.naCercaDaSinapse = b.naCercaDaSinapse;
    u.projetosConhecidos = [] {
        Projetos& projetos = servicos::projetos();
        QList<Projeto> todos;
        // The order is current, recent, then known. Nothing is deduplicated here, so a project
        // found in two of the sources appears twice in the list.
        if (const std::optional<Projeto> atual = projetos.atual()) todos << *atual;
        todos << projetos.recentes() << projetos.conhecidos();
        return todos;
    };
    u.porNome = [](const QString& nome) { return servicos::projetos().porNome(nome); };
    u.registrarSemAbrir = [](Projeto p) { return servicos::projetos().registrarSemAbrir(std::move(p)); };
    u.daquiMesmo = b.daquiMesmo;
    u.sshConectado = [](const QString& host, const QString& usuario, int porta) {
        return terminalVivo(host, usuario, porta) != nullptr;
    };
    // The path is taken by value so that the coroutine owns it across the suspension. A check that
    // yields no answer counts as "does not exist".
    u.pastaExiste = [](QString caminho) -> QCoro::Task<bool> {
        const std::optional<bool> ha = co_await Projetos::conferirDiretorio(std::move(caminho));
        co_return ha.value_or(false);
    };
    u.mcpPorSlug = [](const QString& slug) { return servicos::mcp().porSlug(slug); };
    u.provedorExiste = [](const QString& id) {
        for (const ProviderProfile& p : servicos::leituraDosProvedores().provedores())
            if (p.id == id) return true;
        return false;
    };
    u.novoChat = [] { servicos::conversaAberta().novoChat(); };
    u.abrirProjeto = [](Projeto p) { servicos::projetos().abrir(std::move(p)); };
    u.fecharProjeto = [] { servicos::projetos().irPara(QString()); };
    // An empty project name becomes `nullopt`, meaning a conversation with no project, instead of
    // a project whose name is empty.
    u.novaConversa = [](QString projeto) -> QCoro::Task<Conversation> {
        co_return co_await servicos::conversaAberta().novaConversa(
            projeto.isEmpty() ? std::optional<QString>() : std::optional<QString>(projeto), std::nullopt,
            false);
    };
    u.ligarMcp = [](ServidorMcp servidor, Conversation conversa) {
        return servicos::ajustes().alternarMcpNaConversa(std::move(servidor), true, std::move(conversa));
    };
    u.gravarConversa = [](Conversation c) { return servicos::db().upsertConversation(std::move(c)); };
    u.salvarPerfil = [](PerfilAgente p) { return servicos::perfisAgente().salvar(std::move(p)); };
    u.recarregarConversas = [] { return servicos::lista().recarregarConversas(); };

    s.projetoAtual = [] { return servicos::projetoDosComandos(); };
    s.recentes = [] { return servicos::projetos().recentes(); };
    s.conhecidos = [] { return servicos::projetos().conhecidos(); };
    // `dono` is the context object of all three connections, so Qt drops them when it is destroyed
    // and `aoMudar` may refer to it. One user action can fire more than one of these signals, so
    // `aoMudar` has to tolerate repeated calls.
    s.ouvirMudancas = [](QObject* dono, std::function<void()> aoMudar) {
        QObject::connect(&servicos::sessaoDaConta(), &SessaoDaConta::mudou, dono, aoMudar);
        QObject::connect(&servicos::sessaoDaConta(), &SessaoDaConta::donoMudou, dono, aoMudar);
        QObject::connect(&servicos::projetos(), &Projetos::mudou, dono, aoMudar);
    };
    s.escolherPasta = [](QWidget* dono) -> QCoro::Task<std::optional<QString>> {
        // The dialog returns an empty string when cancelled, which is turned into `nullopt` below.
        const QString pasta = QFileDialog::getExistingDirectory(dono ? dono->window() : nullptr,
                                                                idioma::t(u"Escolher pasta"_s));
        co_return pasta.isEmpty() ? std::nullopt : std::optional<QString>(pasta);
    };
    s.fecharTelas = [](QWidget* pagina) {
        // Both navigators are looked up before either goes back, since unwinding the first may
        // remove the page that the lookup starts from. The comparison below keeps a navigator that
        // is both nearest and current from being unwound twice.
        Navegador* perto = Navegador::de(pagina);
        Navegador* raiz = Navegador::atual();
        if (perto) perto->voltarAoInicio();
        if (raiz && raiz != perto) raiz->voltarAoInicio();
    };
    return s;
}

void pagina::abrirAgentesEncontrados(QWidget* contexto) {
    auto* pagina = new AgentesEncontradosPage;
    // The navigator nearest to `contexto` is preferred, so the page opens over the screen that
    // asked for it; the current one serves when `contexto` is null or has none.
    if (Navegador* nav = contexto ? Navegador::de(contexto) : nullptr)
        nav->empurrar(pagina);
    else if (Navegador* raiz = Navegador::atual())
        raiz->empurrar(pagina);
    else
        pagina->setParent(contexto, Qt::Window);
}

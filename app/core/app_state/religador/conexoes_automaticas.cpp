// Automatic connections of SSH projects: the destinations the projects give, starting
// and restarting the service when the owner or the destinations change, and one
// connection attempt for it.

#include "core/app_state/religador/religador.h"

#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/projetos/projeto.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/terminal.h"
#include "data/store.h"

namespace {

const QString kPrefixoAuto = QStringLiteral("auto:");

// The recent projects and the catalogue, one per catalogue identity (a later entry
// replaces an earlier one in its place).
QList<Projeto> projetosUnicos() {
    QList<Projeto> lista;
    QHash<QString, qsizetype> posicao;
    for (const Projeto& p : servicos::projetos().todos()) {
        const QString identidade = p.identidadeNoCatalogo();
        if (const auto it = posicao.constFind(identidade); it != posicao.cend()) {
            lista[*it] = p;
            continue;
        }
        posicao.insert(identidade, lista.size());
        lista.append(p);
    }
    return lista;
}

// SSH projects not hosted by the house cloud.
bool automatizavel(const Projeto& p) {
    return p.remoto() && !p.host.trimmed().isEmpty() && p.dono != u"lumora";
}

} // namespace

QList<DestinoAutomatico> Religador::destinosAutomaticos() const {
    QList<DestinoAutomatico> destinos;
    for (const Projeto& p : projetosUnicos())
        if (automatizavel(p)) destinos.append(DestinoAutomatico{p.host, p.usuario, p.porta});
    return destinos;
}

Religador::DonoDaAutoConexao Religador::_donoAgora() const {
    Store& s = servicos::store();
    return {_anfitriao.contaConectada() ? std::optional(_anfitriao.idDaConta()) : std::nullopt,
            s.preferenciasCarregadas() ? s.contaLocal() : QString()};
}

QCoro::Task<> Religador::iniciarConexoesAutomaticas() {
    _donoDaAutoConexao = _donoAgora();
    _pararDeVigiarODono();
    _vigiaDoDono = _anfitriao.aoMudarOEstado(this, [this] { _vigiarContaDaAutoConexao(); });
    _vigiaDosProjetos =
        connect(&servicos::projetos(), &Projetos::mudou, this, [this] { atualizarConexoesAutomaticas(); });
    _destinosIniciados = destinosAutomaticos();
    co_await servicos::conexaoAutomatica().iniciar(_destinosIniciados);
}

void Religador::_pararDeVigiarODono() {
    if (_vigiaDoDono) QObject::disconnect(_vigiaDoDono);
    _vigiaDoDono = {};
    if (_vigiaDosProjetos) QObject::disconnect(_vigiaDosProjetos);
    _vigiaDosProjetos = {};
    _destinosIniciados.clear();
}

void Religador::_iniciarCom(QList<DestinoAutomatico> destinos) {
    _destinosIniciados = destinos;
    assincrono::soltar(servicos::conexaoAutomatica().iniciar(std::move(destinos)),
                       QStringLiteral("[auto-ssh] "));
}

void Religador::pararConexoesAutomaticas() {
    _pararDeVigiarODono();
    disconnect(&servicos::conexaoAutomatica(), &ConexaoAutomatica::mudou, this, nullptr);
    _donoDaAutoConexao.reset();
    servicos::conexaoAutomatica().pararTudo();
}

void Religador::atualizarConexoesAutomaticas() {
    // Before the start, and after the stop, nothing is watched.
    if (_anfitriao.encerrando() || !_donoDaAutoConexao) return;
    QList<DestinoAutomatico> destinos = destinosAutomaticos();
    // The registry also changes for folder states and the current project: nothing to do then.
    if (destinos == _destinosIniciados) return;
    QSet<QString> listadas;
    for (const DestinoAutomatico& d : destinos)
        listadas.insert(ConexaoAutomatica::chaveDe(d));
    // A terminal opened only for a destination that is gone has nobody left to serve; those of
    // conversations stay. The service forgets the destination (and stops watching it) first.
    QList<std::shared_ptr<Terminal>> sobrando;
    Terminais& terminais = servicos::terminais();
    for (const QString& id : terminais.ids()) {
        if (!id.startsWith(kPrefixoAuto)) continue;
        const std::shared_ptr<Terminal> t = terminais.porId(id);
        if (t && t->emSsh() &&
            !listadas.contains(ConexaoAutomatica::chaveDe({t->host, t->usuario, t->porta})))
            sobrando.append(t);
    }
    _iniciarCom(std::move(destinos));
    for (const std::shared_ptr<Terminal>& t : sobrando)
        assincrono::soltar(t->desconectar(), QStringLiteral("[auto-ssh] "));
}

void Religador::_vigiarContaDaAutoConexao() {
    if (!_donoDaAutoConexao) return;
    const DonoDaAutoConexao agora = _donoAgora();
    if (agora == *_donoDaAutoConexao) return;
    _donoDaAutoConexao = agora;
    servicos::conexaoAutomatica().pararTudo();
    Terminais& terminais = servicos::terminais();
    for (const QString& id : terminais.ids())
        if (id.startsWith(kPrefixoAuto))
            assincrono::soltar(terminais.porId(id)->desconectar(), QStringLiteral("[auto-ssh] "));
    _iniciarCom(destinosAutomaticos());
}

SessaoAutomatica Religador::_sessaoDe(std::shared_ptr<Terminal> t, bool conectado) {
    SessaoAutomatica s;
    s.conectado = conectado;
    s.terminal = t;
    if (!conectado && t) s.falha = t->tipoDaFalha;
    s.estaConectada = [t] { return t && t->conectado(); };
    s.foiDesconectada = [t] { return !t || !t->emSsh(); };
    return s;
}

QCoro::Task<SessaoAutomatica> Religador::conectarAutomatico(DestinoAutomatico destino) {
    const DonoDaAutoConexao dono = _donoAgora();
    Terminais& terminais = servicos::terminais();
    // Already connected by hand: adopted as it is.
    if (const auto aberto = terminais.conectadoEm(destino.host, destino.usuario, destino.porta)) {
        aberto->automatico = true;
        co_return _sessaoDe(aberto, true);
    }
    std::optional<Projeto> projeto;
    for (const Projeto& p : servicos::projetos().todos())
        if (automatizavel(p) && p.host == destino.host && p.usuario == destino.usuario &&
            p.porta == destino.porta) {
            projeto = p;
            break;
        }
    if (!projeto) {
        SessaoAutomatica nenhuma;
        nenhuma.falha = TipoDaFalhaSsh::passageira;
        co_return nenhuma;
    }
    QString id = kPrefixoAuto + projeto->identidadeNoCatalogo();
    if (const auto existente = terminais.terminalEm(destino.host, destino.usuario, destino.porta))
        id = terminais.idDe(existente).value_or(id);
    terminais.de(id)->automatico = true;
    // Nobody is asked about a host identity here (a changed one is refused), nor is the vault
    // tried after a refused credential.
    const OpcoesDoProjetoRemoto automatico{true, true, projeto->identidadeNoCatalogo()};
    const bool conectou = co_await conectarProjetoRemoto(id, projeto->nome, automatico);
    const std::shared_ptr<Terminal> terminal = terminais.porId(id);
    // A conversation's terminal carries its id; an "auto:" id matches no queue.
    if (conectou && !_anfitriao.encerrando() && _donoAgora() == dono) co_await retomarFilaDepoisDeReligar(id);
    co_return _sessaoDe(terminal, conectou);
}

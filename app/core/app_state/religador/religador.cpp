// Remote projects of conversations: connecting a conversation's terminal to its SSH
// project, and reconnecting the open conversation's server with growing waits until
// it answers, after which a queue stopped by the failure goes on.

#include "core/app_state/religador/religador.h"
#include "core/app_state/raiz/objetos_da_raiz.h"

#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/projetos/projeto.h"
#include "core/terminal/terminal.h"

namespace {

std::optional<Projeto> projetoSshChamado(const QString& nome) {
    const auto p = servicos::projetos().porNome(nome);
    if (!p || !p->remoto() || p->host.trimmed().isEmpty()) return std::nullopt;
    return p;
}

} // namespace

Religador::Religador(AnfitriaoDoReligador& anfitriao, QObject* pai) : QObject(pai), _anfitriao(anfitriao) {}

Religador::~Religador() = default;

void Religador::instalarGanchos() {
    ConexaoAutomatica& auto_ = servicos::conexaoAutomatica();
    auto_.usarLoja();
    // A dropped terminal with no credential on this device comes back through the vault.
    objetosDaRaiz().definirReligador(this);
    // Every connection made becomes (or refreshes) a remote project.
    _vigiarConexoes();
    // Every change of the automatic connections reaches this service's listeners.
    disconnect(&auto_, &ConexaoAutomatica::mudou, this, nullptr);
    connect(&auto_, &ConexaoAutomatica::mudou, this, [this] { Q_EMIT mudou(); });
}

void Religador::desligar() {
    pararReligador();
    pararConexoesAutomaticas();
    disconnect(_vigiaDasConexoes);
    _vigiaDasConexoes = {};
}

void Religador::definirReconectandoParaTeste(const QString& conversaId, bool reconectando) {
    if (reconectando)
        _projetosReconectando.insert(conversaId);
    else
        _projetosReconectando.remove(conversaId);
}

void Religador::definirReligacaoParaTeste(const QString& conversaId, int tentativas) {
    _conversaDoReligador = conversaId;
    _tentativasDoReligador = tentativas;
}

QCoro::Task<bool> Religador::conectarEReligar(QString conversaId, QString nomeDoProjeto) {
    const bool conectou = co_await conectarProjetoRemoto(conversaId, nomeDoProjeto);
    if (!conectou) _agendarReligacao(conversaId, nomeDoProjeto);
    co_return conectou;
}

void Religador::pararReligador() {
    _temporizadorDoReligador.reset();
    _tentativasDoReligador = 0;
    _conversaDoReligador.clear();
}

void Religador::_agendarReligacao(QString conversaId, QString nomeDoProjeto) {
    const auto terminal = servicos::terminais().porId(conversaId);
    // The automatic-connection service keeps its own terminals up.
    if (terminal && terminal->automatico) {
        if (_conversaDoReligador == conversaId) pararReligador();
        return;
    }
    const bool aberta = _anfitriao.estaAberta(conversaId);
    // Retrying cannot fix a refused login or a changed host identity.
    const bool semSaida =
        terminal && terminal->tipoDaFalha && *terminal->tipoDaFalha != TipoDaFalhaSsh::passageira;
    if (!aberta || !projetoSshChamado(nomeDoProjeto) || semSaida) {
        pararReligador();
    } else {
        _temporizadorDoReligador = std::make_unique<relogio::Temporizador>();
        _conversaDoReligador = conversaId;
        ++_tentativasDoReligador;
        connect(
            _temporizadorDoReligador.get(), &relogio::Temporizador::disparou, this,
            [this, conversaId, nomeDoProjeto] {
                assincrono::soltar(_tentarReligar(conversaId, nomeDoProjeto), QStringLiteral("[religador] "));
            },
            Qt::QueuedConnection);
        _temporizadorDoReligador->iniciar(falha_ssh::esperaParaReligar(_tentativasDoReligador));
    }
    Q_EMIT mudou();
}

QCoro::Task<> Religador::_tentarReligar(QString conversaId, QString nomeDoProjeto) {
    const auto terminal = servicos::terminais().porId(conversaId);
    const bool aberta = _anfitriao.estaAberta(conversaId);
    if ((terminal && terminal->automatico) || !aberta || _conversaDoReligador != conversaId) {
        pararReligador();
        co_return;
    }
    if (terminal && terminal->conectado()) {
        pararReligador();
        Q_EMIT mudou();
        co_return;
    }
    const bool conectou = co_await conectarProjetoRemoto(conversaId, nomeDoProjeto, true);
    if (!conectou) {
        _agendarReligacao(conversaId, nomeDoProjeto);
        co_return;
    }
    pararReligador();
    Q_EMIT mudou();
    co_await retomarFilaDepoisDeReligar(conversaId);
}

QCoro::Task<> Religador::retomarFilaDepoisDeReligar(QString conversaId) {
    const auto parada = _anfitriao.filaParadaDe(conversaId);
    if (!parada) co_return;
    // A queue the person switched off, or one a stop interrupted, waits for the person.
    if (parada->motivo != MotivoDaParada::falhou && parada->motivo != MotivoDaParada::reaberta) co_return;
    depuracao::escrever(QStringLiteral("[religador] servidor voltou; a fila de ") + conversaId +
                        QStringLiteral(" continua"));
    _anfitriao.retomarFilaEm(conversaId);
}

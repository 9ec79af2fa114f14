// Remote projects of conversations: connecting a conversation's terminal to its SSH
// project, and reconnecting the open conversation's server with growing waits until
// it answers, after which a queue stopped by the failure goes on.

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/projetos/projeto.h"
#include "core/terminal/terminal.h"

namespace {

// Gives a project only when it is remote and its host is more than blanks. An unknown name, a
// local folder and a blank host all come back as nullopt, so callers need a single test.
std::optional<Projeto> projetoSshChamado(const QString& nome) {
    const auto p = Projetos::instance().porNome(nome);
    if (!p || !p->remoto() || p->host.trimmed().isEmpty()) return std::nullopt;
    return p;
}

} // namespace

// Logs the terminal in to the named project and notes the outcome in falhasDeSsh under the
// project's name. Only an unknown or unusable project, or a terminal already on the same host,
// user and port, returns before that note and before notificar.
QCoro::Task<bool> AppState::conectarProjetoRemoto(QString terminalId, QString nomeDoProjeto, bool forcar) {
    const auto projeto = projetoSshChamado(nomeDoProjeto);
    if (!projeto) co_return false;
    const std::shared_ptr<Terminal> terminal = Terminais::instance().de(terminalId);
    // With forcar the shortcut is skipped, so a retry goes through a full login even if the
    // terminal still reports itself connected.
    if (!forcar && terminal->conectado() && terminal->host == projeto->host &&
        terminal->usuario == projeto->usuario && terminal->porta == projeto->porta)
        co_return true;
    Store& s = Store::instance();
    Servidor servidor{projeto->host, projeto->usuario, projeto->porta,
                      s.readSshKeyPath(projeto->host, projeto->porta, projeto->usuario).value_or(QString())};
    // Stays empty when the vault throws; the login below is tried all the same.
    std::optional<QString> senha;
    try {
        senha = co_await s.readSshPassword(projeto->host, projeto->porta, projeto->usuario);
    } catch (...) {
        // Without the vault only the key file can log in.
    }
    bool conectou = false;
    try {
        co_await terminal->conectar(servidor, senha);
        conectou = true;
    } catch (...) {
        depuracao::escrever(QStringLiteral("[ssh] ") + nomeDoProjeto + QStringLiteral(": ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
    if (conectou)
        falhasDeSsh.remove(nomeDoProjeto);
    else
        falhasDeSsh.insert(nomeDoProjeto);
    notificar();
    co_return conectou;
}

// A first attempt, unforced. Only its failure starts the reconnector, which then repeats with
// forced attempts.
QCoro::Task<bool> AppState::conectarEReligar(QString conversaId, QString nomeDoProjeto) {
    const bool conectou = co_await conectarProjetoRemoto(conversaId, nomeDoProjeto);
    if (!conectou) _agendarReligacao(conversaId, nomeDoProjeto);
    co_return conectou;
}

// Clearing the conversation also matters to an attempt already queued: _tentarReligar compares it
// with its own id and gives up. The count returns to zero, so the next drop starts from the first
// wait.
void AppState::_pararReligador() {
    temporizadorDoReligador.reset();
    tentativasDoReligador = 0;
    conversaDoReligador.clear();
}

// One step of the retry loop: it arms a timer, the timer runs _tentarReligar, and a failed attempt
// comes back here with the count one higher.
void AppState::_agendarReligacao(QString conversaId, QString nomeDoProjeto) {
    const auto terminal = Terminais::instance().porId(conversaId);
    // The automatic-connection service keeps its own terminals up.
    if (terminal && terminal->automatico) {
        // Another conversation's reconnection is left running.
        if (conversaDoReligador == conversaId) _pararReligador();
        return;
    }
    const bool aberta = conversaAberta().ehAberta(conversaId);
    // Retrying cannot fix a refused login or a changed host identity.
    const bool semSaida =
        terminal && terminal->tipoDaFalha && *terminal->tipoDaFalha != TipoDaFalhaSsh::passageira;
    if (!aberta || !projetoSshChamado(nomeDoProjeto) || semSaida) {
        _pararReligador();
    } else {
        // Replacing the pointer destroys the timer before it, so at most one retry is pending.
        temporizadorDoReligador = std::make_unique<relogio::Temporizador>();
        conversaDoReligador = conversaId;
        ++tentativasDoReligador;
        // Queued, so the slot runs after the timer's emission has returned: the attempt may reach
        // _pararReligador, which destroys that very timer. The ids are captured by value because
        // the call comes later.
        connect(
            temporizadorDoReligador.get(), &relogio::Temporizador::disparou, this,
            [this, conversaId, nomeDoProjeto] {
                assincrono::soltar(_tentarReligar(conversaId, nomeDoProjeto), QStringLiteral("[religador] "));
            },
            Qt::QueuedConnection);
        // The count was raised first: the first wait is asked for attempt 1, the one after a
        // failure for attempt 2.
        temporizadorDoReligador->iniciar(falha_ssh::esperaParaReligar(tentativasDoReligador));
    }
    notificar();
}

// Everything is checked again here, since during the wait the conversation may have been closed,
// connected by other means or handed to the automatic service.
QCoro::Task<> AppState::_tentarReligar(QString conversaId, QString nomeDoProjeto) {
    const auto terminal = Terminais::instance().porId(conversaId);
    const bool aberta = conversaAberta().ehAberta(conversaId);
    if ((terminal && terminal->automatico) || !aberta || conversaDoReligador != conversaId) {
        _pararReligador();
        co_return;
    }
    if (terminal && terminal->conectado()) {
        _pararReligador();
        notificar();
        co_return;
    }
    const bool conectou = co_await conectarProjetoRemoto(conversaId, nomeDoProjeto, true);
    if (!conectou) {
        _agendarReligacao(conversaId, nomeDoProjeto);
        co_return;
    }
    // Stopped before the queue goes on, so the count is already zero if the resumed work meets a
    // new drop.
    _pararReligador();
    notificar();
    co_await _retomarFilaDepoisDeReligar(conversaId);
}

QCoro::Task<> AppState::_retomarFilaDepoisDeReligar(QString conversaId) {
    const auto parada = envio().filaParadaDe(conversaId);
    if (!parada) co_return;
    // A queue the person switched off, or one a stop interrupted, waits for the person.
    if (parada->motivo != MotivoDaParada::falhou && parada->motivo != MotivoDaParada::reaberta) co_return;
    depuracao::escrever(QStringLiteral("[religador] servidor voltou; a fila de ") + conversaId +
                        QStringLiteral(" continua"));
    envio().retomarFilaEm(conversaId);
}

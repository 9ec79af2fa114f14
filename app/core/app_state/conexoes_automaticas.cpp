#include "core/app_state/app_state.h"
#include "core/assincrono.h"
#include "core/conexao_automatica.h"
#include "core/projeto.h"
#include "data/store.h"

// The service decides when to connect; the connection through a terminal is not made
// yet (no connect function is given), so attempts do not run.

QList<DestinoAutomatico> AppState::destinosAutomaticos() const {
    QList<DestinoAutomatico> destinos;
    QSet<QString> vistas;
    for (const Projeto& p : Projetos::instance().todos()) {
        if (!p.remoto() || p.host.trimmed().isEmpty()) continue;
        DestinoAutomatico d{p.host, p.usuario, p.porta};
        if (vistas.contains(d.chave())) continue;
        vistas.insert(d.chave());
        destinos << d;
    }
    return destinos;
}

void AppState::_ligarConexaoAutomatica() {
    ConexaoAutomatica& c = ConexaoAutomatica::instance();
    c.chaveDaConta = [] { return Store::instancia().contaLocal(); };
    c.ler = [](const QString& conta) { return Store::instancia().lerConexaoAutomatica(conta); };
    c.gravar = [](QString conta, QString texto) {
        return Store::instancia().gravarConexaoAutomatica(std::move(conta), std::move(texto));
    };
    c.ligadaPorPadrao = [](const DestinoAutomatico& d) {
        return Store::instancia()
            .readSshLastConnection(d.host.trimmed(), d.porta, d.usuario.trimmed())
            .has_value();
    };
    disconnect(&c, &ConexaoAutomatica::mudou, this, nullptr);
    connect(&c, &ConexaoAutomatica::mudou, this, [this] { notificar(); });
    _contasDaConexaoAutomatica.reset();
}

QCoro::Task<> AppState::iniciarConexoesAutomaticas() {
    const auto contas = [this] {
        return qMakePair(conta ? conta->id : QString(), Store::instancia().contaLocal());
    };
    disconnect(this, &AppState::mudou, &ConexaoAutomatica::instance(), nullptr);
    connect(this, &AppState::mudou, &ConexaoAutomatica::instance(), [this, contas] {
        if (!_contasDaConexaoAutomatica || *_contasDaConexaoAutomatica == contas()) return;
        _contasDaConexaoAutomatica = contas();
        ConexaoAutomatica::instance().pararTudo();
        assincrono::soltar(ConexaoAutomatica::instance().iniciar(destinosAutomaticos()),
                           QStringLiteral("[conexao-automatica] não reiniciei: "));
    });
    _contasDaConexaoAutomatica = contas();
    co_await ConexaoAutomatica::instance().iniciar(destinosAutomaticos());
}

// The account events stream: one subscription while the app is in the foreground,
// reconnected 5 s after it ends, held back by the refusal brake after refused keys.

#include "core/app_state/app_state.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "sync/zu_sync.h"

#include <QCryptographicHash>

namespace {

constexpr qint64 esperaDeReligarMs = 5'000;

QString bandeira(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// One event, applied without holding back the next one.
QCoro::Task<> tratarEvento(AppState* estado, ProviderProfile perfil, ZeViru cliente, QString identidade,
                           ZuEvent evento, qint64 geracaoDasFilas, QString idDaConta) {
    estado->eventosAoVivo = true;
    estado->marcarRedeOk();
    estado->freioDosEventos.registrar(identidade, relogio::agoraMs());
    if (evento.name == u"conversation.updated") {
        const qint64 revisao = evento.revision();
        // The server's revision is the stream position for this conversation.
        if (revisao >= 1) estado->cursorDosEventos = revisao;
        co_await estado->sincronia().puxarUma(perfil, cliente, evento.id(), revisao);
    } else if (evento.name == u"prompt_queue.updated") {
        const QString contaAgora = estado->conta ? estado->conta->id : QString();
        if (estado->envio().geracaoDasFilas() == geracaoDasFilas && contaAgora == idDaConta &&
            estado->_filaMudouPeloEventoGancho)
            co_await estado->_filaMudouPeloEventoGancho(evento.id());
    } else if (evento.name == u"conversation.deleted") {
        const ZuDeletedConversation exclusao = ZuDeletedConversation::fromJson(evento.data);
        co_await estado->sincronia().aplicarExclusaoRemota(exclusao);
    } else if (evento.name == u"ready") {
        const Json* c = json::campo(evento.data, "cursor");
        const qint64 cursor =
            c && c->is_number() ? json::inteiroTruncado(evento.data, "cursor").value_or(0) : 0;
        if (cursor > estado->cursorDosEventos) estado->cursorDosEventos = cursor;
    }
    estado->notificar();
}

void largarAssinatura(std::unique_ptr<FluxoDeEventosZu> fluxo) {
    if (!fluxo) return;
    FluxoDeEventosZu* f = fluxo.release();
    f->disconnect();
    // Its own signal may be running: it goes once control is back in the loop.
    assincrono::soltar(falha_de_sync::cancelarEmSilencio(f), QStringLiteral("[tempo-real] "));
    f->deleteLater();
}

} // namespace

QCoro::Task<QString> AppState::identidadeDaChave(ProviderProfile perfil) {
    const QString chave = co_await provedores().keyOf(perfil.id);
    // Only has to change with the key within one run; never stored or sent.
    const QString resumo =
        QString::fromLatin1(QCryptographicHash::hash(chave.toUtf8(), QCryptographicHash::Sha256).toHex());
    co_return QStringList{perfil.id, perfil.baseUrl, bandeira(perfil.zuSync), bandeira(perfil.guestAccess),
                          resumo}
        .join(u'|');
}

QCoro::Task<> AppState::ligarEventos() {
    const auto perfil = provedores().syncProvider();
    if (!perfil || assinaturaDosEventos || !Store::instance().tempoReal() || ligandoEventos) co_return;
    ligandoEventos = true;
    try {
        co_await _ligarEventos(*perfil);
    } catch (...) {
        ligandoEventos = false;
        throw;
    }
    ligandoEventos = false;
}

QCoro::Task<> AppState::_ligarEventos(ProviderProfile perfil) {
    const QString chave = co_await provedores().keyOf(perfil.id);
    if (chave.isEmpty()) co_return;
    const QString identidade = co_await identidadeDaChave(perfil);
    const qint64 agora = relogio::agoraMs();
    if (!freioDosEventos.podeTentar(identidade, agora)) {
        const auto libera = freioDosEventos.liberaEm();
        if (libera && !(temporizadorDosEventos && temporizadorDosEventos->ativo())) {
            temporizadorDosEventos = std::make_unique<relogio::Temporizador>();
            connect(
                temporizadorDosEventos.get(), &relogio::Temporizador::disparou, this,
                [this] { assincrono::soltar(ligarEventos(), QStringLiteral("[tempo-real] ")); },
                Qt::QueuedConnection);
            temporizadorDosEventos->iniciar(std::max<qint64>(0, *libera - agora) + 1'000);
        }
        co_return;
    }
    if (assinaturaDosEventos) co_return;
    const ZeViru cliente(perfil.baseUrl, chave, ZeViru::limitePadraoMs);
    const qint64 geracaoDasFilas = envio().geracaoDasFilas();
    const QString idDaConta = conta ? conta->id : QString();
    auto fluxo = cliente.eventos(cursorDosEventos);
    FluxoDeEventosZu* f = fluxo.get();
    connect(f, &FluxoDeEventosZu::evento, this, [=, this](const ZuEvent& evento) {
        assincrono::soltar(
            tratarEvento(this, perfil, cliente, identidade, evento, geracaoDasFilas, idDaConta),
            QStringLiteral("[tempo-real] evento nao aplicado: "));
    });
    connect(f, &FluxoDeEventosZu::falhou, this, [this, identidade](std::exception_ptr erro) {
        freioDosEventos.registrar(identidade, relogio::agoraMs(), erro);
        _religarEventos();
    });
    connect(f, &FluxoDeEventosZu::terminou, this, [this] { _religarEventos(); });
    assinaturaDosEventos = std::move(fluxo);
    f->ouvir();
}

void AppState::_religarEventos() {
    eventosAoVivo = false;
    largarAssinatura(std::move(assinaturaDosEventos));
    temporizadorDosEventos = std::make_unique<relogio::Temporizador>();
    connect(
        temporizadorDosEventos.get(), &relogio::Temporizador::disparou, this,
        [this] { assincrono::soltar(ligarEventos(), QStringLiteral("[tempo-real] ")); },
        Qt::QueuedConnection);
    temporizadorDosEventos->iniciar(esperaDeReligarMs);
    notificar();
}

QCoro::Task<> AppState::desligarEventos() {
    largarAssinatura(std::move(assinaturaDosEventos));
    temporizadorDosEventos.reset();
    eventosAoVivo = false;
    co_return;
}

void AppState::marcarRedeOk() {
    if (!falhaDeRedeEm) return;
    falhaDeRedeEm.reset();
    notificar();
}

void AppState::marcarFalhaDeRede() {
    falhaDeRedeEm = relogio::agoraMs();
    notificar();
}

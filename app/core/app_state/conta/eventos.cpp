// The account events stream: one subscription while the app is in the foreground,
// reconnected 5 s after it ends, held back by the refusal brake after refused keys.

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <QCryptographicHash>

namespace {

constexpr qint64 esperaDeReligarMs = 5'000;

QString bandeira(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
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

QCoro::Task<> SessaoDaConta::_tratarEvento(ProviderProfile perfil, ZuSync cliente, QString identidade,
                                           ZuEvent evento, qint64 geracaoDasFilas, QString idDaConta) {
    _eventosAoVivo = true;
    marcarRedeOk();
    _freioDosEventos.registrar(identidade, relogio::agoraMs());
    if (evento.name == u"conversation.updated") {
        const qint64 revisao = evento.revision();
        // The server's revision is the stream position for this conversation.
        if (revisao >= 1) _cursorDosEventos = revisao;
        co_await _anfitriao.puxarConversaDaConta(perfil, cliente, evento.id(), revisao);
    } else if (evento.name == u"prompt_queue.updated") {
        const QString contaAgora = _conta ? _conta->id : QString();
        if (_anfitriao.geracaoDasFilas() == geracaoDasFilas && contaAgora == idDaConta)
            co_await _anfitriao.filaMudouPeloEvento(evento.id());
    } else if (evento.name == u"conversation.deleted") {
        const ZuDeletedConversation exclusao = ZuDeletedConversation::fromJson(evento.data);
        co_await _anfitriao.aplicarExclusaoRemota(exclusao);
    } else if (evento.name == u"ready") {
        const Json* c = json::campo(evento.data, "cursor");
        const qint64 cursor =
            c && c->is_number() ? json::inteiroTruncado(evento.data, "cursor").value_or(0) : 0;
        if (cursor > _cursorDosEventos) _cursorDosEventos = cursor;
    }
    Q_EMIT mudou();
}

QCoro::Task<QString> SessaoDaConta::identidadeDaChave(ProviderProfile perfil) {
    const QString chave = co_await _anfitriao.chaveDoPerfil(perfil.id);
    // Only has to change with the key within one run; never stored or sent.
    const QString resumo =
        QString::fromLatin1(QCryptographicHash::hash(chave.toUtf8(), QCryptographicHash::Sha256).toHex());
    co_return QStringList{perfil.id, perfil.baseUrl, bandeira(perfil.zuSync), bandeira(perfil.guestAccess),
                          resumo}
        .join(u'|');
}

QCoro::Task<> SessaoDaConta::ligarEventos() {
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil || _assinaturaDosEventos || !servicos::store().tempoReal() || _ligandoEventos) co_return;
    _ligandoEventos = true;
    try {
        co_await _ligarEventos(*perfil);
    } catch (...) {
        _ligandoEventos = false;
        throw;
    }
    _ligandoEventos = false;
}

QCoro::Task<> SessaoDaConta::_ligarEventos(ProviderProfile perfil) {
    const QString chave = co_await _anfitriao.chaveDoPerfil(perfil.id);
    if (chave.isEmpty()) co_return;
    const QString identidade = co_await identidadeDaChave(perfil);
    const qint64 agora = relogio::agoraMs();
    if (!_freioDosEventos.podeTentar(identidade, agora)) {
        const auto libera = _freioDosEventos.liberaEm();
        if (libera && !(_temporizadorDosEventos && _temporizadorDosEventos->ativo())) {
            _temporizadorDosEventos = std::make_unique<relogio::Temporizador>();
            connect(
                _temporizadorDosEventos.get(), &relogio::Temporizador::disparou, this,
                [this] { assincrono::soltar(ligarEventos(), QStringLiteral("[tempo-real] ")); },
                Qt::QueuedConnection);
            _temporizadorDosEventos->iniciar(std::max<qint64>(0, *libera - agora) + 1'000);
        }
        co_return;
    }
    if (_assinaturaDosEventos) co_return;
    const ZuSync cliente(perfil.baseUrl, chave, ZuSync::limitePadraoMs);
    const qint64 geracaoDasFilas = _anfitriao.geracaoDasFilas();
    const QString idDaConta = _conta ? _conta->id : QString();
    auto fluxo = cliente.eventos(_cursorDosEventos);
    FluxoDeEventosZu* f = fluxo.get();
    connect(f, &FluxoDeEventosZu::evento, this, [=, this](const ZuEvent& evento) {
        assincrono::soltar(_tratarEvento(perfil, cliente, identidade, evento, geracaoDasFilas, idDaConta),
                           QStringLiteral("[tempo-real] evento nao aplicado: "));
    });
    connect(f, &FluxoDeEventosZu::falhou, this, [this, identidade](std::exception_ptr erro) {
        _freioDosEventos.registrar(identidade, relogio::agoraMs(), erro);
        _religarEventos();
    });
    connect(f, &FluxoDeEventosZu::terminou, this, [this] { _religarEventos(); });
    _assinaturaDosEventos = std::move(fluxo);
    f->ouvir();
}

void SessaoDaConta::_religarEventos() {
    _eventosAoVivo = false;
    largarAssinatura(std::move(_assinaturaDosEventos));
    _temporizadorDosEventos = std::make_unique<relogio::Temporizador>();
    connect(
        _temporizadorDosEventos.get(), &relogio::Temporizador::disparou, this,
        [this] { assincrono::soltar(ligarEventos(), QStringLiteral("[tempo-real] ")); },
        Qt::QueuedConnection);
    _temporizadorDosEventos->iniciar(esperaDeReligarMs);
    Q_EMIT mudou();
}

QCoro::Task<> SessaoDaConta::desligarEventos() {
    largarAssinatura(std::move(_assinaturaDosEventos));
    _temporizadorDosEventos.reset();
    _eventosAoVivo = false;
    co_return;
}

void SessaoDaConta::marcarRedeOk() {
    if (!_falhaDeRedeEm) return;
    _falhaDeRedeEm.reset();
    Q_EMIT mudou();
}

void SessaoDaConta::marcarFalhaDeRede() {
    _falhaDeRedeEm = relogio::agoraMs();
    Q_EMIT mudou();
}

void SessaoDaConta::pararTemporizadores() {
    _temporizadorDosEventos.reset();
    _pulsoDoAparelho.reset();
}

QCoro::Task<> SessaoDaConta::encerrarEventos() {
    std::unique_ptr<FluxoDeEventosZu> fluxo = std::move(_assinaturaDosEventos);
    _eventosAoVivo = false;
    if (!fluxo) co_return;
    fluxo->disconnect();
    co_await falha_de_sync::cancelarEmSilencio(fluxo.get());
}

QCoro::Task<> SessaoDaConta::ligarEventosPeloGancho() {
    if (_ligarEventosGancho)
        co_await _ligarEventosGancho();
    else
        co_await ligarEventos();
}

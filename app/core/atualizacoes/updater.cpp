/*
 * Polls the update manifest, compares its version code with the running build and announces a
 * newer one. vigiar starts a repeating timer whose ticks run verificarEBaixar; that reads the
 * manifest, stores the result and starts the notice as a detached task. The notice's button leads
 * to abrirPaginaDaVersao. instalar waits until no work blocks it and then merely checks again. The
 * screens follow the phase, error and flags through the mudou signal, so a change to these has to
 * be followed by it.
 */
#include "core/atualizacoes/updater.h"

#include "core/atualizacoes/historico_atualizacoes.h"
#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/diagnostico/log_local.h"
#include "core/registros/presets.h"
#include "data/store.h"
#include "llm/registry.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/pacote.h"
#include "plataforma/plataforma.h"

#include <QPointer>

namespace {

constexpr qint64 kVigiaMs = 60'000;
constexpr qint64 kEsperaOciosoMs = 1'000;

} // namespace

UpdateInfo UpdateInfo::fromJson(const Json& objeto) {
    using detalhes_lancamento::comoTexto;
    using detalhes_lancamento::primeiro;
    UpdateInfo i;
    // Without a code the version counts as 0, which is not above codigoEmUso's own fallback of 0,
    // so no notice follows.
    i.versionCode = json::inteiroTruncado(objeto, "version_code").value_or(0);
    if (const Json* v = json::campo(objeto, "version_name")) i.versionName = comoTexto(*v);
    if (const Json* v = json::campo(objeto, "url")) i.url = comoTexto(*v);
    if (const Json* v = primeiro(objeto, {"notas", "notes"})) i.notas = comoTexto(*v);
    if (const Json* v = primeiro(objeto, {"detalhes", "details"}))
        i.secoes = SecaoDetalhesLancamento::listaDoJson(*v);
    if (const Json* v = json::campo(objeto, "obrigatoria")) {
        if (!v->is_boolean()) throw json::ErroDeFormato("obrigatoria não é booleano");
        i.obrigatoria = v->get<bool>();
    }
    // Read for their form only: nothing is downloaded on this desktop.
    (void)json::inteiroTruncado(objeto, "tamanho");
    if (const Json* v = json::campo(objeto, "variantes")) {
        // A malformed variant rejects the whole manifest, even though its contents go unused; the
        // check then keeps the previous info.
        if (!v->is_object()) throw json::ErroDeFormato("variantes não é objeto");
        for (const auto& [_, variante] : v->items())
            if (!variante.is_object()) throw json::ErroDeFormato("variante não é objeto");
    }
    return i;
}

Updater::Updater(AnfitriaoDaAtualizacao& anfitriao)
    : _anfitriao(anfitriao), _manifesto(enderecoPadraoDoManifesto()) {}

QUrl Updater::enderecoPadraoDoManifesto() {
    const QString p = plataforma::nome();
    return QUrl(u"https://" + presets::dominioDaCasa() + u"/dl/" + QString::fromUtf16(kSegmentoDeAcesso) +
                u'/' + p + u"/update-" + p + u".json");
}

QUrl Updater::paginaDeDownload() {
    return QUrl(u"https://" + presets::dominioDaCasa() + u"/baixar/" + plataforma::nome() + u'/');
}

qint64 Updater::codigoEmUso() {
    // The whole build number: manifests carry whole codes, so the reduced one shown
    // elsewhere would make every build past 999 look old.
    bool ok = false;
    const qint64 build = plataforma::informacaoDoPacote().build.trimmed().toLongLong(&ok);
    // An empty or non-numeric build gives 0, so any positive manifest code counts as newer. " 1042
    // " is trimmed and gives 1042.
    return ok ? build : 0;
}

void Updater::_definirFase(UpdateFase fase) {
    _fase = fase;
    Q_EMIT mudou();
}

void Updater::vigiar() {
    pararDeVigiar();
    _vigia = std::make_unique<relogio::Temporizador>();
    _vigia->setRepetir(true);
    // The first tick comes after a full interval; starting the watch does not itself check. The
    // phases listed here belong to an update in progress, which a check would overwrite with its
    // own phase.
    connect(_vigia.get(), &relogio::Temporizador::disparou, this, [this] {
        if (_fase == UpdateFase::pronto || _fase == UpdateFase::baixando ||
            _fase == UpdateFase::verificando || _fase == UpdateFase::instalando)
            return;
        assincrono::soltar(verificarEBaixar(), "[atualizacao] checagem: ");
    });
    _vigia->iniciar(kVigiaMs);
}

void Updater::pararDeVigiar() {
    // Destroying the timer ends the ticks, but a check already started is detached from it and
    // runs on.
    _vigia.reset();
}

QCoro::Task<UpdateInfo> Updater::_lerManifesto() {
    QList<QPair<QByteArray, QByteArray>> cabecalhos;
    cabecalhos.append(
        {QByteArrayLiteral("User-Agent"), (u"ChatLumoraIA/" + registry::versaoDoApp()).toUtf8()});
    const auto r = co_await historico_atualizacoes::obter(_manifesto, std::move(cabecalhos));
    if (r.status >= 400) throw FalhaDaAtualizacao(u"manifesto respondeu " + QString::number(r.status));
    const auto valor = json::tentarLer(historico_atualizacoes::decodificar(r));
    if (!valor || !valor->is_object()) throw json::ErroDeFormato("manifesto inválido");
    co_return UpdateInfo::fromJson(*valor);
}

QCoro::Task<> Updater::verificarEBaixar() {
    // The phase doubles as the lock: it is set before the first co_await, so a call arriving
    // during the download returns here.
    if (_fase == UpdateFase::checando) co_return;
    _erro.reset();
    _definirFase(UpdateFase::checando);
    try {
        UpdateInfo nova = co_await _lerManifesto();
        _ultimaChecagem = QDateTime::currentDateTime();
        // A dismissal holds for one version: dismissed at 120, it survives further reads of 120
        // and is cleared by 121. The comparison needs the old info, so it must come before the
        // assignment.
        if (_info && _info->versionCode != nova.versionCode) _dispensada = false;
        _info = nova;
        _versaoNova = nova.versionCode > codigoEmUso();
        // The notice runs detached so that the check ends without waiting for it. Moving `nova` is
        // possible only now, after it was copied and compared.
        if (_versaoNova) assincrono::soltar(_avisarVersaoNova(std::move(nova)), "[atualizacao] aviso: ");
    } catch (...) {
        // Silent: the next tick tries again.
    }
    // Reached after success and failure alike; without it the guard at the top would turn away
    // each later check.
    _definirFase(UpdateFase::parado);
}

QCoro::Task<> Updater::_avisarVersaoNova(UpdateInfo info) {
    Store& store = _anfitriao.store();
    if (codigoEmUso() >= info.versionCode || store.versaoNovaAvisada() >= info.versionCode) co_return;
    // The code is recorded before the notice is shown, so overlapping or later checks find it
    // already announced. If recording answers false, no notice appears and the next check comes
    // here again.
    if (!co_await store.setVersaoNovaAvisada(info.versionCode)) co_return;
    const bool mostrou = co_await _anfitriao.notificacoes().avisarAtualizacao(
        [eu = QPointer<Updater>(this)] {
            // The button may be pressed after the updater is gone; the QPointer is then null and
            // the press does nothing.
            if (eu) assincrono::soltar(eu->abrirPaginaDaVersao(), "[atualizacao] página: ");
        },
        QStringLiteral("Baixar"), u"Chat Lumora IA " + info.versionName + u" chegou");
    _anfitriao.log().registrar(QStringLiteral("atualizacao_aviso_sistema"),
                               mostrou ? QStringLiteral("info") : QStringLiteral("aviso"),
                               Json{{"versao", info.versionCode}, {"mostrou", mostrou}});
}

QCoro::Task<> Updater::abrirPaginaDaVersao() {
    const QUrl pagina = paginaDeDownload();
    QString falha;
    try {
        // The installed function takes precedence over the platform's opener. Both a false answer
        // and a standard exception end as text in _erro.
        const bool abriu = abrirNoNavegador ? abrirNoNavegador(pagina) : abrir_externo::abrir(pagina);
        if (!abriu) falha = QStringLiteral("o navegador não abriu o endereço");
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!falha.isEmpty()) {
        _erro = u"não consegui abrir a página da versão nova: " + falha;
        Q_EMIT mudou();
    }
    // The body has no co_await, so this statement is what makes the function a coroutine.
    co_return;
}

void Updater::dispensar() {
    _dispensada = true;
    Q_EMIT mudou();
}

QCoro::Task<> Updater::instalar() {
    // While blocked, the call only marks the installation as postponed and returns; the timer
    // repeats it later. Further calls reuse the timer already waiting.
    if (bloqueadaPorTrabalho()) {
        _instalacaoAdiada = true;
        Q_EMIT mudou();
        if (!_esperaOcioso) {
            _esperaOcioso = std::make_unique<relogio::Temporizador>();
            _esperaOcioso->setRepetir(true);
            connect(_esperaOcioso.get(), &relogio::Temporizador::disparou, this, [this] {
                if (bloqueadaPorTrabalho()) return;
                // The timer is still emitting its signal, so it can't be destroyed on the spot.
                // Releasing it first empties the pointer, which lets instalar create a new timer
                // if work has started again.
                _esperaOcioso.release()->deleteLater();
                assincrono::soltar(instalar(), "[atualizacao] instalar: ");
            });
            _esperaOcioso->iniciar(kEsperaOciosoMs);
        }
        co_return;
    }
    // A direct call may arrive once work has ended but before the waiting timer ticks; dropping
    // the timer prevents a second run.
    _esperaOcioso.reset();
    if (_instalacaoAdiada) {
        _instalacaoAdiada = false;
        Q_EMIT mudou();
    }
    // No installer file ever exists here: back to idle and look again.
    _definirFase(UpdateFase::parado);
    co_await verificarEBaixar();
}

/*
 * Keeps the phone's view of its paired computers current while the application is in the
 * foreground, and mirrors those computers as chat providers that point to a local pocket server. A
 * repeating timer and the return to the foreground both start a refresh of the bridge; leaving the
 * foreground closes its connections. Each change the bridge signals starts a provider sync and is
 * passed on through this object's own signal. Syncs do not overlap: one runs, and requests made
 * meanwhile merge into one further round. Coroutines here can outlast the object, so they check a
 * `QPointer` after waiting before they touch members again.
 */
#include "ia_local/ponte/ponte_app.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"

#include <QGuiApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

PonteCelularApp::PonteCelularApp(std::unique_ptr<PonteDoCelular> ponte,
                                 std::optional<ProvedoresDoCelular> provedores, QObject* pai)
    : QObject(pai), _ponte(std::move(ponte)), _provedores(std::move(provedores)) {
    _relogio.setRepetir(true);
    connect(&_relogio, &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(atualizar(), u"[ponte] atualizar: "_s); });
    connect(_ponte.get(), &PonteDoCelular::mudou, this, &PonteCelularApp::_mudou);
    // The application's own lifecycle drives the foreground. A window that only lost the focus
    // (inactive) is still in view on a desktop, where chats stream through this bridge while the
    // person looks at another window: only hiding or suspending the application leaves it.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState estado) {
            if (estado != Qt::ApplicationInactive) didChangeAppLifecycleState(estado);
        });
    // Stays idle if the bridge has no computer yet; `_mudou` arms the timer once the list is
    // loaded or a pairing adds one.
    _armarRelogio();
}

PonteCelularApp::~PonteCelularApp() {
    _relogio.parar();
    // Members are destroyed before the QObject base drops its connections, so a signal from the
    // bridge in between would reach a half-destroyed object.
    disconnect(_ponte.get(), nullptr, this, nullptr);
}

ServidorDeBolso& PonteCelularApp::bolso() {
    // The server refers to `*_ponte`; `_ponte` is declared before `_bolso` and so is destroyed
    // after it.
    if (!_bolso) _bolso = std::make_unique<ServidorDeBolso>(*_ponte, &PonteCelularApp::textoOfflineParaTeste);
    return *_bolso;
}

QCoro::Task<> PonteCelularApp::sincronizarProvedoresParaTeste() {
    if (_sincronizando) {
        _outraSincronizacao = true;
        co_return;
    }
    QPointer<PonteCelularApp> eu(this);
    _sincronizando = true;
    // Lowers the flag on each way out, an exception included; otherwise one failed sync would
    // block the later ones. The pointer check covers an object destroyed during a wait.
    struct Limpar {
        QPointer<PonteCelularApp> eu;
        ~Limpar() {
            if (eu) eu->_sincronizando = false;
        }
    } limpar{eu};
    do {
        // Cleared before the round, so a change that arrives during its waits asks for another.
        // Three changes in one round still cost a single extra round.
        _outraSincronizacao = false;
        co_await _sincronizarUmaVez();
        if (!eu) co_return;
    } while (_outraSincronizacao);
}

QCoro::Task<> PonteCelularApp::_sincronizarUmaVez() {
    QPointer<PonteCelularApp> eu(this);
    const QList<PcPareado> pcs = _ponte->pcs();
    ServidorDeBolso& servidor = bolso();
    // Started before the providers are written, because their address contains the server's port.
    if (!pcs.isEmpty()) co_await servidor.iniciar();
    if (!eu) co_return;
    if (_provedores) {
        // A copy in the coroutine's frame keeps the callbacks valid even if this object goes away
        // during a wait.
        const ProvedoresDoCelular prov = *_provedores;
        QStringList queridos;
        for (const PcPareado& p : pcs)
            queridos << p.idDoProvedor();
        const QList<ProviderProfile> antes = prov.perfis();
        for (const ProviderProfile& p : antes) {
            // Only ids with the bridge's prefix can be removed; providers from elsewhere are left
            // alone.
            if (!p.id.startsWith(QString::fromUtf16(kPrefixoDoProvedor)) || queridos.contains(p.id)) continue;
            prov.esquecerChave(p.id);
            co_await prov.remover(p.id);
            if (!eu) co_return;
        }
        for (const PcPareado& pc : pcs) {
            std::optional<ProviderProfile> atual;
            for (const ProviderProfile& p : prov.perfis())
                if (p.id == pc.idDoProvedor()) atual = p;
            const QString nome = idioma::t(u"IA do meu PC ({pc})"_s).replace(u"{pc}"_s, pc.nome);
            const QString base = u"http://127.0.0.1:"_s + QString::number(servidor.porta().value_or(0)) +
                                 u'/' + pc.pc + u"/v1"_s;
            // The model the computer last reported comes first, then the one already saved, then
            // the placeholder "pc", so the profile never has an empty model.
            QString modelo = _ponte->modeloDe(pc.pc);
            if (modelo.isEmpty() && atual) modelo = atual->model;
            if (modelo.isEmpty()) modelo = u"pc"_s;
            // Done before the unchanged check below, because that comparison does not look at the
            // token and a new one would otherwise be missed.
            prov.guardarChave(pc.idDoProvedor(), servidor.token());
            if (atual && atual->name == nome && atual->baseUrl == base && atual->model == modelo) continue;
            ProviderProfile perfil;
            if (atual) {
                // Starting from the saved profile keeps the fields that are not set below.
                perfil = *atual;
            } else {
                perfil.id = pc.idDoProvedor();
                perfil.kind = ProviderKind::openai;
                perfil.presetId = u"lumora-local"_s;
                perfil.access = ProviderAccess::api;
            }
            perfil.name = nome;
            perfil.baseUrl = base;
            perfil.model = modelo;
            perfil.models = {modelo};
            perfil.supportsVision = false;
            co_await prov.salvar(perfil);
            if (!eu) co_return;
        }
    }
    if (pcs.isEmpty()) co_await servidor.parar();
    if (eu) _armarRelogio();
}

// Takes any state but active as having left the foreground; the constructor's connection filters
// out the inactive state first. `antes` limits the closing to the moment of leaving, so going from
// hidden to suspended does not repeat it.
void PonteCelularApp::didChangeAppLifecycleState(Qt::ApplicationState estado) {
    const bool antes = _primeiroPlano;
    _primeiroPlano = estado == Qt::ApplicationActive;
    if (_primeiroPlano && !_ponte->pcs().isEmpty())
        assincrono::soltar(atualizar(), u"[ponte] atualizar: "_s);
    else if (!_primeiroPlano && antes)
        assincrono::soltar(_ponte->encerrar(), u"[ponte] encerrar: "_s);
    _armarRelogio();
}

QCoro::Task<> PonteCelularApp::atualizar() {
    co_await _ponte->atualizarEstados();
}

QCoro::Task<PcPareado> PonteCelularApp::parear(QString convite, QString nomeDoAparelho) {
    QPointer<PonteCelularApp> eu(this);
    PcPareado pc = co_await _ponte->parear(std::move(convite), std::move(nomeDoAparelho));
    if (eu) assincrono::soltar(atualizar(), u"[ponte] atualizar: "_s);
    co_return pc;
}

// Tests the specific error types first; an exception of another type gets the general sentence at
// the end.
QString PonteCelularApp::explicarErro(const std::exception& erro) {
    if (const auto* c = dynamic_cast<const ConviteInvalido*>(&erro))
        return c->motivo() == u"vencido" ? idioma::t(u"Este QR venceu. Gere outro no computador."_s)
                                         : idioma::t(u"Este QR não é da IA local do Lumora."_s);
    if (const auto* r = dynamic_cast<const PonteRecusada*>(&erro))
        return r->motivo() == u"convite"
                   ? idioma::t(u"O PC recusou: este QR já foi usado ou venceu. Gere outro no computador."_s)
                   : idioma::t(u"O PC recusou o pareamento."_s);
    if (dynamic_cast<const PonteSemConexao*>(&erro))
        return idioma::t(
            u"Não achei o PC. Confira se ele está ligado, com a IA local e \"Usar no celular\" "
            u"ligados, e se os dois estão na mesma rede — ou entre na mesma conta Lumora nos dois."_s);
    return idioma::t(u"Não consegui parear agora. Tente de novo."_s);
}

QString PonteCelularApp::textoOfflineParaTeste(const QString& nome, const QString& tipo) {
    QString t;
    if (tipo == u"motor")
        t = idioma::t(u"A IA local do seu PC ({pc}) está desligada. Ligue em IA local no computador."_s);
    else if (tipo == u"revogado")
        t = idioma::t(
            u"O acesso deste celular foi revogado no PC ({pc}). Pareie de novo em Ajustes › IA do meu PC."_s);
    else
        t = idioma::t(
            u"Seu PC ({pc}) não respondeu: ele pode estar dormindo, desligado ou com a IA local desligada."_s);
    // Filled in after translation, so each language can place the name where its sentence needs
    // it.
    return t.replace(u"{pc}"_s, nome);
}

// Stopping first makes each call begin a full interval. Without a paired computer, or outside the
// foreground, the timer stays stopped.
void PonteCelularApp::_armarRelogio() {
    _relogio.parar();
    if (_primeiroPlano && !_ponte->pcs().isEmpty()) _relogio.iniciar(kIntervaloMs);
}

void PonteCelularApp::_mudou() {
    assincrono::soltar(sincronizarProvedoresParaTeste(), u"[ponte] provedores: "_s);
    // The paired list may have gained or lost its first computer.
    if (_relogio.ativo() != (_primeiroPlano && !_ponte->pcs().isEmpty())) _armarRelogio();
    Q_EMIT mudou();
}

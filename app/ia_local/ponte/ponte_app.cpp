#include "ia_local/ponte/ponte_app.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"

#include <QPointer>

using namespace Qt::StringLiterals;

PonteCelularApp::PonteCelularApp(std::unique_ptr<PonteDoCelular> ponte, QObject* pai)
    : QObject(pai), _ponte(std::move(ponte)) {
    _relogio.setRepetir(true);
    connect(&_relogio, &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(atualizar(), u"[ponte] atualizar: "_s); });
    connect(_ponte.get(), &PonteDoCelular::mudou, this, &PonteCelularApp::_mudou);
    _armarRelogio();
}

PonteCelularApp::~PonteCelularApp() {
    _relogio.parar();
}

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

QString PonteCelularApp::_textoOffline(const QString& nome, const QString& tipo) {
    QString t;
    if (tipo == u"motor")
        t = idioma::t(u"A IA local do seu PC ({pc}) está desligada. Ligue em IA local no computador."_s);
    else if (tipo == u"revogado")
        t = idioma::t(
            u"O acesso deste celular foi revogado no PC ({pc}). Pareie de novo em Ajustes › IA do meu PC."_s);
    else
        t = idioma::t(
            u"Seu PC ({pc}) não respondeu: ele pode estar dormindo, desligado ou com a IA local desligada."_s);
    return t.replace(u"{pc}"_s, nome);
}

void PonteCelularApp::_armarRelogio() {
    _relogio.parar();
    if (_primeiroPlano && !_ponte->pcs().isEmpty()) _relogio.iniciar(kIntervaloMs);
}

void PonteCelularApp::_mudou() {
    // The paired list may have gained or lost its first computer.
    if (_relogio.ativo() != (_primeiroPlano && !_ponte->pcs().isEmpty())) _armarRelogio();
    Q_EMIT mudou();
}

#include "mensagens/janelas_mensagens.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/janela_secundaria.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "mensagens/controle_conversa_local.h"
#include "mensagens/janela_mensagens_relay.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/mensagens_estado.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <cmath>

namespace janelas_mensagens {

namespace {

[[noreturn]] void recusar() {
    throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_qs));
}

// What one window holds while it exists; the callbacks given to the windows service share it.
struct Janela {
    QPointer<QWidget> tela;
    QString caixaId;
    QString conversaId;
    SessaoDeMensagens sessao;
    QString canal;
    AparenciaJanelaConversa aparencia;
    bool aberta = true;
    QList<std::function<void()>> liberacoes;
    std::unique_ptr<ControleConversaLocal> controle;
    std::unique_ptr<RelayPaiConversaMensagens> relay;

    bool valida() const {
        if (!aberta || !sessao.atual() || janela_secundaria::janelaSecundaria()) return false;
        const std::optional<ContaMensageiro> conta = MensagensEstado::instance().conta(caixaId);
        return conta && conta->canal() == canal;
    }
};

std::function<QString()>& modoDoTema() {
    static std::function<QString()> modo;
    return modo;
}

} // namespace

void instalarModoDoTema(std::function<QString()> modo) {
    modoDoTema() = std::move(modo);
}

double escalaDoTexto() {
    const double escala = Store::instance().fontScale();
    if (!std::isfinite(escala)) return 1.0;
    return std::clamp(escala, 0.5, 3.0);
}

AparenciaJanelaConversa aparenciaAtual() {
    AparenciaJanelaConversa a;
    const QString tema = modoDoTema() ? modoDoTema()() : u"system"_qs;
    a.tema = tema == u"light" || tema == u"dark" ? tema : u"system"_qs;
    a.escalaFonte = escalaDoTexto();
    const QString idioma = Idioma::codigo();
    a.idioma = idioma == u"en" || idioma == u"es" || idioma == u"ja" ? idioma : u"pt"_qs;
    a.pidPai = QCoreApplication::applicationPid();
    return a;
}

QString chaveDaJanela(const QString& contaLumora, const QString& caixaId, const QString& conversaId) {
    return QString::fromStdString(
        json::compacto(Json::array({json::js(contaLumora), json::js(caixaId), json::js(conversaId)})));
}

QCoro::Task<ResultadoJanelaFlutuante> abrirJanelaMensagens(QWidget* tela, QString caixaId,
                                                           QString conversaId) {
    if (janela_secundaria::janelaSecundaria()) co_return ResultadoJanelaFlutuante::indisponivel;
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    const std::optional<ContaMensageiro> conta = MensagensEstado::instance().conta(caixaId);
    if (!sessao.atual() || sessao.conta().isEmpty() || !conta || conversaId.isEmpty() || !tela)
        co_return ResultadoJanelaFlutuante::falhou;

    auto j = std::make_shared<Janela>();
    j->tela = tela;
    j->caixaId = caixaId;
    j->conversaId = conversaId;
    j->sessao = sessao;
    j->canal = conta->canal();
    j->aparencia = aparenciaAtual();
    const std::weak_ptr<Janela> fraca = j;
    const auto valida = [fraca] {
        const std::shared_ptr<Janela> j = fraca.lock();
        return j && j->valida();
    };

    const auto preparar = [j, valida]() -> QCoro::Task<LancamentoDoFilho> {
        if (!j->valida()) recusar();
        // The website chat's notification settings open in the main window (the settings
        // dialog is not in this program yet: the child's request is refused).
        j->controle = std::make_unique<ControleConversaLocal>([] { recusar(); }, j->caixaId, j->conversaId,
                                                              j->sessao, true);
        j->relay = co_await RelayPaiConversaMensagens::abrir(valida, j->aparencia, j->controle.get());
        const ConfiguracaoJanelaMensagens& c = j->relay->configuracao();
        co_return LancamentoDoFilho{c.argumentosPublicos(), {c.argumentoSecreto()}};
    };
    const auto atividade = [fraca] {
        const std::shared_ptr<Janela> j = fraca.lock();
        return j && j->relay && j->relay->emAtividade();
    };
    // The end holds the window's state until it ran: the service keeps this callback.
    const auto encerrar = [j]() -> QCoro::Task<> {
        j->aberta = false;
        const QList<std::function<void()>> liberacoes = j->liberacoes;
        for (const auto& f : liberacoes)
            f();
        if (j->relay) co_await j->relay->revogar();
        if (j->controle) j->controle->dispose();
        j->relay.reset();
        j->controle.reset();
    };
    co_return co_await JanelasFlutuantes::instance().abrirMensagens(
        valida, encerrar, chaveDaJanela(sessao.conta(), caixaId, conversaId), atividade, preparar);
}

std::optional<QString> avisoDaAbertura(ResultadoJanelaFlutuante resultado) {
    switch (resultado) {
    case ResultadoJanelaFlutuante::abriu:
        return std::nullopt;
    case ResultadoJanelaFlutuante::jaAberta:
        return idioma::t(u"Esta conversa já está aberta em outra janela."_qs);
    case ResultadoJanelaFlutuante::limite:
        return idioma::t(u"Você pode manter até 2 conversas em janelas separadas."_qs);
    case ResultadoJanelaFlutuante::indisponivel:
    case ResultadoJanelaFlutuante::falhou:
        return idioma::t(u"Não foi possível abrir a janela de Mensagens."_qs);
    }
    return std::nullopt;
}

} // namespace janelas_mensagens

/*
 * Opens a conversation in a detached window and keeps the main process's side of it until the
 * window closes. Opening captures the session, account channel and appearance in one shared state,
 * then gives the windows service callbacks that check validity, prepare the controller and relay,
 * report activity and tear down. Validity is computed afresh at each call, so a changed session or
 * account is noticed without updating any flag. Requests for a website chat's notification
 * settings come back through the controller and are shown over the main window.
 */
#include "mensagens/janela/janelas_mensagens.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/janela_secundaria.h"
#include "core/base/sinal_de_fim.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/janela/janela_mensagens_relay.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/mensagens_estado.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <cmath>

namespace janelas_mensagens {

namespace {

// The one refusal used for an invalid state here; it throws, so code after a call can rely on the
// checked condition.
[[noreturn]] void recusar() {
    throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_qs));
}

// What one window holds while it exists; the callbacks given to the windows service share it.
struct Janela {
    MensagensEstado* estado = nullptr;
    QPointer<QWidget> tela;
    QString caixaId;
    QString conversaId;
    SessaoDeMensagens sessao;
    QString canal;
    AparenciaJanelaConversa aparencia;
    // Stays true until the teardown begins; from then on the validity check fails whatever the
    // session says.
    bool aberta = true;
    QList<std::function<void()>> liberacoes;
    // The relay works on this controller without owning it. Members are destroyed in reverse
    // order, so declared this way the relay goes first.
    std::unique_ptr<ControleConversaLocal> controle;
    std::unique_ptr<RelayPaiConversaMensagens> relay;

    bool valida() const {
        if (!aberta || !sessao.atual() || janela_secundaria::janelaSecundaria()) return false;
        const std::optional<ContaMensageiro> conta = estado->conta(caixaId);
        // The channel is compared with the one captured at opening: an account removed, or now on
        // another channel under the same inbox id, makes the window invalid.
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

double escalaDoTexto(const Store& store) {
    const double escala = store.fontScale();
    // NaN would pass through the clamp unchanged, so non-finite values are replaced first. Finite
    // ones are bounded: 0.2 becomes 0.5 and 4.2 becomes 3.0.
    if (!std::isfinite(escala)) return 1.0;
    return std::clamp(escala, 0.5, 3.0);
}

AparenciaJanelaConversa aparenciaAtual(const Store& store) {
    AparenciaJanelaConversa a;
    const QString tema = modoDoTema() ? modoDoTema()() : u"system"_qs;
    a.tema = tema == u"light" || tema == u"dark" ? tema : u"system"_qs;
    a.escalaFonte = escalaDoTexto(store);
    const QString idioma = Idioma::codigo();
    // A language outside these three falls back to Portuguese, so "fr" gives "pt".
    a.idioma = idioma == u"en" || idioma == u"es" || idioma == u"ja" ? idioma : u"pt"_qs;
    a.pidPai = QCoreApplication::applicationPid();
    return a;
}

// Encoding the three ids as a JSON array keeps their borders: "a,b" with "c" and "a" with "b,c"
// give different keys, which a plain join by commas would not.
QString chaveDaJanela(const QString& contaLumora, const QString& caixaId, const QString& conversaId) {
    return QString::fromStdString(
        json::compacto(Json::array({json::js(contaLumora), json::js(caixaId), json::js(conversaId)})));
}

// Ends as soon as the settings have opened, not when they close. Success needs both the opener's
// callback and a window still valid at that moment; anything else throws.
QCoro::Task<> notificacoesNoPai(QPointer<QWidget> contexto, QString caixaId, SessaoDeMensagens sessao,
                                QPointer<ControleConversaMensagens> controle, std::function<bool()> valida,
                                AbridorDeNotificacoesSite abrir) {
    if (!valida() || !contexto || !controle || !abrir || !caixaId.startsWith(u"site:")) recusar();
    const auto custodia = std::make_shared<CustodiaDoPedido>();
    // The update callback holds the custody weakly, so the connections do not extend its life; it
    // is kept by the request and by this coroutine.
    const std::weak_ptr<CustodiaDoPedido> custodiaFraca = custodia;
    const auto atualizar = [custodiaFraca, valida] {
        if (const auto c = custodiaFraca.lock()) c->definir(valida());
    };
    // The local controller tells every change of the inbox, of its account and of its validity;
    // it goes with the window.
    QList<QMetaObject::Connection> ouvintes{
        QObject::connect(controle.data(), &ControleConversaMensagens::mudou, custodia.get(), atualizar),
        QObject::connect(controle.data(), &QObject::destroyed, custodia.get(), atualizar)};
    auto aberto = std::make_shared<SinalDeFim>();
    auto abriu = std::make_shared<bool>(false);
    PedidoDeNotificacoesSite pedido;
    // Drops the five characters of the "site:" prefix checked above: "site:42" gives "42".
    pedido.siteId = caixaId.mid(5);
    pedido.sessao = std::move(sessao);
    pedido.custodia = custodia;
    pedido.aindaValido = valida;
    pedido.aoAbrir = [valida, aberto, abriu] {
        // Only the first call while the window is valid counts; a later one finds the signal
        // completed.
        if (!valida() || aberto->completado()) return;
        *abriu = true;
        aberto->completar();
    };
    // The settings stay open in the main window after the request answered: they end apart.
    const auto mostrar = [](AbridorDeNotificacoesSite abrir, QPointer<QWidget> contexto,
                            PedidoDeNotificacoesSite pedido, QList<QMetaObject::Connection> ouvintes,
                            std::shared_ptr<SinalDeFim> aberto) -> QCoro::Task<> {
        try {
            if (contexto) co_await abrir(contexto.data(), pedido);
        } catch (...) {
            // Not shown: the window's request fails below.
        }
        // The validity updates are needed for as long as the settings are open, so they are
        // disconnected only once the opener has ended or failed.
        for (const QMetaObject::Connection& o : ouvintes)
            QObject::disconnect(o);
        // If the opener ended without reporting that it opened, this releases the waiting request,
        // which would otherwise never resume; the flag stays false and it is refused.
        if (!aberto->completado()) aberto->completar();
    };
    // Everything the detached task needs is passed as parameters, which its own frame keeps after
    // this function has returned.
    assincrono::soltar(mostrar(std::move(abrir), contexto, std::move(pedido), std::move(ouvintes), aberto),
                       u"[mensagens] "_qs);
    co_await aberto->aguardar();
    // The window may have become invalid during the wait, so validity is asked again.
    if (!*abriu || !valida()) recusar();
}

QCoro::Task<ResultadoJanelaFlutuante> abrirJanelaMensagens(ServicosDaJanela servicos, QWidget* tela,
                                                           QString caixaId, QString conversaId,
                                                           AbridorDeNotificacoesSite notificacoes) {
    if (janela_secundaria::janelaSecundaria()) co_return ResultadoJanelaFlutuante::indisponivel;
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    const std::optional<ContaMensageiro> conta = servicos.estado.conta(caixaId);
    if (!sessao.atual() || sessao.conta().isEmpty() || !conta || conversaId.isEmpty() || !tela)
        co_return ResultadoJanelaFlutuante::falhou;

    auto j = std::make_shared<Janela>();
    j->estado = &servicos.estado;
    j->tela = tela;
    j->caixaId = caixaId;
    j->conversaId = conversaId;
    j->sessao = sessao;
    j->canal = conta->canal();
    j->aparencia = aparenciaAtual(servicos.store);
    // The validity and activity checks hold the state weakly: they do not keep a closed window's
    // state alive, and answer false once it is gone.
    const std::weak_ptr<Janela> fraca = j;
    const auto valida = [fraca] {
        const std::shared_ptr<Janela> j = fraca.lock();
        return j && j->valida();
    };

    const auto preparar = [j, valida, fraca, notificacoes]() -> QCoro::Task<LancamentoDoFilho> {
        // The service runs this later than the checks at the top, so the state is checked again
        // before anything is built.
        if (!j->valida()) recusar();
        // The website chat's notification settings open in the main window.
        ControleConversaLocal::AbrirNotificacoes abrir = [fraca, valida, notificacoes]() -> QCoro::Task<> {
            // The controller stores this callback and the state owns the controller; a strong
            // reference here would make a cycle that keeps both alive.
            const std::shared_ptr<Janela> j = fraca.lock();
            if (!j) recusar();
            return notificacoesNoPai(j->tela ? j->tela->window() : nullptr, j->caixaId, j->sessao,
                                     j->controle.get(), valida, notificacoes);
        };
        // The controller must exist before the relay, which receives its bare pointer, and it is
        // built for the inbox, conversation and session captured at opening.
        j->controle = std::make_unique<ControleConversaLocal>(*j->estado, std::move(abrir), j->caixaId,
                                                              j->conversaId, j->sessao, true);
        j->relay = co_await RelayPaiConversaMensagens::abrir(valida, j->aparencia, j->controle.get());
        const ConfiguracaoJanelaMensagens& c = j->relay->configuracao();
        // The secret argument travels in its own list, apart from the public ones, so the launcher
        // can treat it differently.
        co_return LancamentoDoFilho{c.argumentosPublicos(), {c.argumentoSecreto()}};
    };
    const auto atividade = [fraca] {
        const std::shared_ptr<Janela> j = fraca.lock();
        return j && j->relay && j->relay->emAtividade();
    };
    // The end holds the window's state until it ran: the service keeps this callback.
    const auto encerrar = [j]() -> QCoro::Task<> {
        // Closing the state first makes every validity check fail before the revocation below
        // suspends.
        j->aberta = false;
        const QList<std::function<void()>> liberacoes = j->liberacoes;
        for (const auto& f : liberacoes)
            f();
        // Revocation waits for running commands, which still use the controller, so disposal comes
        // after it. The relay is then destroyed before the controller it points to. Either may be
        // missing if preparation did not get that far.
        if (j->relay) co_await j->relay->revogar();
        if (j->controle) j->controle->dispose();
        j->relay.reset();
        j->controle.reset();
    };
    // The key joins account, inbox and conversation, so opening the same conversation again under
    // the same account yields the same key.
    co_return co_await servicos.janelas.abrirMensagens(
        valida, encerrar, chaveDaJanela(sessao.conta(), caixaId, conversaId), atividade, preparar);
}

// No text means there is nothing to tell the user. Being unavailable and having failed share one
// message.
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
    // Reached only by a value outside the enumerators listed above.
    return std::nullopt;
}

} // namespace janelas_mensagens

// The message actions of a business conversation's thread: forwarding a copy and reacting.
// Each re-checks the view's session after every wait and shares the view's one-action flag,
// so a second forward or reaction started while one runs does nothing.

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "mensagens/conversa/acoes_conversa_textos.h"
#include "mensagens/site/envio_chatwoot.h"
#include "mensagens/mensageiros.h"
#include "mensagens/mensagens_api.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/conversa_mensagens_view.h"
#include "ui/mensagens/painel_emoji_mensagens.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using acoes_conversa_textos::textoAcaoMensagem;

// Sends a copy of a message to another conversation, or a reaction to it. The forwarding path
// fetches the possible destinations, lets the person pick one, asks for confirmation and only then
// sends; the reaction path opens the emoji panel in reagir and hands the result to enviarReacao,
// which a bubble can also start directly with a ready emoji. The coroutines can outlive the view,
// so each copies the shared _vivo flag and reads it after a wait before touching a member. The
// busy flag covers only the sending, not the open panels, so it is tested again just before it is
// set.
QCoro::Task<> ConversaMensagensView::encaminhar(MensagemMsg mensagem) {
    if (!sessaoAtual() || !_controle->conta() || _ocupado) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    QList<DestinoDaConversa> destinos;
    try {
        destinos = co_await _controle->destinosEncaminhamento(mensagem.id);
    } catch (...) {
        if (*vivo) _avisar(std::current_exception());
        co_return;
    }
    if (!*vivo || !sessaoAtual()) co_return;
    if (destinos.isEmpty()) {
        visual_mensagens::avisarMensagens(
            this, textoAcaoMensagem(u"Nenhuma conversa disponível para este envio."_s));
        co_return;
    }
    // The panel's builder holds the view through a QPointer; if the view is gone, the list is
    // returned without the custody wrapper that hides it.
    QPointer<ConversaMensagensView> eu(this);
    const std::optional<QVariant> escolha = co_await largura::abrirPainel(
        this,
        [eu, destinos](largura::Painel& painel) -> QWidget* {
            auto* lista = new QWidget;
            auto* c = new QVBoxLayout(lista);
            c->addWidget(
                componentes::rotulo(textoAcaoMensagem(u"Enviar uma cópia para"_s), "tituloDeDialogo"));
            for (int i = 0; i < destinos.size(); ++i) {
                const DestinoDaConversa& d = destinos[i];
                QPushButton* b = componentes::botao(componentes::textoDeBotao(d.nome + u" · "_s + d.origem));
                b->setObjectName(u"mensagens-destino-"_s + QString::number(i));
                // The panel answers with the row's position, not with the destination itself: the
                // third button answers 2.
                QObject::connect(b, &QPushButton::clicked, &painel, [&painel, i] { painel.fechar(i); });
                c->addWidget(b);
            }
            c->addStretch();
            return eu ? eu->sobCustodia(lista, true) : lista;
        },
        largura::OpcoesDoPainel{460, 420, true});
    if (!escolha || !*vivo || !sessaoAtual()) co_return;
    // The index is looked up in the same destinos the buttons were numbered from, which this
    // coroutine keeps across the wait; anything outside 0 to size - 1 is ignored.
    const int indice = escolha->toInt();
    if (indice < 0 || indice >= destinos.size()) co_return;
    const DestinoDaConversa destino = destinos[indice];
    const std::optional<QString> sim = co_await perguntarSobCustodia(
        textoAcaoMensagem(u"Encaminhar esta cópia?"_s), destino.nome + u"\n\n"_s + mensagem.previa(),
        {{u"cancelar"_s, idioma::t(u"Cancelar"_s)}, {u"encaminhar"_s, textoAcaoMensagem(u"Encaminhar"_s)}});
    // A dismissed dialog gives no value and Cancelar gives its own, so both fail this comparison.
    // The busy flag is read again because another action may have started while the two dialogs
    // were open.
    if (sim != u"encaminhar"_s || !*vivo || !sessaoAtual() || _ocupado) co_return;
    _ocupado = true;
    _redesenhar();
    try {
        const EnvioDaConversa envio = co_await _controle->encaminhar(mensagem.id, destino.capacidade);
        if (*vivo && sessaoAtual()) {
            // A result without a message gives an empty status and, like a status other than the
            // two named below, takes the last branch.
            const QString status = envio.mensagem ? envio.mensagem->status : QString();
            visual_mensagens::avisarMensagens(
                this,
                status == u"uncertain"
                    ? envio_chatwoot_textos::textoEnvioSite(
                          u"Envio ainda não confirmado. Verifique o estado antes de enviar novamente."_s)
                : status == u"failed"
                    ? envio_chatwoot_textos::textoEnvioSite(u"A mensagem não foi enviada."_s)
                    : textoAcaoMensagem(u"Cópia enviada."_s));
        }
    } catch (...) {
        if (*vivo) _avisar(std::current_exception());
    }
    // Reached after success and failure alike, so the flag is released in both cases; it is a
    // member, hence the test that the view still exists.
    if (!*vivo) co_return;
    _ocupado = false;
    _redesenhar();
}

QCoro::Task<> ConversaMensagensView::reagir(MensagemMsg mensagem) {
    if (!_controle || !_controle->conta() || _ocupado || !sessaoAtual()) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    QPointer<ConversaMensagensView> eu(this);
    const QString codigo = Idioma::codigo();
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        this,
        [eu, codigo](largura::Painel& painel) -> QWidget* {
            // The emoji callback is stored in a child widget, so it holds the panel weakly and
            // does nothing once the panel is gone.
            QPointer<largura::Painel> p(&painel);
            auto* caixa = new QWidget;
            auto* c = new QVBoxLayout(caixa);
            c->setContentsMargins(0, 0, 0, 0);
            PainelEmojiMensagens::Entradas e;
            e.idioma = codigo;
            e.aoEscolher = [p](const QString& emoji) {
                if (p) p->fechar(emoji);
            };
            c->addWidget(new PainelEmojiMensagens(std::move(e)), 0, Qt::AlignHCenter);
            QPushButton* remover = componentes::botao(idioma::t(u"Remover"_s));
            remover->setObjectName(u"mensagens-reacao-remover"_s);
            QObject::connect(remover, &QPushButton::clicked, &painel, [p] {
                if (p) p->fechar(QString());
            });
            c->addWidget(remover, 0, Qt::AlignRight);
            return eu ? eu->sobCustodia(caixa, false) : caixa;
        },
        largura::OpcoesDoPainel{372, 440, true});
    if (!r || !*vivo || !sessaoAtual()) co_return;
    // Only the choice is made here. The account, the messenger's rules and the reply window are
    // tested in enviarReacao, since they may have changed while the panel was open.
    co_await enviarReacao(mensagem, r->toString());
}

QCoro::Task<> ConversaMensagensView::enviarReacao(MensagemMsg mensagem, QString emoji) {
    if (!sessaoAtual() || _ocupado) co_return;
    const std::optional<ContaMensageiro> conta = _controle->conta();
    const std::shared_ptr<const Mensageiro> mensageiro =
        Mensageiros::de(registros_mensagens::canalDe(_contaDaTela));
    // janelaS() must be above zero, the same condition _montarLinha uses to offer reactions, but
    // read at the time of sending rather than of drawing.
    if (!conta || !mensageiro->podeReagir(*conta, mensagem) || !_conversa || _conversa->janelaS() <= 0)
        co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    _ocupado = true;
    _redesenhar();
    try {
        co_await _controle->reagir(mensagem.id, emoji);
        if (*vivo && sessaoAtual())
            visual_mensagens::avisarMensagens(this, textoAcaoMensagem(u"Reação enviada."_s));
    } catch (...) {
        if (*vivo)
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
    if (!*vivo) co_return;
    _ocupado = false;
    _redesenhar();
}

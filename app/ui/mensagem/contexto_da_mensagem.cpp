#include "ui/mensagem/contexto_da_mensagem.h"

#include "core/app_state/app_state.h"
#include "core/base/assincrono.h"
#include "data/store.h"
#include "ui/base/tema.h"

#include <QPointer>

namespace contexto_da_mensagem {

ContextoDaMensagem para(const Message& m) {
    AppState& estado = AppState::instance();
    Store& store = Store::instance();
    ContextoDaMensagem c;
    c.rotuloDoModelo = m.model.isEmpty() ? QString() : estado.rotuloDoModelo(m.model);
    c.erroParaTela = estado.erroParaTela(m.error);
    c.souAdmin = estado.souAdmin();
    c.contaConectada = estado.contaConectada();
    c.idDaConta = estado.conta ? estado.conta->id : QString();
    if (estado.avatarDaConta) c.fotoDoUsuario = QImage::fromData(*estado.avatarDaConta);
    c.nomeDoUsuario =
        (estado.conta && !estado.conta->name.trimmed().isEmpty()) ? estado.conta->name : store.localName();
    c.mostrarRaciocinio = store.showReasoning();
    c.fixada = store.mensagensFixadas(m.conversationId).contains(m.id);
    c.escuro = tema::atual().escuro();
    const QString conversaId = m.conversationId;
    const QString mensagemId = m.id;
    c.aoSalvarBloco = [conversaId, mensagemId](const QString& antigo, const QString& novo, int indice) {
        assincrono::soltar(
            [](QString a, QString cid, QString mid, QString n, int i) -> QCoro::Task<> {
                co_await AppState::instance().editarBlocoDeTextoDaMensagem(a, cid, mid, n, i);
            }(antigo, conversaId, mensagemId, novo, indice),
            u"[mensagem] bloco editado"_qs);
    };
    return c;
}

void preencherPreferencias(EntradasDaMensagem& e) {
    Store& store = Store::instance();
    e.densidade = store.densidadeDaConversa();
    e.estiloDosLinks = store.estiloDosLinksDaConversa();
    e.mostrarCartoesDeFontes = store.mostrarCartoesDeFontes();
    e.tamanhoDosCartoesDeFontes = store.tamanhoDosCartoesDeFontes();
}

void ligar(MessageView* vista) {
    QObject::connect(vista, &MessageView::avaliacaoPedida, vista,
                     [v = QPointer<MessageView>(vista)](const QString& a) {
                         if (!v || !v->entradas().mensagem) return;
                         assincrono::soltar(
                             [](Message m, QString avaliacao) -> QCoro::Task<> {
                                 co_await AppState::instance().avaliarResposta(
                                     std::move(m), std::move(avaliacao), QString());
                             }(*v->entradas().mensagem, a),
                             u"[mensagem] avaliação"_qs);
                     });
}

} // namespace contexto_da_mensagem

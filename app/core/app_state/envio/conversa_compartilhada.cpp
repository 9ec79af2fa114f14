// Shared chats as the send path sees them: a room's mirror conversation has a room, and a
// prompt typed there is stored here and handed to the room, never to a local model.

#include "core/app_state/envio/fila_de_envio.h"

#include "core/base/assincrono.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "equipe/chat_compartilhado.h"

#include <QPointer>

using namespace Qt::StringLiterals;

bool FilaDeEnvio::ehCompartilhada(const std::optional<QString>& conversaId) const {
    return conversaId && ChatCompartilhado::instance().salaDe(*conversaId).has_value();
}

namespace {
// The room's answer to a prompt, shown in the open conversation once it is in.
QCoro::Task<> levarPromptASala(QPointer<FilaDeEnvio> fila, AnfitriaoDoEnvio* anfitriao, QString conversaId,
                               Message mensagem, Json eu) {
    auto levando = ChatCompartilhado::instance().levarAFila(conversaId, std::move(mensagem), std::move(eu));
    co_await std::move(levando);
    if (!fila) co_return;
    QList<Message> guardadas = co_await Db::instance().listMessages(conversaId);
    if (!fila) co_return;
    anfitriao->substituirMensagensAbertas(conversaId, std::move(guardadas));
    Q_EMIT fila->mudou();
}
} // namespace

QCoro::Task<ResultadoEnvio> FilaDeEnvio::_enviarCompartilhada(Conversation conversa, QString texto,
                                                              QList<ContentPart> anexos) {
    QPointer<FilaDeEnvio> eu = this;
    const bool existe = co_await Db::instance().conversationExists(conversa.id);
    if (!existe) co_await Db::instance().upsertConversation(conversa);
    const QList<Message> guardadas = co_await Db::instance().listMessages(conversa.id);
    if (!eu) co_return ResultadoEnvio::indisponivel;

    const std::optional<ZuAccount> conta = _anfitriao.conta();
    Json quem = Json::object();
    quem["id"] = json::utf8(conta ? conta->id : QString());
    quem["nome"] = json::utf8(conta ? conta->name : QString());
    QList<ContentPart> partes;
    if (!texto.isEmpty()) partes << ContentPart::text(texto);
    for (const ContentPart& p : std::as_const(anexos))
        if (p.type() != u"autor") partes << p;
    const qint64 agora = app_state::nowMs();
    Message pedido(app_state::newId(), conversa.id, u"user"_s, partes, instanteDepoisDe(guardadas), agora);
    pedido.status = QString::fromLatin1(models::statusNaFila);
    pedido.definirAutor(quem);
    co_await Db::instance().upsertMessage(pedido);
    if (!eu) co_return ResultadoEnvio::indisponivel;
    _anfitriao.acrescentarMensagemAberta(pedido);
    co_await _anfitriao.tituloProvisorio(conversa, texto);
    if (!eu) co_return ResultadoEnvio::indisponivel;
    Q_EMIT mudou();
    assincrono::soltar(levarPromptASala(eu, &_anfitriao, conversa.id, pedido, quem), u"[envio] a sala não recebeu o pedido: "_s);
    co_return ResultadoEnvio::enviado;
}

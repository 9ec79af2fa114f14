// Shared chats as the send path sees them: a room's mirror conversation has a room, and a
// prompt typed there is stored here and handed to the room, never to a local model.

#include "core/app_state/envio/fila_de_envio.h"

#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/ferramentas/midia_privada.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "equipe/chat_compartilhado.h"

#include <QPointer>

using namespace Qt::StringLiterals;

// With no conversation id there is no room and the answer is false. Plan mode uses this to refuse
// a conversation, and _enviarNaConversa uses it to leave the ordinary path before any queue is
// looked at.
bool FilaDeEnvio::ehCompartilhada(const std::optional<QString>& conversaId) const {
    return conversaId && _anfitriao.chatCompartilhado().salaDe(*conversaId).has_value();
}

namespace {
// The room's answer to a prompt, shown in the open conversation once it is in.
QCoro::Task<> levarPromptASala(QPointer<FilaDeEnvio> fila, AnfitriaoDoEnvio* anfitriao, QString conversaId,
                               Message mensagem, Json eu) {
    auto levando = anfitriao->chatCompartilhado().levarAFila(conversaId, std::move(mensagem), std::move(eu));
    co_await std::move(levando);
    // The send service may have been destroyed during the wait. The raw host pointer is used after
    // a wait only once this check has passed, so it must be repeated after each co_await.
    if (!fila) co_return;
    // Read again from storage instead of patching the open list, so whatever was stored for this
    // conversation while the prompt was handed over shows up in the same step.
    QList<Message> guardadas = co_await servicos::db().listMessages(conversaId);
    if (!fila) co_return;
    anfitriao->substituirMensagensAbertas(conversaId, std::move(guardadas));
    Q_EMIT fila->mudou();
}
} // namespace

// Stores the prompt as a queued row, shows it, and starts the hand-over without waiting for it.
// The result enviado therefore means "stored and on its way", not that the room has received or
// answered it.
QCoro::Task<ResultadoEnvio> FilaDeEnvio::_enviarCompartilhada(Conversation conversa, QString texto,
                                                              QList<ContentPart> anexos) {
    // A member coroutine does not keep its object alive. Members such as _anfitriao may be touched
    // after a wait only while this pointer is still set.
    QPointer<FilaDeEnvio> eu = this;
    const bool existe = co_await servicos::db().conversationExists(conversa.id);
    // The conversation row is written before the message when storage does not have it yet, so the
    // prompt is not stored under a conversation that cannot be found.
    if (!existe) co_await servicos::db().upsertConversation(conversa);
    const QList<Message> guardadas = co_await servicos::db().listMessages(conversa.id);
    if (!eu) co_return ResultadoEnvio::indisponivel;

    const std::optional<ZuAccount> conta = _anfitriao.conta();
    // The author travels both inside the message and beside it to the room. Without an account
    // both fields are present but hold empty text.
    Json quem = Json::object();
    quem["id"] = json::utf8(conta ? conta->id : QString());
    quem["nome"] = json::utf8(conta ? conta->name : QString());
    QList<ContentPart> partes;
    if (!texto.isEmpty()) partes << ContentPart::text(texto);
    // An author part that came with the attachments is dropped, because definirAutor below sets
    // the author from the current account. With a text, an image and an "autor" part, the list
    // keeps the text and the image.
    for (const ContentPart& p : std::as_const(anexos))
        if (p.type() != u"autor") partes << p;
    const qint64 agora = app_state::nowMs();
    // Dated after the whole stored history even if the clock is behind: with a newest message at
    // 1000 and a clock at 900, the prompt gets 1001.
    Message pedido(app_state::newId(), conversa.id, u"user"_s, partes, instanteDepoisDe(guardadas), agora);
    pedido.status = QString::fromLatin1(models::statusNaFila);
    pedido.definirAutor(quem);
    co_await servicos::db().upsertMessage(pedido);
    if (!eu) co_return ResultadoEnvio::indisponivel;
    _anfitriao.acrescentarMensagemAberta(pedido);
    co_await _anfitriao.tituloProvisorio(conversa, texto);
    if (!eu) co_return ResultadoEnvio::indisponivel;
    Q_EMIT mudou();
    // Detached, with its own copies of the id, message and author, so it can outlive this call. A
    // failure ends up in the log under this prefix and no longer changes the result returned
    // below.
    assincrono::soltar(levarPromptASala(eu, &_anfitriao, conversa.id, pedido, quem),
                       u"[envio] a sala não recebeu o pedido: "_s);
    co_return ResultadoEnvio::enviado;
}

namespace {
// The shared chats' turns run as this desktop's ordinary turns.
class TurnosCompartilhados final : public AnfitriaoDoChatCompartilhado {
public:
    explicit TurnosCompartilhados(AnfitriaoDoEnvio& anfitriao) : _anfitriao(anfitriao) {}

    LogLocal& log() override { return servicos::log(); }

    QCoro::Task<std::optional<Message>> gerarPedidoCompartilhado(Conversation conversa,
                                                                 Message pedido) override {
        // The open conversation is preferred to the stored row, since it is what the user is
        // looking at. If it is not open and storage has none, the conversation passed in is used
        // as it came.
        const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
        if (aberta && aberta->id == conversa.id) {
            conversa = *aberta;
        } else if (std::optional<Conversation> guardada =
                       co_await servicos::db().getConversation(conversa.id)) {
            conversa = *guardada;
        }
        QList<Message> outras = co_await servicos::db().listMessages(conversa.id);
        // The request is already stored, so its own old date must not count when the new one is
        // chosen. With others up to 700 and a clock at 650, it moves to 701.
        outras.removeIf([&](const Message& m) { return m.id == pedido.id; });
        // Its turn moves the request after whatever arrived while it waited, just before its answer.
        pedido.status = QString::fromLatin1(models::statusConcluida);
        pedido.createdAt = FilaDeEnvio::instanteDepoisDe(outras);
        pedido.updatedAt = app_state::nowMs();
        co_await servicos::db().upsertMessage(pedido);
        // Asked again after the waits, because another conversation may have been opened
        // meanwhile; the open list is touched only if it still belongs to this one.
        if (const std::optional<Conversation> agora = _anfitriao.conversaAberta();
            agora && agora->id == conversa.id) {
            QList<Message> lista = _anfitriao.mensagensAbertas();
            lista.removeIf([&](const Message& m) { return m.id == pedido.id; });
            lista << pedido;
            // The old copy was removed and the new one appended, so sorting by date puts it in
            // place. The stable sort keeps messages with equal dates in the order they had.
            std::stable_sort(lista.begin(), lista.end(),
                             [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
            _anfitriao.substituirMensagensAbertas(conversa.id, lista);
        }
        const qint64 desde = pedido.createdAt;
        co_await _anfitriao.gerar(conversa, pedido);
        const QList<Message> depois = co_await servicos::db().listMessages(conversa.id);
        // Searches from the back for an assistant message no older than the moved request. An
        // answer to an earlier prompt has a smaller date and is skipped; if the turn stored no
        // answer, the result is empty.
        for (auto it = depois.crbegin(); it != depois.crend(); ++it)
            if (it->role == u"assistant" && it->createdAt >= desde) co_return *it;
        co_return std::nullopt;
    }

    std::optional<Message> respostaVivaDe(const QString& conversaId) const override {
        return _anfitriao.respostaVivaDe(conversaId);
    }

    QCoro::Task<> recarregarConversaExterna(QString conversaId) override {
        const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
        if (!aberta || aberta->id != conversaId) co_return;
        QList<Message> guardadas = co_await servicos::db().listMessages(conversaId);
        _anfitriao.mostrarMensagensGuardadas(conversaId, std::move(guardadas));
    }

    std::optional<QString> conversaAbertaId() const override {
        const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
        return aberta ? std::optional<QString>(aberta->id) : std::nullopt;
    }

    QCoro::Task<> ajustarConversaCompartilhada(QString conversaId, std::optional<QStringList> mcps,
                                               std::optional<QString> modelo, std::optional<QString> thinking,
                                               std::optional<QString> web) override {
        return _anfitriao.ajustarConversaCompartilhada(
            std::move(conversaId), std::move(mcps), std::move(modelo), std::move(thinking), std::move(web));
    }

    AjustesDoDono ajustesDoDono(const Conversation& conversa) const override {
        AjustesDoDono a;
        a.codigo = conversa.codigo;
        a.ajustes = _anfitriao.ajustesDaConversa(conversa);
        a.provedorDaNuvem = _anfitriao.provedorDaNuvem();
        return a;
    }

    QCoro::Task<std::optional<QByteArray>> baixarMidiaPrivada(QString rota,
                                                              QNetworkAccessManager* cliente) override {
        return midia_privada::baixarMidiaPrivadaDaConta(std::move(rota), cliente);
    }
    QSet<QString> conversasListadas() const override {
        QSet<QString> ids;
        for (const Conversation& c : _anfitriao.conversasDaLista())
            ids.insert(c.id);
        return ids;
    }

    QCoro::Task<> conversaApagada(QString conversaId) override {
        const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
        // The deleted conversation must not stay open, so a new one replaces it first; the list is
        // reloaded afterwards in either case.
        if (aberta && aberta->id == conversaId) co_await _anfitriao.novaConversa();
        co_await _anfitriao.recarregarLista();
    }

private:
    AnfitriaoDoEnvio& _anfitriao;
};
} // namespace

void FilaDeEnvio::_ligarChatCompartilhado() {
    // Created at the first link and reused by later ones, so linking again after an unlink hands
    // over the same host object. This service owns it, and the shared chat receives a bare
    // pointer.
    if (!_doChatCompartilhado) _doChatCompartilhado = std::make_unique<TurnosCompartilhados>(_anfitriao);
    _anfitriao.chatCompartilhado().ligar(_doChatCompartilhado.get());
}

// The turns' host is let go but kept until this service goes: a shared turn under way (waiting
// on the database) may still resume on it.
void FilaDeEnvio::_desligarChatCompartilhado() {
    if (!_doChatCompartilhado) return;
    ChatCompartilhado& chat = _anfitriao.chatCompartilhado();
    // Unlinks only its own host. If another one has been linked since, it stays in place.
    if (chat.anfitriao() == _doChatCompartilhado.get()) chat.ligar(nullptr);
}
